// Signal routing. The catchable signals that end a process (HUP, QUIT, ILL, TRAP, ABRT, BUS,
// FPE, USR1, SEGV, USR2, TERM, ALRM, XCPU, XFSZ, VTALRM, PROF, SYS, PWR) go to the handler
// with their Linux number; INT, CONT, TSTP and PIPE are ignored; KILL and STOP cannot be
// caught; CHLD keeps its default.
#pragma once

namespace platform {

using SignalHandler = void (*)(int signal_number);
// Routes the fatal signals to the handler and ignores INT, CONT, TSTP and PIPE.
void route_signals(SignalHandler handler);
// Gives every routed or ignored signal its default back, except PIPE, which stays ignored
// so that a dead printer pipe remains a failed write.
void reset_signals();

}  // namespace platform
