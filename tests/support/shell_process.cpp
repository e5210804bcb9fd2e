// Test helpers of the program shell.
#include "tests/support/shell_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace shell_test {

TempDir::TempDir() {
  char pattern[] = "/tmp/shell_test_XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = std::string(pattern) + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(file(name));
}

void EnvGuard::set(const char* name, const char* value) {
  // Only the first call for a name saves its value, so after set("A", "1") and set("A", "2") the
  // destructor restores what stood before both. The flag tells an unset variable from an empty
  // one.
  if (saved_.find(name) == saved_.end()) {
    const char* old = getenv(name);
    saved_[name] = {old != nullptr, old ? old : ""};
  }
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

EnvGuard::~EnvGuard() {
  for (const auto& [name, old] : saved_) {
    if (old.first) {
      setenv(name.c_str(), old.second.c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

ProcessResult run_process(const ProcessRun& run) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(out_pipe[1], 2);
    close(in_pipe[0]);
    // The child must drop its own copy of the write end, or it would never see end of input after
    // the parent closes its side.
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // The directory changes before execve, so a relative argv[0] is looked up from the new
    // directory. Exit status 126 marks a failed change, 127 a program that could not be started.
    if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
    // Removal runs before the additions, so a name given in both lists ends up set.
    for (const auto& name : run.unset) unsetenv(name.c_str());
    for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : run.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  close(in_pipe[0]);
  // With the parent's copy of the write end closed, read gives 0 once the last process holding the
  // pipe has closed it; that ends the loop below.
  close(out_pipe[1]);
  ProcessResult result;
  bool input_sent = false;
  // Called from several places, but the flag lets the input go out and the pipe close just once; a
  // second close could hit a descriptor number reused meanwhile.
  auto send_input = [&] {
    if (input_sent) return;
    input_sent = true;
    if (!run.input.empty() && write(in_pipe[1], run.input.data(), run.input.size()) < 0) {
    }
    close(in_pipe[1]);
  };
  if (run.wait_for.empty()) send_input();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
  bool waited = run.wait_for.empty();
  for (;;) {
    // Worked out anew each round from one fixed deadline, so a child that keeps printing cannot
    // stretch its time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      // A child killed here reports 128 + 9 = 137 as its status.
      kill(pid, SIGKILL);
      break;
    }
    pollfd p{out_pipe[0], POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // stop.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
    // The search covers all output so far, so a marker split between two reads is still found.
    if (!waited && result.output.find(run.wait_for) != std::string::npos) {
      waited = true;
      if (run.on_output) run.on_output(pid);
      send_input();
    }
  }
  send_input();
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string bin(const std::string& name) {
  const char* dir = getenv("QPAY_BIN");
  return std::string(dir ? dir : "build/bin") + "/" + name;
}

std::string capture_stdout(const std::function<void()>& body) {
  // Flushed before the switch and again after the body, so stdio text lands on the side it was
  // printed for.
  fflush(stdout);
  char path[] = "/tmp/shell_capture_XXXXXX";
  int fd = mkstemp(path);
  int saved = dup(1);
  dup2(fd, 1);
  body();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  close(fd);
  unlink(path);
  return text.str();
}

std::string table_header(int record_length, int next_free, int in_use, int capacity,
                         int last_used) {
  std::string bytes(static_cast<size_t>(record_length), '\0');
  int values[] = {next_free, in_use, capacity, last_used};
  for (int i = 0; i < 4; ++i) {
    auto v = static_cast<uint32_t>(values[i]);
    // Highest byte first: a next_free of 258 is stored as 0, 0, 1, 2. The record length must be at
    // least 16 to hold the four values.
    for (int b = 0; b < 4; ++b) bytes[static_cast<size_t>(4 * i + b)] = static_cast<char>(v >> (24 - 8 * b));
  }
  return bytes;
}

}  // namespace shell_test
