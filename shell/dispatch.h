// Program table and dispatch loop: runs the requested program of this executable, or
// replaces the process through the launcher for a program of another executable, another
// application or the product shell. Programs end through request_program or return_to_shell.
#pragma once
#include <cstdint>

using ProgramEntryFunction = void (*)();

struct ProgramEntry {
  const char* program_id;       // "QPAY05"
  ProgramEntryFunction entry;   // null when the program is not in this executable
  const char* overlay_id;       // "00"
};
// The 37 rows and the null end row, the same in both executables; the entries are filled
// from the programs linked in.
extern const ProgramEntry program_table[];

// The request to run next (80 characters).
extern char pending_request[80];

// The executable's main: own overlay name "QPAY0002.OVR" or "QPAY0102.OVR".
[[noreturn]] void run_dispatcher(int argc, char** argv, const char* own_overlay_name);
// status: 0 after a program of this executable ended, 1 when the request failed.
void dispatch_request(const char* name, int16_t* status);
// row + 1 for this executable's overlay, -(row + 1) for another overlay, 0 when not listed.
int16_t find_program(const char* key);
// Starts the launcher; returns 1 only when both attempts failed.
int16_t chain_overlay(const char* name, const char* overlay_id);
// "MAINMENU", "Pnn" or "Paaaann". Never returns.
[[noreturn]] void request_program(char* name);
[[noreturn]] void return_to_shell();
[[noreturn]] void end_program();
// 1 when the program is not available for the station's company; else 0 with the prefix.
int16_t locate_program_directory(const char* application, int16_t number, char* prefix);
void fall_back_to_module_menu(char* prefix, const char* application, int16_t number);

// The own overlay name of this executable (with the current version digits).
const char* own_overlay_name();
