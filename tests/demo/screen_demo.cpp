// A small program that shows the screen layer on a real terminal, for the end-to-end tests:
// `screen_demo pc` runs the emulated PC console (colour display), `screen_demo ansi` the
// terminal driver with xterm sequences. Commands at the prompt: W opens two overlapping
// pop-ups (a key closes each), F runs field entry, M shows a paging message window
// and asks for confirmation, E asks for a message number and shows that message of
// $AFILES/UTMESSAG.DAT (context 7, text "DEMO.DAT"), P does the same inside a pop-up, Q ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/show_message.h"
#include "core/station.h"
#include "platform/console.h"
#include "records/message.h"
#include "screen/field_edit.h"
#include "screen/keys.h"
#include "screen/message_window.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
#include "tests/support/sample_screen.h"
#include "tests/support/video_stations.h"

namespace {

void draw_base_screen() { sample_screen::draw("Screen demo"); }

void wait_key(const char* label) {
  char none[2] = "";
  screen_print_at(1, 1, ATTR_WINDOW, "%s", label);
  field_edit(1, 20, ATTR_WINDOW, 0, none);
}

void pop_ups() {
  window_open(5, 20, 8, 40, ATTR_WINDOW);
  screen_print_at(3, 2, ATTR_ERROR, "%s", "First pop-up");
  wait_key("Key opens second");
  window_open(9, 35, 6, 30, ATTR_CALC);
  screen_print_at(2, 2, ATTR_CALC, "%s", "Second pop-up");
  wait_key("Key closes second");
  window_close();
  screen_print_at(1, 1, ATTR_WINDOW, "%-18s", "Key closes first");
  char none[2] = "";
  field_edit(1, 20, ATTR_WINDOW, 0, none);
  window_close();
}

void field_entry() {
  static char value[21] = "Payroll";
  screen_print_at(10, 2, ATTR_PROMPT, "%s", "Name:");
  const int16_t result = field_edit(10, 8 + EDIT_LOOKUP_COLUMN, 0, 20, value);
  screen_print_at(12, 2, ATTR_NORMAL, "Result %d: [%s]%10r", result, value, ' ');
}

// Thirty lines without a footer (no line begins with "Message"): a window that pages by 18,
// then the confirmation.
void messages() {
  char lines[30][kMessageLineLength] = {};
  for (int i = 0; i < 30; ++i) format_string(lines[i], kMessageLineLength, "Window text line %d", i + 1);
  message_window(30, ATTR_WINDOW, lines);
  screen_print_at(12, 2, ATTR_NORMAL, "Confirmed %d%20r", confirm(), ' ');
}

// A message number typed on row 22, then that message; inside a pop-up when `in_pop_up`.
void file_message(bool in_pop_up) {
  char number[4] = "";
  screen_clear_line(22);
  screen_print_at(22, 0, ATTR_PROMPT, "%s", "Message number:");
  field_edit(22, 16, ATTR_PROMPT, 3, number);
  if (in_pop_up) {
    window_open(6, 10, 4, 30, ATTR_WINDOW);
    screen_print_at(3, 2, ATTR_WINDOW, "%s", "Pop-up under the message");
  }
  show_message(7, static_cast<int16_t>(std::atoi(number)), "DEMO.DAT");
  if (in_pop_up) {
    wait_key("Key closes pop-up");
    window_close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_shell_seams();
  const bool pc = argc > 1 && std::strcmp(argv[1], "pc") == 0;
  platform::console_raw_enter();
  if (pc) video_stations::fill_pc_station(station_record);
  else video_stations::fill_ansi_station(station_record);
  // The station start-up sets up the window stack, as in every program's start.
  station_number();
  select_screen_driver();
  station_loaded = true;
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.version_text, "02.00", 6);
  app.program_number = 1;
  draw_base_screen();
  for (;;) {
    char command[2] = "";
    screen_clear_line(22);
    screen_print_at(22, 0, ATTR_PROMPT, "%s", "Command (W=Window, F=Field, M=Messages, E/P=File message, Q=Quit):");
    field_edit(22, 71, ATTR_PROMPT | EDIT_UPPER, -1, command);
    if (command[0] == 'W') pop_ups();
    else if (command[0] == 'F') field_entry();
    else if (command[0] == 'M') messages();
    else if (command[0] == 'E' || command[0] == 'P') file_message(command[0] == 'P');
    else if (command[0] == 'Q') break;
  }
  screen_reset();
  platform::console_restore();
  return 0;
}
