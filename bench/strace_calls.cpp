/*
 * Runs the command under strace through the shell, has strace write its summary table to a
 * temporary file, then scans that file for the total line and deletes it.
 */
#include "bench/strace_calls.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

long strace_calls(const std::string& command) {
  static const bool installed = std::system("command -v strace >/dev/null 2>&1") == 0;
  if (!installed) return -1;
  char out[] = "/tmp/bench_strace_XXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) return -1;
  close(fd);
  const std::string traced = std::string("strace -f -qq -c -o ") + out + " " + command + " >/dev/null 2>&1";
  long calls = -1;
  if (std::system(traced.c_str()) == 0) {
    if (FILE* file = std::fopen(out, "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, file) != nullptr) {
        double seconds;
        long usecs;
        // From "100.00 0.001200 3 400 total" the scan skips the percentage and stores 400 in
        // calls; a total line without three numbers gives -1.
        if (std::strstr(line, "total") != nullptr &&
            std::sscanf(line, "%*s %lf %ld %ld", &seconds, &usecs, &calls) != 3) {
          calls = -1;
        }
      }
      std::fclose(file);
    }
  }
  unlink(out);
  return calls;
}
