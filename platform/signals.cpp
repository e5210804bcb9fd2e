// Signal routing: fatal signals to the handler, the keyboard and pipe signals ignored.
#include "platform/signals.h"

#include <signal.h>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGTERM, SIGALRM,
                                 SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGPWR};
constexpr int kIgnoredSignals[] = {SIGINT, SIGCONT, SIGTSTP, SIGPIPE};

void set_disposition(int signal_number, void (*action)(int)) {
  struct sigaction sa {};
  sa.sa_handler = action;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(signal_number, &sa, nullptr);
}

}  // namespace

void route_signals(SignalHandler handler) {
  for (int signal_number : kFatalSignals) set_disposition(signal_number, handler);
  for (int signal_number : kIgnoredSignals) set_disposition(signal_number, SIG_IGN);
}

void reset_signals() {
  for (int signal_number : kFatalSignals) set_disposition(signal_number, SIG_DFL);
  for (int signal_number : kIgnoredSignals)
    if (signal_number != SIGPIPE) set_disposition(signal_number, SIG_DFL);
}

}  // namespace platform
