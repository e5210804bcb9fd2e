// The emulated display memory and the BIOS video services over it.
#include "platform/display.h"

#include <algorithm>

#include "platform/display_state.h"

namespace platform {

// Keeps one process-wide screen of 16-bit cells, attribute in the high byte and character in the
// low, which the writers and BIOS services change in memory only; display_refresh sends the
// differences later. Teletype output goes through the line-feed helper to bios_scroll_up when the
// cursor is on the bottom row. The teletype indexes cells by the cursor without a bounds check, so
// whatever moves the cursor must leave it inside the display.
DisplayState display_state;

namespace {

bool inside(int row, int column) {
  return row >= 0 && row < kDisplayRows && column >= 0 && column < kDisplayColumns;
}

// The teletype's scroll of the whole display, the new bottom line in the attribute the
// cursor's cell had.
void teletype_scroll() {
  // Read before the scroll, which overwrites this cell. After a wrap at column 79 the column is
  // already 0, so the attribute comes from the start of the bottom row.
  uint8_t attribute = static_cast<uint8_t>(
      display_state.cells[display_state.cursor_row][display_state.cursor_column] >> 8);
  bios_scroll_up(0, 0, kDisplayRows - 1, kDisplayColumns - 1, 1, attribute);
  display_state.cursor_row = kDisplayRows - 1;
}

void teletype_new_line() {
  if (display_state.cursor_row == kDisplayRows - 1)
    teletype_scroll();
  else
    ++display_state.cursor_row;
}

}  // namespace

void DisplayState::reset() {
  for (auto& row : cells) std::fill(std::begin(row), std::end(row), kBlankCell);
  cursor_row = 0;
  cursor_column = 0;
  // With this false the next render sends each cell without comparing, so host_cells needs no
  // clearing here.
  host_valid = false;
  host_cursor_row = -1;
  host_cursor_column = -1;
  host_attribute = -1;
  bells = 0;
  bytes_written = 0;
  notice_shown = false;
  host_size_stale = 1;
  resizes_signalled = false;
  host_is_terminal = true;
  host_rows = 0;
  host_columns = 0;
  present_b000 = false;
  present_b800 = true;
}

bool display_memory_present(uint16_t segment) {
  if (segment == 0xB800) return display_state.present_b800;
  if (segment == 0xB000) return display_state.present_b000;
  return false;
}

void set_display_memory_present_for_tests(uint16_t segment, bool present) {
  if (segment == 0xB800) display_state.present_b800 = present;
  if (segment == 0xB000) display_state.present_b000 = present;
}

void display_put_cell(int row, int column, uint8_t character, uint8_t attribute) {
  if (inside(row, column)) display_state.cells[row][column] = static_cast<uint16_t>(attribute << 8 | character);
}

void display_put_cells(int row, int column, const uint8_t* characters, int count, uint8_t attribute) {
  if (row < 0 || row >= kDisplayRows) return;
  const int first = std::max(column, 0);
  // Clipping on the left skips characters too: column -2 with count 5 gives first 0 and end 3,
  // storing characters[2] to characters[4]. A count of zero or less stores nothing.
  const int end = std::min(column + count, kDisplayColumns);
  uint16_t* cells = display_state.cells[row];
  const uint16_t high = static_cast<uint16_t>(attribute << 8);
  for (int c = first; c < end; ++c) cells[c] = high | characters[c - column];
}

uint16_t display_cell(int row, int column) {
  return inside(row, column) ? display_state.cells[row][column] : 0;
}

void bios_set_cursor(int row, int column) {
  display_state.cursor_row = std::clamp(row, 0, kDisplayRows - 1);
  display_state.cursor_column = std::clamp(column, 0, kDisplayColumns - 1);
}

void bios_get_cursor(int* row, int* column) {
  *row = display_state.cursor_row;
  *column = display_state.cursor_column;
}

void bios_scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kDisplayRows - 1);
  right = std::min(right, kDisplayColumns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  uint16_t blank = static_cast<uint16_t>(attribute << 8 | ' ');
  // Going downwards makes the in-place copy work: each source row lies below its target and is
  // still unchanged. Scrolling rows 0 to 24 by 1, row 23 takes row 24, and row 24 has from = 25,
  // so it is blanked.
  for (int row = top; row <= bottom; ++row) {
    int from = row + lines;
    for (int column = left; column <= right; ++column)
      display_state.cells[row][column] = from <= bottom ? display_state.cells[from][column] : blank;
  }
}

void bios_write_char_attr(uint8_t character, uint8_t attribute) {
  display_put_cell(display_state.cursor_row, display_state.cursor_column, character, attribute);
}

void bios_bell() { ++display_state.bells; }

void bios_teletype(uint8_t character) {
  DisplayState& d = display_state;
  switch (character) {
    case 7: bios_bell(); return;
    case 8:
      // Backspace only moves the cursor: the character stays, and column 0 does not go back to the
      // previous row.
      if (d.cursor_column > 0) --d.cursor_column;
      return;
    case 10: teletype_new_line(); return;
    case 13: d.cursor_column = 0; return;
    default: break;
  }
  uint16_t& cell = d.cells[d.cursor_row][d.cursor_column];
  // Only the low byte changes: 0x1F20 written with 0x41 becomes 0x1F41.
  cell = static_cast<uint16_t>((cell & 0xFF00) | character);
  // The wrap happens at once, so the cursor never rests at column 80, outside the row.
  if (++d.cursor_column == kDisplayColumns) {
    d.cursor_column = 0;
    teletype_new_line();
  }
}

void display_invalidate() { display_state.host_valid = false; }

uint64_t display_bytes_written() { return display_state.bytes_written; }

void reset_display_for_tests() { display_state.reset(); }

}  // namespace platform
