// Test helpers of the program shell: temporary directories, environment settings undone at
// the end of a test, a child process run with its standard input given and its output read
// back, and the standard output of a block of code captured.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace shell_test {

// A fresh directory under /tmp, removed with its files at destruction. path() ends in '/'.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Sets (or, with nullptr, unsets) environment variables; restores them at destruction.
class EnvGuard {
 public:
  void set(const char* name, const char* value);
  ~EnvGuard();

 private:
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

struct ProcessResult {
  int status = -1;         // exit status, or 128 + signal when killed by one
  std::string output;      // standard output and standard error together
};

struct ProcessRun {
  std::vector<std::string> argv;      // argv[0] is the program path
  std::map<std::string, std::string> env;   // added to (or replacing in) the environment
  std::vector<std::string> unset;     // removed from the environment
  std::string directory;              // working directory ("" = unchanged)
  std::string input;                  // written to standard input, which is then closed
  // When the output contains `wait_for`, `on_output` runs with the child's pid (for signals);
  // the input is written only after that.
  std::string wait_for;
  std::function<void(int pid)> on_output;
  int timeout_ms = 10000;
};
ProcessResult run_process(const ProcessRun& run);

// The program of the build's bin directory (QPAY_BIN).
std::string bin(const std::string& name);

// Runs `body` with file descriptor 1 redirected, giving what it wrote.
std::string capture_stdout(const std::function<void()>& body);

// Record file bytes: the 16-byte header {next_free, in_use, capacity, last_used} at record 0
// of a file of `record_length` records.
std::string table_header(int record_length, int next_free, int in_use, int capacity,
                         int last_used);

}  // namespace shell_test
