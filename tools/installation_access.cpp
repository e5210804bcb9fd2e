// Setting the group and modes of an installation's tree.
#include "tools/installation_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Modes: the root, the directories below it, env.sh and every other file.
struct Modes {
  mode_t root, directory, environment, file;
};
// The leading 2 is the setgid bit: what is created in such a directory takes the directory's
// group, not the creator's own.
constexpr Modes kShared{02750, 02770, 0640, 0660};
constexpr Modes kPrivate{0700, 0700, 0600, 0600};

// The owner is left as it is (-1). A private tree skips chown and gets only its modes.
bool apply(const fs::path& path, mode_t mode, bool shared, gid_t gid) {
  if (shared && chown(path.c_str(), static_cast<uid_t>(-1), gid) != 0) {
    std::cerr << "qpay-admin: cannot give " << path.string() << " to group " << gid << ": "
              << std::strerror(errno) << " (root or a member of the group may)\n";
    return false;
  }
  // After chown, which clears the setgid bit of a directory on some systems.
  if (chmod(path.c_str(), mode) != 0) {
    std::cerr << "qpay-admin: cannot set the mode of " << path.string() << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

// A name is tried before a number, so a group actually called "100" wins over the group with
// number 100.
bool find_group(const std::string& name, gid_t* gid) {
  if (const struct group* g = getgrnam(name.c_str())) {
    *gid = g->gr_gid;
    return true;
  }
  char* end = nullptr;
  const long number = std::strtol(name.c_str(), &end, 10);
  // The whole text must be a number: "12x" stops at the x and is refused, and so is an empty name.
  if (!name.empty() && *end == 0 && number >= 0) {
    *gid = static_cast<gid_t>(number);
    return true;
  }
  std::cerr << "qpay-admin: no group \"" << name << "\"\n";
  return false;
}

// The root comes last, so its former mode guards the tree while the entries below it are changed.
bool set_installation_access(const std::string& root, bool shared, gid_t gid) {
  const Modes& modes = shared ? kShared : kPrivate;
  std::error_code ec;
  for (auto i = fs::recursive_directory_iterator(root, ec); !ec && i != fs::recursive_directory_iterator();
       i.increment(ec)) {
    const fs::path& path = i->path();
    // chown and chmod follow a link and would change its target, which may lie outside the tree.
    if (i->is_symlink(ec)) continue;
    const bool directory = i->is_directory(ec);
    // Only the env.sh directly in the root (depth 0) gets the stricter mode.
    const mode_t mode = directory                    ? modes.directory
                        : path.filename() == "env.sh" && i.depth() == 0 ? modes.environment
                                                                        : modes.file;
    if (!apply(path, mode, shared, gid)) return false;
  }
  // An error also ends the loop, so it is told from a finished walk here.
  if (ec) {
    std::cerr << "qpay-admin: cannot walk " << root << ": " << ec.message() << "\n";
    return false;
  }
  return apply(root, modes.root, shared, gid);
}
