// The end of a program and of the process.
//
// Invariants:
//  (1) A program ends only through end_program (or a fatal exit), which throws the one
//      ProgramEnd that only run_program catches; a program that returns normally is ended
//      with the same clean-up.
//  (2) Every way out of the process (fatal_exit, a caught signal, the end of the terminal's
//      input, the tool's return) takes the platform's one end path, which runs orderly_end
//      once with the signals blocked: it closes the printer, releases every region lock and
//      every file, and the console is restored before the process ends.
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

namespace {

// The orderly end, run once by the platform's end path with every signal blocked, for every
// way out of a station's process: a fatal end, a caught signal, the end of the terminal's
// input, the end of the administration tool.
void orderly_end(int signal_number) {
  runtime_seams.release_files();
  if (signal_number != 0) console_print("\r\n  SIGNAL %d CAUGHT!\r\n", signal_number);
  platform::console_flush();
  runtime_seams.release_station();
  platform::reset_signals();
}

}  // namespace

void install_orderly_end() { platform::set_end_handler(orderly_end); }

namespace {
int fatal_status = 0;
}  // namespace

void set_fatal_status(int status) { fatal_status = status; }

void fatal_exit(int signal_number) {
  install_orderly_end();
  if (signal_number == 0) platform::exit_process(fatal_status);
  platform::exit_after_signal(signal_number);
}
