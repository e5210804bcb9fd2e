// The single way to show an error or notice: a numbered message of the message file, shown
// by the screen's message display (screen/message_display.h) behind the seam of seams.h, so
// that every layer may report through it.
#pragma once
#include <cstdint>

// Shows message `number` from `context` with `text` filled in; gives the number. Number 0,
// and any number while message_hold is set, show nothing. A message of kind F ends the
// process.
int16_t show_message(int16_t context, int16_t number, const char* text);

// While 1, show_message shows nothing.
extern uint8_t message_hold;
