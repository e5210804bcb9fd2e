// QOMNIC: the launcher. Run as (QOMNIC, target executable, request), it replaces itself by
// the target with the request as the target's first argument, looking in the current
// directory and then in APROGS. A target that is not installed is reported on the console;
// after a key the product shell QOMNI starts instead. The utility application's station
// set-up is not part of this installation: its requests explain how to define the station.
#include <cstring>
#include "core/console_print.h"
#include "core/format.h"
#include "core/station.h"
#include "core/text_value.h"
#include "platform/console.h"
#include "platform/system.h"
#include "shell/command_line.h"
#include "shell/launch.h"
#include "shell/shell_seams.h"

namespace {

constexpr const char* kShell = "QOMNI.EXE";

const char* const kUsage =
    "usage: QOMNIC EXECUTABLE [REQUEST]\n"
    "The launcher: replaces itself by EXECUTABLE (NAME.EXE runs NAME.EXE, else NAME; looked for\n"
    "in the current directory, then in APROGS) with REQUEST as its only argument. The payroll\n"
    "programs and the product menu QOMNI start each other through it. See qpay(7).\n";

bool station_setup_request(const char* request) {
  char id[7];
  request_program_id(request, id);
  return std::strcmp(id, "UTIL02") == 0 || std::strcmp(id, "QLTU02") == 0;
}

[[noreturn]] void explain_station_setup() {
  int16_t station = station_number();
  const char* termno = platform::env("TERMNO");
  console_print("\nStation %d (TERMNO %s) is not defined in %sUTCONFIG.DAT.\n", station,
                termno ? termno : "not set", env_text("AUSER"));
  if (station < 0 || station >= kStations) {
    // No command defines such a station: the variable is what to mend.
    console_print("Stations are numbered 0 to %d: set TERMNO to this station's number and start the\n",
                  kStations - 1);
    console_print("program again (qpay-admin station N defines station N).\n");
    platform::exit_process(1);
  }
  console_print("Define it with the administration tool, for example:\n");
  console_print("  qpay-admin station %d --pc          the emulated PC console\n", station);
  console_print("  qpay-admin station %d --ansi        an ANSI/xterm terminal\n", station);
  console_print("  qpay-admin station %d --terminfo    a terminal of $TERM\n", station);
  console_print("then start the program again.\n");
  platform::exit_process(1);
}

bool is_shell(const char* target) {
  const char* base = std::strrchr(target, '/');
  base = base ? base + 1 : target;
  return std::strcmp(base, kShell) == 0 || std::strcmp(base, "QOMNI") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  answer_standard_options(argc, argv, "QOMNIC", kUsage);
  install_shell_seams();
  // The terminal as the program before handed it on, or raw from here on.
  platform::console_raw_enter();
  if (argc < 2) {
    console_print("\nQOMNIC: no program to start (QOMNIC target-executable request).\n");
    platform::exit_process(2);
  }
  char* target = argv[1];
  char* request = argc > 2 ? argv[2] : nullptr;
  if (request != nullptr && station_setup_request(request)) explain_station_setup();
  char* const target_argv[] = {target, request, nullptr};
  launch_program(target, target_argv);
  const char* programs = platform::env("APROGS");
  console_print("\nQOMNIC: %s is not installed (looked in the current directory and in APROGS=%s).\n",
                target, programs ? programs : "(not set)");
  if (is_shell(target)) platform::exit_process(1);
  console_print("Touch any key to start the product menu:");
  platform::console_read_byte();
  char shell[] = "QOMNI.EXE";
  char* const shell_argv[] = {shell, nullptr};
  launch_program(kShell, shell_argv);
  console_print("\nQOMNIC: %s is not installed either.\n", kShell);
  platform::exit_process(1);
}
