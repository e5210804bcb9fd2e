// Hour quantities as text and back, by the company's two hour flags: hours held as
// hours.minutes or as decimal hours, shown as hh:mm or as decimal hours; and the entry of a
// hour field, which refuses text that is no hour quantity of the company's form.
#pragma once
#include <cstdint>

// Writes `value` right-aligned in |width| characters with the sign after the number. A
// positive width gives the display form (shown as hh:mm when hours are shown so), a
// negative one the storage form (hh:mm exactly when hours are held as hours.minutes).
// `buffer` holds at least 14 bytes; the widths in use are 12 and 13.
void format_hours(char* buffer, double value, int16_t width);
// Minutes that round up to a whole hour (7.9999 hours, or 7:59.7 held as hours.minutes)
// carry into the hours: the clock form never shows 60 minutes or more.
//
// Turns typed text into a hour quantity shown in a field of `width` characters; the text is
// rewritten in place (blanks at its ends removed, a trailing minus moved to the front).
// Hours held as decimal hours are digits with at most one point; hours held as
// hours.minutes are hours, then ':', ';' or '.' and at most two digits of minutes ("7:3"
// is 7 hours 30 minutes, 7.30; minutes of 60 or more carry into the hours). An empty text
// is 0 hours. Gives 0 with *value set, or 62 (invalid entry) with *value unchanged when the
// text is not of that form or its value does not fit the field in its storage and display
// forms.
int16_t parse_hours(char* text, double* value, int16_t width);

// Enters hour screen `screen`, whose field is bound to `text`: the storage form of *value
// is offered without its leading blanks, the typed text converted with parse_hours, a refused one shown with message
// 62 and entered again; afterwards the display form is shown. Gives enter_screen's result:
// 45 on back-out (*value unchanged), 0 when the entry was accepted.
int16_t enter_hour_screen(int16_t screen, char* text, double* value, int16_t width,
                          int16_t* state);
// The sum of two hour quantities in the company's storage form. With hours held as
// hours.minutes both are taken as decimal hours (whole + minutes / 60, to 4 places), added,
// and the sum turned back (to 2 places): 7.30 + 0.45 gives 8.15. Otherwise a + b to 4
// places. Rounding is to nearest, half away from zero.
double add_hours(double a, double b);
