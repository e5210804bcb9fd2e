// The message display: a numbered message on the message line (row 23), in the message
// window (style W, and while a pop-up is open), or on the console before the station is
// loaded; and the RTN prompt. Installed as the seam behind show_message (core/show_message.h).
#pragma once
#include <cstdint>

// Shows message `number` from `context` with `text` filled in; gives the number. A message
// the file cannot give shows the fallback text with the numbers and waits for RTN; kind F
// ends the process.
int16_t display_message(int16_t context, int16_t number, const char* text);
// "Please Enter RTN To Continue:" on row 22; clears message_hold; gives 0.
int16_t wait_for_return();

// Set when a notice stands on row 23; field entry clears it with the row.
extern bool message_line_shown;

// Holds the notice just written on row 23: show_message shows nothing until the operator
// completes the next entry of a prompt or field, which clears the notice and ends the hold
// (end_message_hold), so that no later step is kept silent.
void hold_message_line();
// Ends a hold of hold_message_line; a hold set otherwise (message_hold) stays.
void end_message_hold();

// Forgets that a notice stands (tests).
void reset_message_display_for_tests();
