// Signal routing: fatal signals to the handler (the asynchronous ones noted and handled at
// the next safe point), the keyboard, pipe and file-size signals ignored.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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
  int wake[2] = {-1, -1};              // written when a signal is noted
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
  if (noted_signal == 0) noted_signal = signal_number;
  if (routing.wake[1] >= 0) {
    const int saved = errno;
    (void)!write(routing.wake[1], "s", 1);
    errno = saved;
  }
}

void drain_wake_pipe() {
  char drained[16];
  while (routing.wake[0] >= 0 && read(routing.wake[0], drained, sizeof drained) > 0) {
  }
}

void on_fault_signal(int signal_number) { routing.handler(signal_number); }

// Every executable that links the platform ignores XFSZ from its start, before main.
[[maybe_unused]] const bool file_size_signal_ignored = [] {
  signal(SIGXFSZ, SIG_IGN);
  return true;
}();

}  // namespace

volatile sig_atomic_t noted_signal = 0;

void route_signals(SignalHandler handler) {
  routing.handler = handler;
  if (routing.left_to_host) return;
  if (routing.wake[0] < 0 && pipe2(routing.wake, O_CLOEXEC | O_NONBLOCK) != 0)
    routing.wake[0] = routing.wake[1] = -1;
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

void handle_noted_signal() {
  // The wake has done its work, also when a deferral holds the signal back.
  drain_wake_pipe();
  if (routing.depth > 0 || routing.handler == nullptr) return;
  const int signal_number = noted_signal;
  noted_signal = 0;
  routing.handler(signal_number);
}

void forget_noted_signal() {
  noted_signal = 0;
  drain_wake_pipe();
}

int signal_wake_fd() { return routing.wake[0]; }

SignalDeferral::SignalDeferral() { routing.depth = routing.depth + 1; }

SignalDeferral::~SignalDeferral() {
  routing.depth = routing.depth - 1;
  end_if_signalled();
}

}  // namespace platform
