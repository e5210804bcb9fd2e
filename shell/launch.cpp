// Starting the product's programs from the current directory or APROGS.
#include "shell/launch.h"

#include <cstring>
#include "platform/system.h"
#include "core/text_value.h"

// Tries the program as named, then in APROGS; a successful exec does not come back, so going on to
// the next statement already means failure.
void launch_program(const char* program, char* const argv[]) {
  platform::exec_program(program, argv);
  if (std::strchr(program, '/') != nullptr) return;
  char path[kFileNameLength];
  if (directory_file_name(path, sizeof path, "APROGS", program)) platform::exec_program(path, argv);
}

void request_program_id(const char* request, char* id) {
  id[0] = 0;
  size_t length = std::strlen(request);
  if (length < 12) return;
  // Counting from the end skips a directory prefix of whatever length.
  std::memcpy(id, request + length - 12, 6);
  id[6] = 0;
}
