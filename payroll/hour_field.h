// Hour quantities on the screens of the maintenance programs: a hour field is a text
// variable of its own screen, shown in the display form and edited in the storage form.
#pragma once
#include <cstdint>

// Shows `value` in the display form (format_hours with `width`) on field 1 of `screen`;
// `text` is the field's variable, at least 14 bytes.
void show_hours(int16_t screen, char* text, double value, int16_t width);
// Enters the hour field of `screen` with `state`: the value shown in the storage form, which
// reaches the editor without its leading blanks, so that a shorter entry left with Down
// keeps nothing of the old one in front; a completed entry is converted into *value; the
// value is then shown in the display form. Gives enter_screen's result (45: *value is as it
// was).
int16_t enter_hours(int16_t screen, char* text, double* value, int16_t width, int16_t* state);
