// The screen layer's part of the runtime seams.
#include "screen/screen_seams.h"

#include "core/console_print.h"
#include "core/seams.h"
#include "core/station.h"
#include "platform/console.h"
#include "platform/display.h"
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

// Text written to the console went past the screen: it is drawn again from the shadows.
// On the PC console's display the text's last line stood below the 24 rows the screen
// draws on: that row is blanked as the display starts.
void redraw_after_console_text() {
  if (!station_loaded) return;
  if (platform::console_pc_mode()) {
    constexpr int kBelow = platform::kDisplayRows - 1;
    platform::bios_scroll_up(kBelow, 0, kBelow, platform::kDisplayColumns - 1, 0,
                             static_cast<uint8_t>(platform::kBlankCell >> 8));
  }
  screen_repaint_from_shadows();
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
  runtime_seams.console_written = redraw_after_console_text;
}
