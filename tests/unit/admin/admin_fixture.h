// What the tests of the administration tool share: running qpay-admin, temporary
// installations, and bytes planted into their files.
#pragma once
#include <string>

#include "tools/admin.h"

// The sources of the repository's data directory.
std::string source_data();
// Runs qpay-admin with `args` (a shell word list); gives its exit status, output in *out.
int run_admin(const std::string& args, std::string* out = nullptr);
// A fresh temporary directory (removed by the caller through remove_tree).
std::string temp_dir();
void remove_tree(const std::string& path);
// Copies an installation to `to` and points its path table's data entry there.
void copy_installation(const std::string& from, const std::string& to);
// Overwrites bytes of a file at an offset.
void patch(const std::string& path, long offset, const std::string& bytes);
