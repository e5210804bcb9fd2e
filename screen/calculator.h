// The pop-up calculator: a desk calculator in a window over the screen, opened by Ctrl-C at
// the first position of an entry field. A pad of keys, a display with thousands separators,
// a memory register and a paper tape of the newest 25 steps; "S" sends the value to the field.
// Called by field entry; nothing survives the call.
#pragma once
#include <cstdint>

// Runs the calculator until S, Q or Esc; the screen beneath is restored when it ends.
// Gives 1 after S, with `text` holding the current value as "%.4lf" cut to at most `length`
// characters (1 to 80; `text` has room for them and the terminator). Gives 0 with `text`
// unchanged after Q or Esc, and at once (the bell rung) when a calculator is already open or
// no further window can be opened. Out of pool memory for the window or the tape ends the
// program through out_of_memory.
int16_t calculator(char* text, int16_t length);
