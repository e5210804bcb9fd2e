// The end of a program and of the process.
//
// Invariants:
//  (1) A program ends only through end_program (or a fatal exit), which throws the one
//      ProgramEnd that only run_program catches; a program that returns normally is ended
//      with the same clean-up.
//  (2) Every fatal path ends through fatal_exit, which closes the printer, releases every
//      region lock and every file, and restores the console before the process ends.
//  (3) pending_request always holds a zero-terminated request of at most 79 characters.
#include "core/process.h"

#include "core/app_state.h"
#include "core/console_print.h"
#include "core/seams.h"
#include "core/text_value.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/system.h"

char pending_request[kRequestLength]{};

namespace {

// The end of a program: thrown by end_program, caught by run_program only.
struct ProgramEnd {};

struct ProcessState {
  int running = 0;        // run_program frames with a program running
  bool exiting = false;   // fatal_exit has begun
};
ProcessState process;

}  // namespace

void request_program(const char* name) {
  runtime_seams.request_program(name);
  end_program();
}

void return_to_shell() {
  copy_text(pending_request, kRequestLength, kShellRequest);
  end_program();
}

void end_program() {
  if (process.running == 0) fatal_exit(0);
  runtime_seams.leave_screen();
  runtime_seams.close_program_files();
  throw ProgramEnd{};
}

void run_program(void (*entry)()) {
  ++process.running;
  try {
    entry();
    runtime_seams.close_program_files();
  } catch (const ProgramEnd&) {
  }
  --process.running;
}

void fatal_exit(int signal_number) {
  int status = signal_number == 0 ? 0 : 255;
  // A fault inside the orderly end must not run it twice.
  if (process.exiting) platform::exit_process(status);
  process.exiting = true;
  runtime_seams.release_files();
  if (signal_number != 0) console_print("\r\n  SIGNAL %d CAUGHT!\r\n", signal_number);
  platform::console_flush();
  runtime_seams.release_station();
  platform::reset_signals();
  platform::exit_process(status);
}
