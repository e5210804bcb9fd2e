// Environment, clock, machine name and program replacement.
#include "platform/system.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console.h"
#include "platform/host_io.h"
#include "platform/signals.h"

namespace platform {

// Wraps the host calls for environment, time, machine name, process replacement and short sleeps.
// now and exec_program ask fault_due before the real call, so an injected fault takes its place
// and is recorded through fail. exec_program gets its file from program_file_for and puts the
// start between console_hand_over and console_take_back, the second of which runs only when the
// start failed.
const char* env(const char* name) { return getenv(name); }

DateTime now() {
  int injected;
  if (fault_due(Fault::clock, &injected)) {
    fail(injected);
    return DateTime{1980, 1, 1, 0, 0, 0};
  }
  time_t clock = time(nullptr);
  struct tm local {};
  localtime_r(&clock, &local);
  DateTime result{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec};
  const char* fixed = getenv("QPAY_TODAY");
  int year, month, day;
  char tail;
  // The trailing %c must find nothing, so a count of 3 proves the day ends the text: 2024-03-15
  // passes, 2024-03-1x gives 4 and is ignored. The time of day stays real.
  if (fixed != nullptr && strlen(fixed) == 10 &&
      sscanf(fixed, "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && month >= 1 &&
      month <= 12 && day >= 1 && day <= 31) {
    result.year = year;
    result.month = month;
    result.day = day;
  }
  return result;
}

const char* machine_name() {
  // The buffer is static, so the next call overwrites the name a caller still points to.
  static char name[17];
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  strncpy(name, host, sizeof name - 1);
  name[sizeof name - 1] = '\0';
  return name;
}

std::string program_file_for(const char* path) {
  std::string file = path;
  constexpr const char kExtension[] = ".EXE";
  constexpr size_t kLength = sizeof kExtension - 1;
  struct stat st;
  // QPAY0002.EXE becomes QPAY0002 when stat fails; a bare ".EXE" is kept, since stripping it would
  // leave an empty name.
  if (file.size() > kLength && file.compare(file.size() - kLength, kLength, kExtension) == 0 &&
      stat(file.c_str(), &st) != 0)
    file.resize(file.size() - kLength);
  return file;
}

bool prefix_directory_searchable(const char* prefix) {
  std::string directory = prefix;
  directory.resize(directory.rfind('/') == std::string::npos ? 0 : directory.rfind('/') + 1);
  if (directory.empty()) directory = ".";
  struct stat st;
  return stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         access(directory.c_str(), R_OK | X_OK) == 0;
}

int exec_program(const char* path, char* const argv[]) {
  std::string file = program_file_for(path);
  console_hand_over();
  int injected;
  if (fault_due(Fault::exec, &injected)) {
    fail(injected);
  } else {
    execv(file.c_str(), argv);
    // Reached only when execv failed. errno is saved before console_take_back, whose own system
    // calls could change it.
    fail(errno);
  }
  console_take_back();
  return -1;
}

void share_new_files_with_group() { umask(007); }

int process_id() { return static_cast<int>(getpid()); }

int64_t monotonic_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void yield_processor() { sched_yield(); }

void sleep_micros(int micros) {
  if (micros <= 0) return;
  static const bool exact = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
  (void)exact;
  // 2500000 microseconds become 2 s and 500000000 ns. An interrupted nanosleep writes the
  // remainder back into left, so the loop resumes instead of starting over.
  struct timespec left {micros / 1000000, static_cast<long>(micros % 1000000) * 1000};
  end_if_signalled();
  while (nanosleep(&left, &left) != 0 && errno == EINTR) end_if_signalled();
}

}  // namespace platform
