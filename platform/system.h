// Environment, clock, machine name and program replacement.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// getenv: the value or nullptr when unset.
const char* env(const char* name);

struct DateTime {
  int year;    // four digits
  int month;   // 1..12
  int day;     // 1..31
  int hour;
  int minute;
  int second;
};
// Local date and time. QPAY_TODAY=YYYY-MM-DD in the environment fixes the date (tests);
// a value of another form is ignored. An injected clock fault gives 1980-01-01 00:00:00.
DateTime now();

// The machine name (gethostname), zero-terminated in at most 16 characters.
const char* machine_name();

// The file exec_program runs for a path: a name ending in ".EXE" stays when that file
// exists, else loses the extension (the executables are installed without it).
std::string program_file_for(const char* path);

// Replaces the process (execv of program_file_for(path)) after writing out the console and
// restoring the terminal; nothing else is closed (every data file is opened close-on-exec).
// Gives -1 with the failure kept (last_errno) when the start failed; the console is in raw
// mode again then.
int exec_program(const char* path, char* const argv[]);

// Ends the process with the status after writing out and restoring the console.
[[noreturn]] void exit_process(int status);
// A hook run by exit_process before the process ends; a fuzz target throws from it to stay
// alive. Null (the default) means none.
void set_exit_hook(void (*hook)(int status));

// The process id (a seed that differs between stations started at the same moment).
int process_id();

// A short real sleep, in microseconds.
void sleep_micros(int micros);

}  // namespace platform
