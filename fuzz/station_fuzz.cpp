// Station records: UTCONFIG.DAT of any content, station 0's record (record 1) loaded as a
// program start loads it, then the screen driven through its sequences, attributes, frame
// and input characters, and its key table decoding the keys of the input: the header, a
// pop-up window with a field in it, the Date choice (which writes the record back), and the
// date set from the system. The input's first part is the keys, the rest the file.
#include "fuzz/fuzz_support.h"
#include "screen/field_edit.h"
#include "screen/screen_print.h"
#include "screen/keys.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/header_menu.h"

namespace {

FuzzParts input;

void drive_screen() {
  if (!start_fuzz_program(input.first, input.first_size)) return;
  draw_header(0);
  for (int16_t flags = 0; flags < 64; flags = static_cast<int16_t>(flags * 2 + 1))
    screen_print_at(3, static_cast<int16_t>(flags), flags, "%s", "Attributes");
  screen_clear_line(23);
  char text[81] = "TEXT";
  field_edit(22, 10, ATTR_PROMPT | EDIT_UPPER, 12, text);
  if (window_open(5, 10, 6, 40, ATTR_WINDOW) == 0) {
    screen_print_at(1, 1, ATTR_WINDOW, "%s", "In a window");
    field_edit(2, 1, ATTR_PROMPT, 20, text);
    window_repaint(0, 0, 3, 20, ATTR_WINDOW | ATTR_FIELD);
    window_close();
  }
  for (int i = 0; i < 4; ++i) key_read();
  enter_new_date();
  set_date_from_system();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  write_fuzz_file("UTCONFIG.DAT", input.rest, input.rest_size);
  run_guarded(drive_screen);
  return 0;
}
