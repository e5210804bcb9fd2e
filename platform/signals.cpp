// Signal routing: fatal signals to the handler (the asynchronous ones held back while a
// deferral is open), the keyboard, pipe and file-size signals ignored.
#include "platform/signals.h"

#include <signal.h>

namespace platform {
namespace {

constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
constexpr int kAsyncSignals[] = {SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGTERM,
                                 SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPWR};
constexpr int kIgnoredSignals[] = {SIGINT, SIGCONT, SIGTSTP, SIGPIPE};

struct Routing {
  SignalHandler handler = nullptr;
  bool left_to_host = false;           // the dispositions are not ours to change
  volatile sig_atomic_t depth = 0;     // open deferrals
  volatile sig_atomic_t deferred = 0;  // the first signal noted inside them, 0 = none
};
Routing routing;

void set_disposition(int signal_number, void (*action)(int)) {
  struct sigaction sa {};
  sa.sa_handler = action;
  sigfillset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(signal_number, &sa, nullptr);
}

void on_async_signal(int signal_number) {
  if (routing.depth > 0) {
    if (routing.deferred == 0) routing.deferred = signal_number;
    return;
  }
  routing.handler(signal_number);
}

void on_fault_signal(int signal_number) { routing.handler(signal_number); }

// Every executable that links the platform ignores XFSZ from its start, before main.
[[maybe_unused]] const bool file_size_signal_ignored = [] {
  signal(SIGXFSZ, SIG_IGN);
  return true;
}();

}  // namespace

void route_signals(SignalHandler handler) {
  routing.handler = handler;
  if (routing.left_to_host) return;
  for (int signal_number : kFaultSignals) set_disposition(signal_number, on_fault_signal);
  for (int signal_number : kAsyncSignals) set_disposition(signal_number, on_async_signal);
  for (int signal_number : kIgnoredSignals) set_disposition(signal_number, SIG_IGN);
}

void reset_signals() {
  if (routing.left_to_host) return;
  for (int signal_number : kFaultSignals) set_disposition(signal_number, SIG_DFL);
  for (int signal_number : kAsyncSignals) set_disposition(signal_number, SIG_DFL);
  for (int signal_number : kIgnoredSignals)
    if (signal_number != SIGPIPE) set_disposition(signal_number, SIG_DFL);
}

void leave_signals_to_host() { routing.left_to_host = true; }

SignalDeferral::SignalDeferral() { routing.depth = routing.depth + 1; }

SignalDeferral::~SignalDeferral() {
  routing.depth = routing.depth - 1;
  if (routing.depth > 0 || routing.deferred == 0) return;
  const int signal_number = routing.deferred;
  routing.deferred = 0;
  if (routing.handler != nullptr) routing.handler(signal_number);
}

}  // namespace platform
