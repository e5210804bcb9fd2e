// Start-up checks and the station environment: operating-system type, directory variables,
// station number, signals, the orderly fatal end, console output before the screen exists,
// and the abort prompt of every input loop.
#pragma once
#include <cstdint>
#include "core/format.h"

// Operating-system type (5 plain DOS; 6 network shell; 7 multi-user interrupts; 8, 9, 19
// only through OSTYPE; 23 Concurrent DOS). Fixed after the start-up checks.
extern int16_t os_type;
// 5, 3 under type 6, 7 under type 7.
extern int16_t highest_printer_number;

// The station number; the first call runs the start-up checks, initialises the window
// stack, computes the number (TERMNO overrides it; modulo 32) and routes the signals.
int16_t station_number();
// Runs once per process.
void startup_checks();
bool startup_done();
// 5, 6, 7 or 23, or ends the process with the Concurrent DOS lines.
int16_t detect_os_type();
// Ends the process with the invalid-variable lines when the variable is set and unusable.
void check_directory_variable(const char* name);
// 0 when a file can be created in the directory, -1 otherwise.
int16_t probe_directory(const char* directory);
// Frees the window save buffers and marks the station as not computed (before exec).
void release_station_state();
// Orderly end: status 0 for signal 0, else "\r\n  SIGNAL %d CAUGHT!\r\n" and status 255.
[[noreturn]] void fatal_exit(int signal_number);
// The abort prompt "Abort exit, Quit, Product menu, Module menu:"; returns on A.
void abort_prompt(bool on_screen);

// Formats with the output engine and writes to the console character by character, a CR
// before every LF, then flushes.
void console_print_args(const char* format, const FormatArgs& args);
template <class... A>
void console_print(const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  console_print_args(format, FormatArgs{list, sizeof...(A)});
}

// Forgets the start-up and station flags (tests).
void reset_startup_for_tests();
