// show_message, through the seam to the screen's message display.
#include "core/show_message.h"

#include "core/seams.h"

uint8_t message_hold = 0;

int16_t show_message(int16_t context, int16_t number, const char* text) {
  if (number == 0 || message_hold == 1) return number;
  return runtime_seams.show_message(context, number, text == nullptr ? "" : text);
}
