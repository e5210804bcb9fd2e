/*
 * Paints by resetting the screen first and then printing at fixed rows, so rows 1 and 20 and those
 * below 21 keep what the reset left.
 */
#include "tests/support/sample_screen.h"

#include "screen/screen_print.h"
#include "screen/video.h"

namespace sample_screen {

void draw(const char* title) {
  screen_reset();
  screen_print_at(0, 0, ATTR_FRAME, "%-80s", title);
  for (int16_t r = 2; r < 20; ++r)
    screen_print_at(r, 0, r % 3 == 0 ? ATTR_PROMPT : ATTR_NORMAL, "Line %02d %s", r,
                    "the quick brown fox jumps over the lazy dog 0123456789");
  screen_print_at(21, 0, ATTR_FRAME, "%*r", 80, static_cast<char>(box_char(1)));
}

}  // namespace sample_screen
