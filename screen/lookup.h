// The look-up list window of F6: seven records of a field's file at a time, paged with the
// arrows, narrowed by typing, picked with RTN.
#pragma once
#include <cstdint>
#include "screen/screen_format.h"

// mode 0: 0 when the field has a usable look-up, else 45; mode 1: runs the list, 0 with the
// picked key in `text`, or 45.
int16_t lookup_list(ScreenItem* field, char* text, int16_t mode);
// The record of the entry picked last, while `text` is still the key text the pick gave the
// field (blanks at its ends aside); else 0. A program takes it as the very record picked,
// also where two records have one key text (two employees of one name).
int32_t lookup_picked_record(const char* text);
// Forgets the last pick (before a field whose pick the program asks for).
void forget_lookup_pick();
