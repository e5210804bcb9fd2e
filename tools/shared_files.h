// The shared system files of an installation's files/ directory (AFILES): the message file,
// the two help files, the application's screen formats and its default print layouts. They are compiled from the data
// sources; the package carries them compiled in share/qpay/files/, and a new installation
// built from the installed sources takes those files as they are.
#pragma once
#include <string>

#include "tools/admin.h"

// Compiles the shared system files of `src` into `directory` (ending in '/'). Gives false
// after printing what failed.
bool compile_shared_files(const Sources& src, const std::string& directory);
// Puts the shared system files into `directory`: copies of the compiled ones beside the
// sources (share/qpay/files/ beside share/qpay/data/) when `src` are the installed sources and
// no source is newer than those files, else compiled anew. Gives false after printing what
// failed.
bool install_shared_files(const Sources& src, const std::string& directory);
