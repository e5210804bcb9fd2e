// The look-up list window of F6: seven records of a field's file at a time, paged with the
// arrows, narrowed by typing, picked with RTN.
#pragma once
#include <cstdint>
#include "screen/screen_format.h"

// mode 0: 0 when the field has a usable look-up, else 45; mode 1: runs the list, 0 with the
// picked key in `text`, or 45.
int16_t lookup_list(ScreenItem* field, char* text, int16_t mode);
