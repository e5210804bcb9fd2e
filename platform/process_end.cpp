// The end path: every way out of a process, once, with the signals blocked.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/system.h"

namespace platform {
namespace {

struct EndState {
  bool ending = false;
  int signal_number = 0;   // of the end under way
  void (*handler)(int signal_number) = nullptr;
  void (*hook)(int status, bool again) = nullptr;
};
EndState end_state;

// The fault signals are left unblocked: the system delivers them even when blocked, by
// ending the process without its handler, so that a fault inside the end would otherwise
// leave the terminal raw and nothing to tell what happened.
void block_signals() {
  sigset_t held;
  sigfillset(&held);
  for (int fault : {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGSYS}) sigdelset(&held, fault);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

[[noreturn]] void end(int status, int signal_number) {
  block_signals();
  if (end_state.ending) {
    console_restore();
    if (end_state.hook != nullptr) end_state.hook(status, true);
    _exit(status);
  }
  end_state.ending = true;
  // A signal noted before the end is answered by it.
  forget_noted_signal();
  end_state.signal_number = signal_number;
  if (end_state.handler != nullptr) end_state.handler(signal_number);
  console_flush();
  console_restore();
  if (end_state.hook != nullptr) {
    end_state.ending = false;
    end_state.hook(status, false);
    end_state.ending = true;
  }
  std::exit(status);
}

}  // namespace

void exit_process(int status) { end(status, 0); }

void exit_after_signal(int signal_number) { end(255, signal_number); }

void set_end_handler(void (*handler)(int signal_number)) { end_state.handler = handler; }

void set_exit_hook(void (*hook)(int status, bool again)) { end_state.hook = hook; }

int ending_signal() { return end_state.signal_number; }

}  // namespace platform
