// The screen front ends of the formatting engine: at the cursor (with a carriage return
// before every line feed) and at a position with an attribute. Both flush at the end.
#include "screen/format.h"
#include "screen/video.h"

namespace {
void cursor_sink(char c, void*) {
  if (c == '\n') screen_putc('\r');
  screen_putc(static_cast<unsigned char>(c));
}
void plain_sink(char c, void*) { screen_putc(static_cast<unsigned char>(c)); }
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
