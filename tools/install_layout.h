// Where qpay-admin finds the system it installs: the executables and share/qpay/ (the data
// sources and the compiled shared system files), relative to its own executable as the
// installation lays them out (bin/qpay-admin, libexec/qpay/, share/qpay/). The build tree
// is laid out alike, so the build's tool finds them by the same rule.
#pragma once
#include <string>

// The directory of the running executable, with its final '/'; "" when it cannot be read.
std::string own_directory();
// The directory of QPAY0002, QPAY0102, QOMNIC and QOMNI, symbolic links resolved, with its
// final '/'; "" when the tool's own place is unknown.
std::string installed_programs();
// share/qpay/ of the installation, with its final '/': data/ holds the sources, files/ the
// shared system files compiled from them; "" when the tool's own place is unknown.
std::string installed_share();
