// Screen entry: walks a screen's entry fields, edits each, checks it against its type and
// rule, and stores it into the bound program variable or the record field.
#pragma once
#include <cstdint>
#include "screen/screen_format.h"

// state in: -2 start at the last entry field, n > 0 n fields after the first, 0 the first;
// out: -2 when backed out of the first field. Gives 0, 45 or a store failure's message.
// A negative screen number sets the truncate option.
int16_t enter_screen(int16_t screen, int16_t occurrence, int16_t* state);
int16_t accept_field(int16_t screen, char* text);
int16_t check_rule(int16_t screen, char* text);
int16_t advance_field(int16_t screen, int16_t* count);
void last_field(int16_t screen);
// The field being entered.
extern ScreenItem* current_field;
