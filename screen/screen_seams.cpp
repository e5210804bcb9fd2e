// The screen layer's part of the runtime seams.
#include "screen/screen_seams.h"

#include "core/console_print.h"
#include "core/seams.h"
#include "core/station.h"
#include "records/records_seams.h"
#include "screen/message_display.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

void show_fatal_text(const char* text) {
  if (station_loaded) {
    screen_clear_line(23);
    screen_print_at(23, 0, ATTR_PROMPT, "%s", text);
  } else {
    console_print("\n%s\n", text);
  }
}

void leave_screen() {
  if (!station_loaded) return;
  screen_goto(23, 0);
  screen_flush();
}

}  // namespace

void install_screen_seams() {
  install_records_seams();
  runtime_seams.show_message = display_message;
  runtime_seams.show_fatal_text = show_fatal_text;
  runtime_seams.leave_screen = leave_screen;
  runtime_seams.pool_discarded = reset_window_table;
}
