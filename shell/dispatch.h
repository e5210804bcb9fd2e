// Program table and dispatch loop: runs the requested program of this executable, or
// replaces the process through the launcher for a program of another executable, another
// application or the product shell. Programs end through request_program or return_to_shell.
//
// Overlay request name: [directory prefix] + application (4) + program (2) + version (2)
// + ".OVR", at most 79 characters, e.g. QPAY0602.OVR; the program identifier is the six
// characters before the last six. "QOMNI.OVR" is the product shell's top menu.
#pragma once
#include <cstdint>

#include "core/process.h"

using ProgramEntryFunction = void (*)();

struct ProgramEntry {
  const char* program_id;       // "QPAY05"
  ProgramEntryFunction entry;   // null when the program is not in this executable
  const char* overlay_id;       // "00"
};
// The 37 rows and the null end row, the same in both executables; install_executable fills
// the entries of the programs the executable holds.
extern ProgramEntry program_table[];

// One program an executable holds: its identifier and entry function. A list ends with a
// null identifier.
struct ProgramBinding {
  const char* program_id;
  ProgramEntryFunction entry;
};


// Makes the process the executable of `own_overlay_name` ("QPAY0002.OVR"; the version
// digits are rewritten from the version number) and sets the entries of the programs it
// holds; every other row's entry becomes null. Called by run_dispatcher, and by tests.
void install_executable(const char* own_overlay_name, const ProgramBinding* programs);
// The executable's main: runs the first argument's request, or its own overlay name's
// program, then every request the programs leave behind. Never returns.
[[noreturn]] void run_dispatcher(int argc, char** argv, const char* own_overlay_name,
                                 const ProgramBinding* programs);
// status: 0 after a program of this executable ended, 1 when the request failed (a program
// of this application the table does not list or this executable lacks, a request too short
// to hold a program identifier, or a launcher that could not be started).
void dispatch_request(const char* name, int16_t* status);
// row + 1 for this executable's overlay, -(row + 1) for another overlay, 0 when not listed.
int16_t find_program(const char* key);
// Starts the launcher with (QOMNIC.EXE, executable name, request); returns 1 only when both
// attempts failed (or the request cannot name an executable).
int16_t chain_overlay(const char* name, const char* overlay_id);
// The executable name chain_overlay forms: the program number replaced by the overlay
// identifier, ".OVR" by ".EXE"; "QOMNI.OVR" gives QOMNI.EXE. Gives false for a request
// shorter than a program request.
bool executable_name(char* out, const char* name, const char* overlay_id);
// The shell's part of request_program (core/process.h), installed as its seam: turns
// "MAINMENU", "Pnn" or "Paaaann" (any case; any other form is program 00 of the current
// application) into pending_request, in the directory the company's program paths give.
// A program the company does not hold falls back to the module menu or the product shell
// and ends the program there.
void resolve_program_request(const char* name);
// 1 when the program is not available for the station's company; else 0 with the
// directory prefix (at least kRequestLength bytes) of its executable.
int16_t locate_program_directory(const char* application, int16_t number, char* prefix);
void fall_back_to_module_menu(char* prefix, const char* application, int16_t number);

// The own overlay name of this executable (with the current version digits).
const char* own_overlay_name();
// A menu waits for the operator: the program the loop fell back to works, so a request that
// fails again (the operator's new choice) falls back to the module menu again.
void operator_at_menu();
