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

// Whether the directory a name prefix points into (the prefix up to its last '/'; the current
// directory when it has none) exists and can be read and searched.
bool prefix_directory_searchable(const char* prefix);

// Replaces the process (execv of program_file_for(path)) after writing out the console and
// handing the terminal on to the next program (console_hand_over); nothing else is closed
// (every data file is opened close-on-exec).
// Gives -1 with the failure kept (last_errno) when the start failed; the console is in raw
// mode again then.
int exec_program(const char* path, char* const argv[]);

// The one way a process ends, whichever way out it takes (the end of a program or of the
// tool, a fatal error, a caught signal, the end of the terminal's input). It blocks every
// signal but the fault signals (which the system would deliver all the same, by ending the
// process without a handler), so nothing interrupts the end and a signal arriving meanwhile
// (a terminal closing during the end) stays pending for good; runs the end handler; writes
// out and restores the console; and exits with the status. A second way out taken during
// the end (a fault inside the end handler) restores the console and exits at once with its
// own status.
[[noreturn]] void exit_process(int status);
// The same after a caught signal: the end handler receives its number, the status is 255.
[[noreturn]] void exit_after_signal(int signal_number);
// The orderly end of the layer that owns the process's files, locks and printer, run by the
// end path with the caught signal's number (0 for none). Null (the default) means none.
void set_end_handler(void (*handler)(int signal_number));
// A hook run by the end path just before the process would end, with the signals still
// blocked, so that a signal held back during the end meets what the hook puts back rather
// than what the end left: again is false after the end handler has run, true for a second
// way out taken during the end (which would leave by _exit, unseen). A fuzz target puts back
// its own signal handlers and mask there and throws from it to stay alive, or stops with a
// crash report for a second way out. Null (the default) means none.
void set_exit_hook(void (*hook)(int status, bool again));
// The caught signal the last end taken (the one under way, for the end handler and the exit
// hook) is for; 0 for none or an end without a signal.
int ending_signal();

// Files and directories the process creates from now on are open to its group and closed to
// everyone else (umask 007): the clerks of an installation share its files through one
// group, and nobody outside it reads payroll data. Set at the start of every program.
void share_new_files_with_group();

// The process id (a seed that differs between stations started at the same moment).
int process_id();

// Milliseconds of a clock that only goes forward (not the time of day).
int64_t monotonic_ms();

// A short real sleep, in microseconds, as exact as the system's timers allow (not stretched
// by the usual 50 us of timer slack): a station waiting for a lock held for microseconds
// naps that long between its attempts.
void sleep_micros(int micros);

// Gives the processor to another process that is ready to run, if any, and returns at once
// otherwise: a station waiting for a lock lets the holder, which may be waiting for a
// processor on a busy machine, go first.
void yield_processor();

}  // namespace platform
