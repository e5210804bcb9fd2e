// Entering a screen: the walk over its entry fields with back-up, jump commands, help and
// look-up, and the movement rules of advance_field and last_field.
#include "screen/screen_entry.h"

#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/show_message.h"
#include "records/byte_order.h"
#include "screen/field_edit.h"
#include "screen/help.h"
#include "screen/keys.h"
#include "screen/lookup.h"

// Shared state: accept_field and check_rule work on this item, so it must stand on the right field
// before either is called.
ScreenItem* current_field = nullptr;

namespace {

constexpr int16_t kContextEntry = 76;
constexpr int16_t kRejected = 62;
constexpr int kEntryTextLength = 81;

// The item table ends with an item of screen 255, so a forward walk tested with this stops there
// at the latest.
bool on_screen(const ScreenItem* item, int16_t screen) {
  return item != nullptr && item->screen == screen;
}

bool mandatory(const ScreenItem* item) { return item->at(kFieldEntry) == 'M'; }

// The field's stored value as the editor starts from it: leading blanks dropped except for
// text fields that are not right-justified, trailing blanks always.
void stored_text(ScreenItem* field, char* text) {
  // Emptied first, so that if show_field writes nothing the result is an empty text and not the
  // previous field's.
  scratch_text[0] = '\0';
  show_field(field, -1, -1);
  const char* start = scratch_text;
  uint8_t type = field->at(kFieldType);
  bool keeps_leading = (type == 'T' || type == 'C') && field->at(kFieldJustify) != 'R';
  if (!keeps_leading)
    while (*start == ' ') ++start;
  std::strncpy(text, start, kEntryTextLength - 1);
  text[kEntryTextLength - 1] = '\0';
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

// The rule check of a field's stored value.
bool stored_value_holds(int16_t screen, ScreenItem* field) {
  // A key rule may overwrite the text it checks, so the check runs on a local copy and the stored
  // value stays as it was. The rule is the current field's, so `field` has to be current_field.
  char text[kEntryTextLength];
  stored_text(field, text);
  return check_rule(screen, text) == 0;
}

int16_t entry_flags(const ScreenItem* field) {
  switch (field->at(kFieldStyle)) {
    case 'H': return EDIT_UPPER | 1;
    case 'L': return EDIT_UPPER;
    case 'l': return 0;
    default: return 1;
  }
}

bool is_blank(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ') return false;
  return true;
}

void reject() { show_message(kContextEntry, kRejected, ""); }

}  // namespace

// Needs current_field already on the screen: it runs forward past the screen's items, then back to
// an entry field. Without one it stops on the preceding screen's item or the table's first, which
// is why enter_screen tests the item again.
void last_field(int16_t screen) {
  ScreenItem* start = screen_layout().items;
  ScreenItem* item = current_field;
  if (item == nullptr || start == nullptr) return;
  while (on_screen(item, screen)) ++item;   // past the screen's items
  while (item > start) {                    // back to its last entry field
    --item;
    if (!on_screen(item, screen) || is_entry_field(item)) break;
  }
  current_field = item;
}

// Each field is checked before it is left, so a jump cannot pass a value that breaks its rule.
// With a count of 2 and optional entry fields A, B, C, starting on A: A is checked, B lowers the
// count to 1, B is checked, C lowers it to 0 and 0 is returned on C. A count of 0 or less has no
// target and runs on to a mandatory field, a failed rule or the end of the fields.
int16_t advance_field(int16_t screen, int16_t* count) {
  for (;;) {
    if (!stored_value_holds(screen, current_field)) {
      *count = 0;
      return -2;
    }
    ScreenItem* item = next_screen_item(current_field);
    if (item == nullptr) {
      // Steps off the screen, so that current_field no longer passes on_screen for it.
      current_field = current_field + 1;
      if (*count > 0) --*count;
      return -1;
    }
    current_field = item;
    bool field = item->type == ITEM_FIELD;
    if (field && mandatory(item)) {
      *count = 0;
      return 0;
    }
    // Display-only fields are passed without using up the count.
    if (field && !is_entry_field(item)) continue;
    if (*count > 0) {
      --*count;
      if (*count == 0) return field ? 0 : -1;
      if (field) continue;
      return -1;
    }
    if (field) continue;
    *count = -1;
    return -1;
  }
}

int16_t accept_typed(ScreenItem* field, char* text) {
  if ((entry_flags(field) & EDIT_UPPER) != 0)
    for (char* c = text; *c != '\0'; ++c)
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  // accept_field takes no item, so the field is made current for the call and the earlier one put
  // back whatever the result.
  ScreenItem* const entered = current_field;
  current_field = field;
  const int16_t result = accept_field(field->screen, text);
  current_field = entered;
  return result;
}

int16_t enter_screen(int16_t screen, int16_t occurrence, int16_t* state) {
  bool truncate = screen < 0;
  if (truncate) screen = static_cast<int16_t>(-screen);
  int16_t shift_row, shift_col;
  ScreenItem* first = first_field(screen, occurrence, &shift_row, &shift_col);
  if (first == nullptr) return 0;
  current_field = first;
  if (*state == -2) {
    last_field(screen);
    *state = 0;
  } else if (*state > 0) {
    // Results 0 and -2 both leave current_field on the item where entry begins; only -1 means
    // nothing is left to enter.
    if (advance_field(screen, state) == -1) return 0;
  }
  while (on_screen(current_field, screen) && !is_entry_field(current_field)) ++current_field;
  if (!on_screen(current_field, screen)) return 0;

  char text[kEntryTextLength];
  char start[kEntryTextLength];
  for (;;) {
    ScreenItem* field = current_field;
    auto row = static_cast<int16_t>(field->row + shift_row);
    auto col = static_cast<int16_t>(field->col + shift_col);
    int16_t flags = entry_flags(field);
    // At most 80 characters, so the text and its terminator fit the 81-byte buffers.
    auto width = static_cast<int16_t>(field->at(kFieldWidth) > 80 ? 80 : field->at(kFieldWidth));
    stored_text(field, text);
    // Kept to tell later whether the operator changed the text.
    std::strcpy(start, text);
    bool offered = lookup_list(field, text, 0) == 0;
    int16_t edit_col = static_cast<int16_t>(col + (offered ? EDIT_LOOKUP_COLUMN : 0));
    int16_t k = field_edit(truncate ? static_cast<int16_t>(-row) : row, edit_col, flags, width, text);
    bool again = false;   // enter the same field again from its stored value
    while (k == KEY_F1 || k == KEY_F6) {
      if (k == KEY_F1) {
        help_show(app.program_number, screen, static_cast<char>(field->at(kFieldSource)),
                  static_cast<int16_t>(get_be16(&field->at(kFieldNumber))));
        again = true;
        break;
      }
      if (lookup_list(field, text, 1) == BACK_UP) {
        again = true;
        break;
      }
      k = field_edit(row, edit_col, flags, width, text);
    }
    if (again) continue;
    // Only an untouched blank field stays "unchanged"; an untouched value goes through
    // accept_field like a typed one.
    if (k == EDIT_UNCHANGED_DOWN && !(std::strcmp(text, start) == 0 && is_blank(text))) k = 0;
    // The first character becomes the code, which lets ';' and '@' act as commands. '-' is left
    // out because its code, 45, equals BACK_UP: typing -5 would otherwise move back a field.
    if (k == 0 && text[0] != '-') k = static_cast<unsigned char>(text[0]);

    if (k == BACK_UP) {
      // A changed text must be accepted before moving back; an unchanged one is left unchecked.
      if (std::strcmp(text, start) != 0) {
        int16_t result = accept_field(screen, text);
        if (result == -1) {
          reject();
          continue;
        }
        if (result != 0) return show_message(kContextEntry, result, "");
      }
      show_field(field, row, col);
      ScreenItem* previous = nullptr;
      // `first` is the screen's first field item, so the search cannot run into another screen.
      for (ScreenItem* p = field; p > first && previous == nullptr;)
        if (is_entry_field(--p)) previous = p;
      if (previous == nullptr) {
        *state = -2;
        return BACK_UP;
      }
      current_field = previous;
      continue;
    }
    if (k == EDIT_UNCHANGED_DOWN) {
      show_field(field, row, col);
      if (mandatory(field) || !stored_value_holds(screen, field)) {
        if (!mandatory(field)) *state = 0;
        reject();
        continue;
      }
    } else if (k == ';' || k == '@') {
      // Puts the stored value back on display in place of the typed command.
      int16_t shown = show_field(field, row, col);
      if (shown != 0) show_message(kContextEntry, shown, "");
      if (mandatory(field)) {
        reject();
        continue;
      }
      // ";3" moves on three entry fields; a bare ";" gives 0 and runs ahead as far as
      // advance_field allows.
      int n = std::atoi(text + 1);
      if (n != 0) {
        *state = static_cast<int16_t>(n);
        if (advance_field(screen, state) == -1) return 0;
        continue;
      }
      if (!stored_value_holds(screen, field)) {
        *state = 0;
        reject();
        continue;
      }
      *state = -1;
      if (advance_field(screen, state) == -1) return 0;
      continue;
    } else {
      int16_t result = accept_field(screen, text);
      if (result == -1) {
        reject();
        continue;
      }
      if (result != 0) return show_message(kContextEntry, result, "");
      // Shows the value as stored, which may differ from what was typed.
      show_field(field, row, col);
    }
    *state = 1;
    // On -2 the field just left failed its rule and is still current, so the loop enters it again.
    if (advance_field(screen, state) == -1) return 0;
  }
}
