// The abort prompt of every input loop (Ctrl-Z): continue, leave the program for the module
// or product menu, or end the process.
#include "screen/abort_prompt.h"

#include <cstring>
#include "core/app_state.h"
#include "core/console_print.h"
#include "core/process.h"
#include "core/station.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {
// The closing backspace puts the cursor back on top of the prompt character, so the key is awaited
// there.
constexpr const char* kAbortPrompt = "Abort exit, Quit, Product menu, Module menu:%c\b";
constexpr const char* kConsoleAbortPrompt = "\nAbort exit, Quit, Product menu, Module menu:%c\b";
constexpr int16_t kMessageRow = 23;
}  // namespace

void abort_prompt(bool on_screen) {
  ScreenState& screen = screen_state();
  // Window 0 is selected while the prompt is up, so that row 23 isn't taken relative to an open
  // pop-up; the caller's window comes back only on A, the one path that returns.
  int16_t saved_window = screen.window;
  screen.window = 0;
  for (;;) {
    screen_set_attr(ATTR_NORMAL);
    uint8_t prompt_char = station_record[ST_INPUT_CHAR];
    if (on_screen) {
      screen_clear_line(kMessageRow);
      screen_print_at(kMessageRow, 0, ATTR_NORMAL, kAbortPrompt, prompt_char);
    } else {
      console_print(kConsoleAbortPrompt, prompt_char);
    }
    int16_t key = key_read();
    if (on_screen) {
      screen_clear_line(kMessageRow);
    } else {
      // Seventy blanks between two carriage returns wipe the 45 columns of prompt text and prompt
      // character, leaving the cursor at column 0.
      console_print("\r%70r\r", ' ');
    }
    switch (key) {
      case 'A': case 'a':
        screen.window = saved_window;
        return;
      case 'M': case 'm':
        // With no break here, M relies on request_program not returning; otherwise control would
        // run on into P's request.
        request_program(std::strcmp(app.application_code, "OMNI") == 0 ? "MAINMENU" : "P00");
      case 'P': case 'p':
        request_program("MAINMENU");
      case 'Q': case 'q':
        screen_set_attr(ATTR_NORMAL);
        screen_reset();
        fatal_exit(0);
      default:
        // Any other key rings the bell, and the loop draws the prompt again.
        console_print("\a");
    }
  }
}
