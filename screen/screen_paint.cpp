// Drawing a loaded screen: its texts and lines, the values of its fields, and blanking.
// Everything drawn is clipped to the 80 columns of its row.
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "core/numbers.h"
#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "screen/screen_format.h"
#include "screen/screen_print.h"
#include "screen/video.h"

namespace {

constexpr int16_t kContextPaint = 39;
constexpr int16_t kContextShow = 37;
constexpr int16_t kContextNoFile = 38;
constexpr int16_t kNoScreen = 44;
constexpr int16_t kFileNotOpen = 12;
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr uint8_t kBar = '|';
constexpr uint8_t kTilde = '~';

int16_t item_attr(const ScreenItem* item) {
  uint8_t h = item->at(kItemAttr);
  return h == 'H' || h == 'h' ? ATTR_PROMPT : ATTR_NORMAL;
}

// Tests the starting cell only; clipped then limits how far the drawing runs. The drawing routines
// call this first, so the column they hand to clipped leaves room for at least one character.
bool on_grid(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kColumns; }

// The part of a width that fits the row from the column.
int16_t clipped(int width, int col) {
  // From column 70 there is room for 10, so a 25-character text is cut to 10; a negative width, as
  // from a last column left of the first, becomes 0.
  int room = kColumns - col;
  if (width > room) width = room;
  return static_cast<int16_t>(width < 0 ? 0 : width);
}

// Works on the loaded item itself, so the replacement lasts: a later painting finds the frame
// characters already in place. A zero byte ends the text early.
void substitute_frame_characters(uint8_t* text, int length) {
  for (int i = 0; i < length && text[i] != 0; ++i) {
    if (text[i] == kBar) text[i] = box_char(0);
    else if (text[i] == kTilde) text[i] = box_char(1);
  }
}

void paint_text(ScreenItem* item) {
  substitute_frame_characters(&item->at(kTextStart), kTextLength);
  if (!on_grid(item->row, item->col)) return;
  // The precision also bounds the read, since a text that fills all 25 bytes has no zero behind
  // it.
  screen_print_at(item->row, item->col, item_attr(item), "%.*s",
                  clipped(kTextLength, item->col), &item->at(kTextStart));
}

void paint_line(ScreenItem* item) {
  uint8_t* string = &item->at(kLineString);
  int16_t attr = item_attr(item);
  int last_row = item->at(kLineLastRow);
  if (!on_grid(item->row, item->col)) return;
  if (last_row <= item->row) {
    if (string[0] == kTilde) string[0] = box_char(1);
    // Both end columns belong to the line: columns 5 to 74 give 70 characters.
    int width = item->at(kLineLastCol) - item->col + 1;
    screen_print_at(item->row, item->col, attr, "%*r", clipped(width, item->col), string[0]);
    return;
  }
  auto step = static_cast<int8_t>(item->at(kLineStep));
  if (step >= 0) {
    // Only the first byte is looked at here, unlike in a text item, where every character is
    // replaced.
    if (string[0] == kBar) string[0] = box_char(0);
    for (int row = item->row; row <= last_row && row < kRows; ++row)
      screen_print_at(static_cast<int16_t>(row), item->col, attr, "%.*s",
                      clipped(kLineStringLength, item->col), string);
    return;
  }
  // The digits may fill all 22 bytes, and the width byte follows directly, so atoi needs a copy
  // with its own zero.
  char digits[kLineStringLength + 1];
  std::memcpy(digits, string, kLineStringLength);
  digits[kLineStringLength] = '\0';
  int number = std::atoi(digits);
  auto width = static_cast<int8_t>(item->at(kLineNumberWidth));
  // The step is negative, so subtracting it moves down. With step -2, rows 5 to 10 and start
  // number 1, this prints 1 on row 5, 2 on row 7 and 3 on row 9.
  for (int row = item->row; row <= last_row && row < kRows; row -= step, ++number)
    screen_print_at(static_cast<int16_t>(row), item->col, attr, "%*.*d", width,
                    clipped(kColumns, item->col), number);
}

}  // namespace

// For a dictionary field the address given back is that of the caller's buffer, so it is good only
// as long as the buffer lives, and its contents count only when the result is 0.
int16_t field_item_value(const ScreenItem* item, FieldBuffer* buffer, const void** value) {
  *value = item->value;
  if (item->at(kFieldSource) == 'V') return 0;
  *value = buffer;
  char application[5];
  std::memcpy(application, &item->at(kFieldApplication), 4);
  application[4] = '\0';
  int16_t handle = find_open_file(application, "00", item->at(kFieldFile));
  if (handle < 0) return kFileNotOpen;
  return field_get(item->at(kFieldPart), static_cast<int16_t>(get_be16(&item->at(kFieldNumber))),
                   buffer, handle);
}

int16_t field_attr(const ScreenItem* item) {
  uint8_t style = item->at(kFieldStyle);
  return style == 'H' || style == 'h' ? ATTR_PROMPT : ATTR_NORMAL;
}

void paint_screen(int16_t screen) {
  ScreenItem* item = find_item(screen, ITEM_SCREEN);
  if (item == nullptr) {
    show_message(kContextPaint, kNoScreen, "");
    return;
  }
  // The walk ends at the first item of type 3 or above, so texts and lines are drawn only when
  // they stand before the screen's fields.
  for (; item != nullptr && item->type < ITEM_FIELD; item = next_screen_item(item)) {
    if (item->type == ITEM_TEXT) paint_text(item);
    else if (item->type == ITEM_LINE) paint_line(item);
  }
}

// With a negative row or column nothing is drawn and the display byte does not stop the call: the
// value is only formatted into scratch_text, which the next call overwrites.
int16_t show_field(ScreenItem* item, int16_t row, int16_t col) {
  bool on_screen = row >= 0 && col >= 0;
  uint8_t display = item->at(kFieldDisplay);
  if (on_screen && display != 'D' && display != 'Z') return 0;
  // Narrowed only after the display test: a position off the grid still has its value read and
  // formatted, and its result returned, but draws nothing.
  on_screen = on_screen && on_grid(row, col);
  int16_t width = item->at(kFieldWidth);
  // Blanked before the value is read, so a failed read leaves an empty field instead of the old
  // value, and a shorter value leaves no remains.
  if (on_screen) screen_print_at(row, col, field_attr(item), "%*r", clipped(width, col), ' ');
  FieldBuffer buffer{};
  const void* source = nullptr;
  int16_t result = field_item_value(item, &buffer, &source);
  if (result == kFileNotOpen) return show_message(kContextNoFile, kFileNotOpen, "");
  if (result != 0) return result;
  char type = static_cast<char>(item->at(kFieldType));
  bool variable = item->at(kFieldSource) == 'V';
  format_field_value(FieldValue{type, source, variable}, scratch_text, width,
                     item->at(kFieldDecimals), static_cast<char>(item->at(kFieldRounding)),
                     static_cast<char>(display), 0);
  if (on_screen && width > 0)
    screen_print_at(row, col, field_attr(item), "%.*s", clipped(width, col), scratch_text);
  return 0;
}

void show_fields(int16_t screen, int16_t occurrence) {
  int16_t shift_row, shift_col;
  // Without a field first_field has already shown its message and gives null, so the loop does not
  // run and the shifts are not used.
  for (ScreenItem* item = first_field(screen, occurrence, &shift_row, &shift_col);
       item != nullptr; item = next_screen_item(item)) {
    if (item->type != ITEM_FIELD) continue;
    int16_t result = show_field(item, static_cast<int16_t>(item->row + shift_row),
                                static_cast<int16_t>(item->col + shift_col));
    // show_field has already reported a file that is not open; other failures are shown here, and
    // the remaining fields still follow.
    if (result != 0 && result != kFileNotOpen) show_message(kContextShow, result, "");
  }
}

void clear_fields(int16_t screen, int16_t occurrence) {
  int16_t shift_row, shift_col;
  for (ScreenItem* item = first_field(screen, occurrence, &shift_row, &shift_col);
       item != nullptr; item = next_screen_item(item)) {
    // The display byte is not tested, so fields that show_fields would skip are blanked too. The
    // bound values stay as they are.
    if (item->type != ITEM_FIELD) continue;
    int row = item->row + shift_row;
    int col = item->col + shift_col;
    if (!on_grid(row, col)) continue;
    screen_print_at(static_cast<int16_t>(row), static_cast<int16_t>(col), ATTR_PROMPT, "%*r",
                    clipped(item->at(kFieldWidth), col), ' ');
  }
}

void clear_screen_area(int16_t screen) {
  ScreenItem* header = find_item(screen, ITEM_SCREEN);
  // A screen without a header is passed over silently, whereas paint_screen shows a message.
  if (header == nullptr || !on_grid(header->row, header->col)) return;
  int last_row = header->at(kScreenLastRow);
  int width = clipped(header->at(kScreenLastCol) - header->col + 1, header->col);
  for (int row = header->row; row <= last_row && row < kRows; ++row)
    screen_print_at(static_cast<int16_t>(row), header->col, ATTR_NORMAL, "%*r", width, ' ');
}
