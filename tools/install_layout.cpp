// The installation's places relative to the tool's own executable (/proc/self/exe).
#include "tools/install_layout.h"

#include <filesystem>

// The build gives both paths from the install directories (cmake/layout.cmake).
#if !defined(QPAY_PROGRAMS_FROM_BIN) || !defined(QPAY_SHARE_FROM_BIN)
#error "QPAY_PROGRAMS_FROM_BIN and QPAY_SHARE_FROM_BIN come from cmake/layout.cmake"
#endif

namespace fs = std::filesystem;

namespace {

// An empty string stays empty, so an unknown place does not turn into "/", the root directory.
std::string with_slash(std::string s) { return s.empty() || s.back() == '/' ? s : s + "/"; }

// Gives "" when the executable's own directory is unknown. If the links on the way cannot be
// resolved, the joined path is only tidied by its text.
std::string beside_self(const char* relative) {
  const std::string own = own_directory();
  if (own.empty()) return "";
  const fs::path place = fs::path(own) / relative;
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(place, ec);
  return with_slash((ec ? place.lexically_normal() : resolved).string());
}

}  // namespace

// The link names the executable itself, so a start through a symbolic link elsewhere still leads
// to the installation's directory.
std::string own_directory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : with_slash(self.parent_path().string());
}

std::string installed_programs() { return beside_self(QPAY_PROGRAMS_FROM_BIN); }

std::string installed_share() { return beside_self(QPAY_SHARE_FROM_BIN); }
