// --version and --help of the system's executables.
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>
#include "platform/system.h"

// The build gives the version from the project's VERSION file (cmake/layout.cmake).
#ifndef QPAY_VERSION
#error "QPAY_VERSION comes from cmake/layout.cmake"
#endif

const char* system_version() { return QPAY_VERSION; }

void answer_standard_options(int argc, char** argv, const char* program, const char* usage) {
  if (argc < 2 || argv[1] == nullptr || argv[1][0] != '-') return;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s (qpay) %s\n", program, system_version());
  } else if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(usage, stdout);
  } else {
    std::fprintf(stderr, "%s: unknown option %s\n%s", program, argv[1], usage);
    std::fflush(stderr);
    platform::exit_process(2);
  }
  std::fflush(stdout);
  platform::exit_process(0);
}
