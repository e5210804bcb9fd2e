// The screen front ends of the formatting engine: at the cursor (with a carriage return
// before every line feed) and at a position with an attribute. Both flush at the end.
#include "screen/format.h"
#include "screen/video.h"

namespace {

// Collects the formatted characters and hands them to the screen in runs.
struct RunSink {
  bool cursor_form = false;  // a carriage return goes before every line feed
  uint8_t bytes[128];
  int length = 0;

  void put(uint8_t byte) {
    if (length == static_cast<int>(sizeof bytes)) drain();
    bytes[length++] = byte;
  }
  void drain() {
    screen_write(bytes, length);
    length = 0;
  }
};

void run_sink(char c, void* context) {
  auto& sink = *static_cast<RunSink*>(context);
  if (c == '\n' && sink.cursor_form) sink.put('\r');
  sink.put(static_cast<uint8_t>(c));
}

}  // namespace

int16_t screen_printf_args(const char* format, const FormatArgs& args) {
  RunSink sink;
  sink.cursor_form = true;
  int16_t count = format_emit(run_sink, &sink, format, args);
  sink.drain();
  screen_flush();
  return count;
}

int16_t screen_print_at_args(int16_t row, int16_t col, int16_t flags, const char* format,
                             const FormatArgs& args) {
  screen_goto(row, col);
  screen_use_attr(flags);
  RunSink sink;
  format_emit(run_sink, &sink, format, args);
  sink.drain();
  screen_flush();
  return 0;
}
