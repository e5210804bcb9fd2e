// Hour quantities as text and back, by the company's two hour flags: hours held as
// hours.minutes or as decimal hours, shown as hh:mm or as decimal hours.
#pragma once
#include <cstdint>

// Writes `value` right-aligned in |width| characters with the sign after the number. A
// positive width gives the display form (shown as hh:mm when hours are shown so), a
// negative one the storage form (hh:mm exactly when hours are held as hours.minutes).
void format_hours(char* buffer, double value, int16_t width);
// Turns typed text into a hour quantity; the text is rewritten in place (leading blanks
// removed, a trailing minus moved to the front). With hours held as hours.minutes, "7:3"
// is 7 hours 30 minutes (7.30) and minutes of 60 or more carry into the hours.
void parse_hours(char* text, double* value);
