// The end path: every way out of a process, once, with the signals blocked.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/console.h"
#include "platform/system.h"

namespace platform {
namespace {

struct EndState {
  bool ending = false;
  void (*handler)(int signal_number) = nullptr;
  void (*hook)(int status) = nullptr;
};
EndState end_state;

[[noreturn]] void end(int status, int signal_number) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  if (end_state.ending) {
    console_restore();
    _exit(status);
  }
  end_state.ending = true;
  if (end_state.handler != nullptr) end_state.handler(signal_number);
  console_flush();
  console_restore();
  if (end_state.hook != nullptr) {
    end_state.ending = false;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    end_state.hook(status);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    end_state.ending = true;
  }
  std::exit(status);
}

}  // namespace

void exit_process(int status) { end(status, 0); }

void exit_after_signal(int signal_number) { end(255, signal_number); }

void set_end_handler(void (*handler)(int signal_number)) { end_state.handler = handler; }

void set_exit_hook(void (*hook)(int status)) { end_state.hook = hook; }

}  // namespace platform
