// The screen front ends of the formatting engine: at the cursor (with a carriage return
// before every line feed) and at a position with an attribute. Both flush at the end.
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

void cursor_sink(const char* text, int length, void*) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (bytes[i] != '\n') continue;
    screen_write(bytes + start, i - start);
    screen_putc('\r');
    start = i;  // the line feed goes with the next piece
  }
  screen_write(bytes + start, length - start);
}

void plain_sink(const char* text, int length, void*) {
  screen_write(reinterpret_cast<const uint8_t*>(text), length);
}

}  // namespace

int16_t screen_printf_args(const char* format, const FormatArgs& args) {
  int16_t count = format_emit(cursor_sink, nullptr, format, args);
  screen_flush();
  return count;
}

int16_t screen_print_at_args(int16_t row, int16_t col, int16_t flags, const char* format,
                             const FormatArgs& args) {
  screen_goto(row, col);
  screen_use_attr(flags);
  format_emit(plain_sink, nullptr, format, args);
  screen_flush();
  return 0;
}
