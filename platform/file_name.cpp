// File names as the file system sees them.
#include <cstring>

#include "platform/dos_file.h"

namespace platform {

std::string host_file_name(const char* name) {
  std::string path = name == nullptr ? std::string() : std::string(name);
  size_t own = path.rfind('/');
  own = own == std::string::npos ? 0 : own + 1;
  for (size_t i = own; i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') path[i] = static_cast<char>(path[i] - 'a' + 'A');
  return path;
}

}  // namespace platform
