// Console output through the formatting engine.
#include "core/console_print.h"

#include "platform/console.h"

namespace {
void console_sink(const char* text, int length, void*) {
  for (int i = 0; i < length; ++i) {
    // A newline gets a carriage return in front, so "a\nb" goes out as four bytes: a, CR, LF, b.
    if (text[i] == '\n') platform::console_write_byte('\r');
    platform::console_write_byte(static_cast<uint8_t>(text[i]));
  }
}
}  // namespace

void console_print_args(const char* format, const FormatArgs& args) {
  format_emit(console_sink, nullptr, format, args);
  platform::console_flush();
}
