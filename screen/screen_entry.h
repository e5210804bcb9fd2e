// Screen entry: walks a screen's entry fields, edits each, checks it against its type and
// rule, and stores it into the bound program variable or the record field of an open file.
// Rejected values show message 62 (context 76) and the field is entered again.
#pragma once
#include <cstdint>
#include "screen/screen_format.h"

// state in: -2 start at the last entry field, n > 0 n entry fields after the first, 0 the
// first; out: -2 when backed out of the first field. Gives 0 when the screen's last field
// is passed (or the screen has no field), 45 when backed out of the first field, or the
// message result of a failed store (shown with context 76). A negative screen number sets
// the truncate option of the line editor for every field.
int16_t enter_screen(int16_t screen, int16_t occurrence, int16_t* state);
// Checks `text` (a buffer of at least 81 bytes: dates are normalised and texts justified in
// place) for the current field by its type and rule, converts and stores it. Gives 0, -1
// (rejected or unreadable), 12 (the field's file is not open) or field_put's result.
int16_t accept_field(int16_t screen, char* text);
// accept_field for the field item `field` as if `text` had been typed into it: its letters
// folded to upper case where the field's style has the line editor fold them. The current
// field stays as it was. Gives what accept_field gives.
int16_t accept_typed(ScreenItem* field, char* text);
// 0 when the text satisfies the current field's rule item (or it has none), -1 otherwise.
// A key rule replaces the text by the found key's first width characters.
int16_t check_rule(int16_t screen, char* text);
// Moves the current field forward: 0 standing on a field, -1 past the screen's end, -2 a
// passed field failed its rule (the count becomes 0 then, and at a mandatory field).
int16_t advance_field(int16_t screen, int16_t* count);
// Makes the screen's last entry field current.
void last_field(int16_t screen);
// An entry field: a field item whose entry byte is I, M or V.
bool is_entry_field(const ScreenItem* item);
// The field being entered.
extern ScreenItem* current_field;
