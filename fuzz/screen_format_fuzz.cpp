// The screen-format file: loading a program's items, painting and showing every screen on a
// PC or an ANSI station, the readers of field entry that need no keyboard (the rule checks,
// accepting and storing a text, moving over the fields, the look-up query, the program-set
// limits and decimals), then entering the screens with the keys of the input. The input's
// first part is the program number, the station and the keys, the rest the file.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "screen/lookup.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "core/app_state.h"

namespace {

FuzzParts input;

// Texts of every kind a field is given: blank, letters, numbers, a date, a jump command;
// and one as long as the line editor allows.
const char* const kTexts[] = {"", "A", "AB", "12", "-5.5", "999999.99", "07/04/76", ";2"};

void check_and_accept(int16_t screen, ScreenItem* field, const char* typed) {
  char text[81];
  std::strncpy(text, typed, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  current_field = field;
  check_rule(screen, text);
  current_field = field;
  accept_field(screen, text);
}

void enter_fields(int16_t screen) {
  int16_t row = 0, col = 0;
  ScreenItem* first = first_field(screen, 1, &row, &col);
  char longest[81];
  std::memset(longest, 'Z', sizeof longest - 1);
  longest[sizeof longest - 1] = '\0';
  for (ScreenItem* item = first; item != nullptr; item = next_screen_item(item)) {
    if (item->type != ITEM_FIELD) continue;
    for (const char* t : kTexts) check_and_accept(screen, item, t);
    check_and_accept(screen, item, longest);
    lookup_list(item, scratch_text, 0);
    current_field = item;
    int16_t count = 2;
    advance_field(screen, &count);
    current_field = item;
    last_field(screen);
  }
  set_field_limits(screen, 1, "100", "200");
}

void load_and_draw() {
  app.program_number = input.first[0] % 100;
  if (!start_fuzz_program(input.first + 2, input.first_size - 2)) return;
  if (load_screen_formats() != 0) return;
  const uint8_t decimals[5] = {0, 1, 2, 4, 6};
  set_decimal_places(decimals);
  for (int16_t screen = 1; screen < 20; ++screen) {
    paint_screen(screen);
    for (int16_t occurrence = 0; occurrence < 4; ++occurrence) show_fields(screen, occurrence);
    int16_t row = 0, col = 0;
    first_field(screen, 7, &row, &col);
    first_field(screen, 300, &row, &col);
    clear_fields(screen, 2);
    clear_screen_area(screen);
    static char value[kScratchLength + 1];   // room for any type, a text included
    bind_value('S', screen, 1, value);
    value_pointer('S', screen, 2);
    enter_fields(screen);
  }
  for (int16_t screen = 1; screen < 20; ++screen) {
    int16_t state = 0;
    for (int16_t occurrence = 0; occurrence < 3; ++occurrence) enter_screen(screen, occurrence, &state);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  if (input.first_size < 2) return 0;
  write_fuzz_station(input.first[1] % 2 == 0);
  write_fuzz_file("QPAYSCFM.DAT", input.rest, input.rest_size);
  run_guarded(load_and_draw);
  current_field = nullptr;
  return 0;
}
