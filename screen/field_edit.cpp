// The line editor: shows a field with the station's input character in its empty positions,
// edits it in change (overwrite) or insert mode, and ends with a key code that says whether
// the entry was accepted, unchanged, backed out of, or interrupted by a function key.
#include "screen/field_edit.h"

#include <algorithm>
#include <cstring>

#include "core/format.h"
#include "screen/abort_prompt.h"
#include "screen/calculator.h"
#include "screen/keys.h"
#include "screen/message_display.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

constexpr int kMaxLength = 80;
constexpr int16_t kIndicatorRow = 21;
constexpr int16_t kModeColumn = 72;
constexpr int16_t kLookupColumn = 17;
constexpr int kLookupHintLength = 10;
constexpr int16_t kMessageRow = 23;
constexpr int kFlagMask = 63;

// Insert or change mode; every call starts in change mode.
bool insert_mode = false;

// The working state of one edit. Typing changes only `text`; `caller` is written at an ending that
// keeps the entry, so F8 and Tab can still show the caller's value. The cursor stays between 0 and
// the text's length, and the bytes after the text stay zero, so a character typed at its end needs
// no new terminator.
struct Field {
  int16_t row, col, flags, length;
  bool truncate, lookup;
  char* caller;
  char text[kMaxLength + 1];
  int cursor;

  // The mask keeps option bits such as EDIT_UPPER (64) out of the screen attribute: flags 71 give
  // 7 before ATTR_FIELD is added.
  int16_t field_attr() const { return static_cast<int16_t>((flags & kFlagMask) | ATTR_FIELD); }
  int text_length() const { return static_cast<int>(std::strlen(text)); }

  void show(int position, const char* s) const {
    screen_print_at(row, static_cast<int16_t>(col + position), field_attr(), "%s", s);
  }
  void show_input_char(int position, int count) const {
    screen_print_at(row, static_cast<int16_t>(col + position), field_attr(), "%*r",
                    count, static_cast<char>(input_char()));
  }
  // The text, then input characters up to the field's end.
  void show_whole() const {
    show(0, text);
    const int used = text_length();
    if (used < length) show_input_char(used, length - used);
  }
  void load_caller_text() {
    // strncpy adds no terminator when the caller's text fills the field, so the buffer is zeroed
    // first; length is at most 80 and the buffer holds 81.
    std::memset(text, 0, sizeof text);
    std::strncpy(text, caller, static_cast<size_t>(length));
  }
};

void show_mode() {
  const ScreenState& s = screen_state();
  const char* label = insert_mode ? "Ins" : "Chg";
  if (s.window > 0) {
    const Window& w = s.windows[s.window];
    screen_print_at(w.last_row, static_cast<int16_t>(w.last_col - 7), ATTR_FRAME, "%s", label);
  } else {
    screen_print_at(kIndicatorRow, kModeColumn, ATTR_FRAME, "%s", label);
  }
}

void erase_lookup_hint(const Field& f) {
  if (f.lookup)
    screen_print_at(kIndicatorRow, kLookupColumn, ATTR_FRAME, "%*r", kLookupHintLength,
                    static_cast<char>(box_char(1)));
}

// Common to both endings: the message line goes with a completed field, and so do the hint
// and the hold of a standing notice.
void finish(const Field& f) {
  // The flag is cleared in either case, but the row is erased only when no window is open.
  if (message_line_shown) {
    message_line_shown = false;
    if (screen_state().window == 0) screen_clear_line(kMessageRow);
  }
  end_message_hold();
  erase_lookup_hint(f);
}

bool starts_jump(const char* text) { return text[0] == ';' || text[0] == '@'; }

void show_final(const Field& f, const char* text) {
  // Without ATTR_FIELD the field loses its editing look, and padding to the full length overwrites
  // the input characters left on the screen.
  screen_print_at(f.row, f.col, static_cast<int16_t>(f.flags & kFlagMask & ~ATTR_FIELD),
                  "%-*.*s", f.length, f.length, text);
}

int16_t accept(Field& f, bool by_return) {
  // In change mode RTN ends the entry at the cursor: typing 9 over "12345" and pressing RTN gives
  // "9". With the cursor at 0 the whole text is kept, unless truncation was asked for. Insert mode
  // keeps the text after the cursor, and Down does not cut here.
  if (by_return && ((!insert_mode && f.cursor != 0) || f.truncate)) f.text[f.cursor] = '\0';
  finish(f);
  // A text starting with ';' or '@' ends at the cursor for Down and insert mode too, so the rest
  // of an overwritten value is not taken along.
  if (starts_jump(f.text)) f.text[f.cursor] = '\0';
  show_final(f, f.text);
  // The comparison must come before the copy, since it tells an untouched field from a changed
  // one; only Down reports the difference.
  if (std::strcmp(f.text, f.caller) == 0) return by_return ? EDIT_ACCEPTED : EDIT_UNCHANGED_DOWN;
  std::strcpy(f.caller, f.text);
  return EDIT_ACCEPTED;
}

int16_t back_up(Field& f, bool keep_edit) {
  finish(f);
  // Up keeps the edit and Tab drops it. A text starting with ';' or '@' is not stored, so the
  // caller's old value is what is shown again.
  if (keep_edit && !starts_jump(f.text)) std::strcpy(f.caller, f.text);
  show_final(f, f.caller);
  return EDIT_BACK_UP;
}

int16_t end_with_key(Field& f, int16_t key) {
  // The text is handed over only when look-up was offered; a plain F1 leaves the caller's text as
  // it was. finish is not called, so the message line and its hold stay.
  if (f.lookup) {
    erase_lookup_hint(f);
    if (f.length > 0) std::strcpy(f.caller, f.text);
  }
  return key;
}

void type_character(Field& f, int16_t key) {
  char ch = static_cast<char>(key);
  if ((f.flags & EDIT_UPPER) && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  const int used = f.text_length();
  if (!insert_mode) {
    // The cursor may stand just past the last position after the field has been filled; a further
    // character is refused with a BEL.
    if (f.cursor >= f.length) {
      screen_putc(7);
      return;
    }
    f.text[f.cursor] = ch;
    const char one[2] = {ch, '\0'};
    f.show(f.cursor, one);
    ++f.cursor;
    return;
  }
  if (used >= f.length) {
    screen_putc(7);
    return;
  }
  // The count includes the terminator: inserting at 1 in "ABC" moves "BC" and its zero, 3 bytes.
  std::memmove(f.text + f.cursor + 1, f.text + f.cursor, static_cast<size_t>(used - f.cursor + 1));
  f.text[f.cursor] = ch;
  f.show(f.cursor, f.text + f.cursor);
  ++f.cursor;
}

// Removes the character at `position`; the rest shifts left and the freed position shows
// the input character.
void remove_at(Field& f, int position) {
  const int used = f.text_length();
  // Removing position 1 of "ABCD" moves "CD" and the terminator, redraws "CD" there and puts the
  // input character at position 3.
  std::memmove(f.text + position, f.text + position + 1, static_cast<size_t>(used - position));
  f.show(position, f.text + position);
  f.show_input_char(used - 1, 1);
}

// Ctrl-C at the first position: a value the calculator sends replaces the text, and the
// cursor goes to its end.
void use_calculator(Field& f) {
  char result[kMaxLength + 1] = {};
  // A result of blanks alone counts as none, and the text being edited stays.
  if (calculator(result, f.length) == 0 || result[std::strspn(result, " ")] == '\0') return;
  std::memset(f.text, 0, sizeof f.text);
  std::strncpy(f.text, result, static_cast<size_t>(f.length));
  f.show_whole();
  f.cursor = f.text_length();
}

}  // namespace

// Decodes the options packed into row and column, draws the field, then handles keys until one
// ends the edit. Row -5 means row 5 with truncation; column 92 means column 12 with look-up.
int16_t field_edit(int16_t row, int16_t col, int16_t flags, int16_t length, char* text) {
  Field f{};
  f.truncate = row < 0;
  f.row = static_cast<int16_t>(row < 0 ? -row : row);
  f.lookup = col >= EDIT_LOOKUP_COLUMN;
  f.col = static_cast<int16_t>(f.lookup ? col - EDIT_LOOKUP_COLUMN : col);
  f.flags = flags;
  f.caller = text;
  if (f.lookup) screen_print_at(kIndicatorRow, kLookupColumn, ATTR_FRAME, "%s", "F6=Look-Up");
  insert_mode = false;
  if (length != 0) show_mode();
  if (length > 0) {
    f.length = std::min<int16_t>(length, kMaxLength);
    f.load_caller_text();
    f.show_whole();
  } else if (length < 0) {
    f.length = std::min<int16_t>(static_cast<int16_t>(-length), kMaxLength);
    f.show_input_char(0, f.length);
  }

  for (;;) {
    // In a full field the cursor is one past the end, so it is drawn on the last position: length
    // 5 and cursor 5 give offset 4.
    screen_goto(f.row, static_cast<int16_t>(f.col + std::min(f.cursor, std::max(f.length - 1, 0))));
    screen_use_attr(f.length != 0 ? f.field_attr() : flags);
    const int16_t key = key_read();
    // This test precedes the switch so that a single-key read returns editing keys such as Up, Tab
    // and RTN as plain codes.
    if (f.length == 0 || key == KEY_F1 || (key == KEY_F6 && f.lookup)) return end_with_key(f, key);
    const int used = f.text_length();
    switch (key) {
      case KEY_LEFT:
        if (f.cursor > 0) --f.cursor;
        break;
      case KEY_RIGHT:
        if (f.cursor < used) ++f.cursor;
        break;
      case KEY_BACKSPACE:
        if (f.cursor == 0) break;
        if (f.cursor == used) {
          f.text[used - 1] = '\0';
          f.show_input_char(used - 1, 1);
        } else {
          remove_at(f, f.cursor - 1);
        }
        --f.cursor;
        break;
      case KEY_DELETE:
        if (f.cursor < used) remove_at(f, f.cursor);
        break;
      case KEY_F7:
        // The text now holds blanks up to the full length although the screen shows input
        // characters. Insert mode therefore finds the field full until something is deleted.
        std::memset(f.text + f.cursor, ' ', static_cast<size_t>(f.length - f.cursor));
        f.text[f.length] = '\0';
        f.show_input_char(f.cursor, f.length - f.cursor);
        break;
      case KEY_F8:
        // This brings back the caller's text even when the edit started empty because of a
        // negative length.
        f.load_caller_text();
        f.show_whole();
        f.cursor = 0;
        break;
      case KEY_F9:
        insert_mode = !insert_mode;
        show_mode();
        break;
      case KEY_CTRL_C:
        if (f.cursor == 0) use_calculator(f);
        break;
      case KEY_ABORT:
        if (f.cursor == 0) abort_prompt(true);
        break;
      case KEY_TAB:
        if (f.cursor == 0) return back_up(f, false);
        break;
      case KEY_UP:
        return back_up(f, true);
      case KEY_RETURN:
        return accept(f, true);
      case KEY_DOWN:
        return accept(f, false);
      default:
        if (key >= ' ' && key <= '~') type_character(f, key);
        break;
    }
  }
}

int16_t prompt_edit(int16_t row, int16_t col, int16_t flags, int16_t length, char* text) {
  // field_edit overwrites the caller's text with the "-", so the old value must be saved first.
  char before[kMaxLength + 1] = {};
  std::strncpy(before, text, kMaxLength);
  const int16_t result = field_edit(row, col, flags, length, text);
  if (result != EDIT_ACCEPTED || std::strcmp(text, "-") != 0) return result;
  std::strcpy(text, before);
  screen_print_at(row, col, static_cast<int16_t>(flags & kFlagMask & ~ATTR_FIELD), "%-*.*s",
                  length, length, text);
  return EDIT_BACK_UP;
}
