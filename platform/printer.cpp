// Printer devices: a path, a pipe into a command, or the system's `lp`.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/host_io.h"

namespace platform {
namespace {

bool on_path(const char* program) {
  const char* path = getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    std::string candidate = dir + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// Starts /bin/sh -c command reading from a new pipe. Gives the pipe's write end or -1.
int start_pipe(const char* command, int* child_pid) {
  // A command that dies must show up as a failed write, not end this process.
  signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fail(errno);
  pid_t pid = fork();
  if (pid < 0) {
    int saved = errno;
    close(ends[0]);
    close(ends[1]);
    return fail(saved);
  }
  if (pid == 0) {
    // The child gets the pipe as its input and no way onto the station's screen.
    dup2(ends[0], 0);
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, 1);
      dup2(quiet, 2);
    }
    for (int sig : {SIGPIPE, SIGINT, SIGTSTP, SIGQUIT}) signal(sig, SIG_DFL);
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  *child_pid = pid;
  return ends[1];
}

bool standard_printer(const char* device) {
  return strcmp(device, "LPT1") == 0 || strcmp(device, "PRN") == 0;
}

}  // namespace

bool printer_configured(const char* device) {
  const char* target = getenv(device);
  return (target != nullptr && *target != '\0') || (standard_printer(device) && on_path("lp"));
}

int printer_connect(const char* device, int* child_pid) {
  *child_pid = -1;
  const char* target = getenv(device);
  if (target == nullptr || *target == '\0') {
    if (standard_printer(device) && on_path("lp")) return start_pipe("lp", child_pid);
    return fail(ENOENT);
  }
  if (target[0] == '|') return start_pipe(target + 1, child_pid);
  int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  return fd < 0 ? fail(errno) : fd;
}

int16_t printer_open(const char* device) {
  int child_pid;
  int fd = printer_connect(device, &child_pid);
  if (fd < 0) return -1;
  int16_t handle = dos_attach(fd, child_pid);
  if (handle < 0) {
    close(fd);
    if (child_pid > 0) waitpid(child_pid, nullptr, 0);
  }
  return handle;
}

}  // namespace platform
