// Environment, clock, machine name and program replacement.
#pragma once
#include <cstdint>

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
// Local date and time. QPAY_TODAY=YYYY-MM-DD in the environment fixes the date (tests).
DateTime now();

// The machine name (gethostname), zero-terminated in at most 16 characters.
const char* machine_name();

// Replaces the process (execv) after restoring the console and closing nothing else (every
// data file is opened close-on-exec). A name ending in ".EXE" runs that file when it exists,
// else the name without the extension. Gives -1 with errno set when the start failed.
int exec_program(const char* path, char* const argv[]);

// Ends the process with the status after restoring the console.
[[noreturn]] void exit_process(int status);

// A short real sleep, in microseconds.
void sleep_micros(int micros);

}  // namespace platform
