// The end of a program and of the process. Programs never return normally: they end with a
// request for the next one (request_program, return_to_shell, end_program), which the
// dispatcher then runs; the process ends only through the orderly end (fatal_exit).
#pragma once
#include <cstdint>

// The request to run next (80 characters, zero-terminated).
constexpr int kRequestLength = 80;
extern char pending_request[kRequestLength];

// "MAINMENU", "Pnn" or "Paaaann" in any case; any other form requests program 00 of the
// current application. The program shell resolves the request (seams.h). Never returns.
[[noreturn]] void request_program(const char* name);
// Requests the product shell's top menu and ends the program.
[[noreturn]] void return_to_shell();
// Ends the running program with pending_request as it stands: leaves the screen, closes
// every file, releases every region lock, resets the memory pool and the open-file table,
// and returns to run_program. Outside a running program it is the fatal end.
[[noreturn]] void end_program();
// Runs a program's entry function until the program ends, by end_program or by returning
// (then with the same clean-up).
void run_program(void (*entry)());

// Orderly end of the process: closes the printer, releases every region lock and every
// file, frees the station, restores the console; for signal 0 the fatal status (below), else
// "\r\n  SIGNAL %d CAUGHT!\r\n" and status 255. It runs once, through the platform's end
// path, with every signal blocked.
[[noreturn]] void fatal_exit(int signal_number);
// The exit status of a fatal end without a signal: 0 for the programs, as the old system
// ended; the administration tool, whose callers act on its status, makes it 1, so that a
// command the run-time ended (an unusable directory variable) never passes for done.
void set_fatal_status(int status);
// Makes the orderly end the one the platform's end path runs for every other way out too
// (the end of the terminal's input, platform::exit_process); install_shell_seams calls it.
void install_orderly_end();
