// Who may use an installation's files. A shared installation belongs to the group of its
// clerks: directories setgid and open to the group, files readable and writable by it, the
// root (with env.sh) readable but not writable by it, so that no clerk can change what the
// others' shells source; others get no access at all. A private installation is its owner's
// alone. Files the stations create later keep the rule through the programs' umask 007 and
// the setgid directories.
#pragma once
#include <string>
#include <sys/types.h>

// The group `name` names (a group name or number). Gives false after printing a message when
// there is no such group.
bool find_group(const std::string& name, gid_t* gid);

// Gives the installation tree at `root` its access: shared with group `gid`, or private when
// `shared` is false. Gives false after printing the first failure.
bool set_installation_access(const std::string& root, bool shared, gid_t gid);
