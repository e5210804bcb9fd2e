// Test helper of the platform room: another station as a forked process.
#include "tests/support/platform_station.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace platform_test {

// Two pipes join the processes: report carries the step's result to the parent, and hold carries
// no data, its closing being the signal to end.
OtherStation::OtherStation(const std::function<int()>& step) {
  int report[2];
  int hold[2];
  if (pipe(report) != 0 || pipe(hold) != 0) abort();
  pid_ = fork();
  if (pid_ < 0) abort();
  if (pid_ == 0) {
    close(report[0]);
    // If the child kept its own copy of the write end, its read below would never see the end of
    // the pipe.
    close(hold[1]);
    int result = step();
    if (write(report[1], &result, sizeof result) != sizeof result) _exit(2);
    char byte;
    while (read(hold[0], &byte, 1) > 0) {
    }
    // _exit skips the exit handlers and buffered output that the child copied from the parent.
    _exit(0);
  }
  // With this copy closed, a child that dies before reporting ends the read instead of blocking
  // it, and the result becomes -9999.
  close(report[1]);
  close(hold[0]);
  hold_fd_ = hold[1];
  if (read(report[0], &result_, sizeof result_) != sizeof result_) result_ = -9999;
  close(report[0]);
}

OtherStation::~OtherStation() { release(); }

void OtherStation::release() {
  // Makes a second call harmless, as when the destructor follows an explicit release.
  if (pid_ <= 0) return;
  close(hold_fd_);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

TempDir::TempDir() {
  snprintf(path_, sizeof path_, "/tmp/platform_test_XXXXXX");
  if (mkdtemp(path_) == nullptr) abort();
  strcat(path_, "/");
}

TempDir::~TempDir() {
  // The directory must be empty before rmdir can remove it.
  if (DIR* dir = opendir(path_)) {
    while (dirent* entry = readdir(dir)) {
      if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
      unlink((std::string(path_) + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_);
}

std::string file_bytes(const std::string& path, const std::string& missing) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return missing;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace platform_test
