// Test helper of the platform room: another station as a real process. The child is forked,
// runs a step and reports its result, then keeps everything it opened (files, locks) until
// the station is released or destroyed.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace platform_test {

class OtherStation {
 public:
  // Forks; the child runs step and reports what it gives. The parent waits for the report.
  explicit OtherStation(const std::function<int()>& step);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  // What the child's step gave.
  int result() const { return result_; }
  // Lets the child end (closing what it holds) and waits for it.
  void release();

 private:
  pid_t pid_ = -1;
  int hold_fd_ = -1;  // the child holds on until this pipe closes
  int result_ = -1;
};

// A fresh temporary directory, removed with its files at the end of the scope. path()
// ends with '/'.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const char* path() const { return path_; }

 private:
  char path_[64];
};

// Every byte of a file (through the host, for comparisons), or `missing` when it cannot be
// opened.
std::string file_bytes(const std::string& path, const std::string& missing = "");

}  // namespace platform_test
