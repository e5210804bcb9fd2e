// Signal routing. The catchable signals that end a process (HUP, QUIT, ILL, TRAP, ABRT, BUS,
// FPE, USR1, SEGV, USR2, TERM, ALRM, XCPU, VTALRM, PROF, SYS, PWR) go to the handler with
// their Linux number, each with every other signal blocked while it runs; INT, CONT, TSTP and
// PIPE are ignored; KILL and STOP cannot be caught; CHLD keeps its default. XFSZ is ignored
// from the start of every executable, so a write beyond the file-size limit fails with
// EFBIG (disk full to the file services) instead of ending the process.
//
// The asynchronous ones among them (HUP, TERM, QUIT, USR1, USR2, ALRM, XCPU, VTALRM, PROF,
// PWR: a terminal closed, a kill) never run the handler where they arrive: the process may
// be inside the memory allocator or halfway through a change of its own tables, and the end
// path allocates, frees and calls exit (a station whose terminal closed while it answered a
// key was seen waiting for ever inside the allocator's lock). The signal is noted, and the
// handler runs at the next safe point: a wait for the terminal (the noting wakes it), a
// write interrupted by it, a pause, a call to the host's file services, or the close of the
// outermost SignalDeferral; while a deferral is open the work inside it (a record operation)
// is finished first. The fault signals (SEGV, BUS, ILL, FPE, ABRT, TRAP, SYS) reach the
// handler at once.
#pragma once
#include <csignal>

namespace platform {

using SignalHandler = void (*)(int signal_number);
// Routes the fatal signals to the handler and ignores INT, CONT, TSTP and PIPE.
void route_signals(SignalHandler handler);
// Gives every routed or ignored signal its default back, except PIPE and XFSZ, which stay
// ignored so that a dead printer pipe and a file grown to its limit remain failed writes.
void reset_signals();
// From now on route_signals and reset_signals leave every disposition as it is, for a fuzz
// target: its fuzzer keeps its own handlers (a crash must reach them with its stack, its
// timeout check runs on SIGALRM) and runs threads of its own, and a signal taken by one of
// those threads would run the station's orderly end beside the input, closing its files.
void leave_signals_to_host();

// The safe point: runs the handler for a noted asynchronous signal unless a deferral is
// open; gives only when there was none to run. Inline, since every call to the host's file
// services asks and almost always nothing is noted; handle_noted_signal is the rest of it.
extern volatile sig_atomic_t noted_signal;   // the first signal not yet handled, 0 none
[[gnu::cold]] void handle_noted_signal();
inline void end_if_signalled() {
  if (noted_signal != 0) handle_noted_signal();
}
// Forgets a noted signal: the process is ending anyway (the end path).
void forget_noted_signal();
// The descriptor that becomes readable when an asynchronous signal is noted, for the waits
// of the console; -1 before route_signals.
int signal_wake_fd();

// A scope within which the asynchronous fatal signals wait (see above). Deferrals nest.
class SignalDeferral {
 public:
  SignalDeferral();
  ~SignalDeferral();
  SignalDeferral(const SignalDeferral&) = delete;
  SignalDeferral& operator=(const SignalDeferral&) = delete;
};

}  // namespace platform
