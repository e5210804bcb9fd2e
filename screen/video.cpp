// Screen output: cursor, attributes, characters and the shadow copy of everything drawn.
//
// Invariants:
// (1) The shadow of a window is written only while shadow_level is above 0; every routine
//     that sends control sequences lowers the level around them, so the shadow holds only
//     characters that are visible on the screen.
// (2) A shadow cell of window w at (r, c) lies at r * (last column + 1) + c, inside the
//     window's shadow_size; a cursor outside the window never writes beyond it.
// (3) Terminal output goes out through the 80-byte buffer only; it is never longer than 80.
#include "screen/video.h"

#include <algorithm>
#include <cstring>

#include "core/station.h"
#include "screen/video_driver.h"

namespace {

constexpr int16_t kScreenLastRow = 23;
constexpr int16_t kScreenLastColumn = 79;
constexpr int kShadowCells = 24 * 80;
constexpr int kFlagMask = 63;

void ensure_started() {
  if (!screen_state().started) station_number();
}

void pc_putc(uint8_t ch) {
  ScreenState& s = screen_state();
  auto next_row = [&s] {
    if (++s.row > kScreenLastRow) {
      scroll_screen();
      s.row = kScreenLastRow;
      move_hardware_cursor(s.row, s.col);
    }
  };
  switch (ch) {
    case 7: sound_bell(); return;
    case 8: if (s.col > 0) --s.col; return;
    case 10: s.col = 0; next_row(); return;
    case 13: s.col = 0; return;
    default: break;
  }
  if (ch < 32) return;
  if (s.col > kScreenLastColumn) {
    s.col = 0;
    next_row();
  }
  write_cell(s.row, s.col, ch);
  ++s.col;
}

// The whole screen's record gets the static area the first time it is drawn on.
bool give_shadow(Window& w, int16_t index) {
  if (w.shadow) return true;
  if (index != 0) return false;
  w.shadow = static_shadow();
  w.shadow_size = kShadowCells * 2;
  w.last_row = kScreenLastRow;
  w.last_col = kScreenLastColumn;
  return true;
}

void shadow_putc(uint8_t ch) {
  ScreenState& s = screen_state();
  if (s.shadow_level <= 0) return;
  Window& w = s.windows[s.window];
  if (!give_shadow(w, s.window)) return;
  switch (ch) {
    case 8: if (w.cursor_col > 0) --w.cursor_col; return;
    case 10: w.cursor_col = 0; if (w.cursor_row < w.last_row) ++w.cursor_row; return;
    case 13: w.cursor_col = 0; return;
    default: break;
  }
  if (ch < 32) return;
  if (w.cursor_col > w.last_col) {
    w.cursor_col = 0;
    if (w.cursor_row < w.last_row) ++w.cursor_row;
  }
  const int cell = w.cursor_row * (w.last_col + 1) + w.cursor_col;
  if (w.cursor_row >= 0 && w.cursor_col >= 0 && cell < w.shadow_size / 2)
    w.shadow[cell] = static_cast<uint16_t>(ch << 8 | (s.attr_flags & kFlagMask));
  ++w.cursor_col;
}

// The shadow side of screen_write: the part of the run that fits on the window's row in one
// pass, the rest as single characters (which wrap).
void shadow_write(const uint8_t* text, int length) {
  ScreenState& s = screen_state();
  if (s.shadow_level <= 0) return;
  Window& w = s.windows[s.window];
  if (!give_shadow(w, s.window)) return;
  const int fit = std::clamp(w.last_col + 1 - w.cursor_col, 0, length);
  const int first = w.cursor_row * (w.last_col + 1) + w.cursor_col;
  if (w.cursor_row >= 0 && w.cursor_col >= 0 && first + fit <= w.shadow_size / 2) {
    const auto flags = static_cast<uint16_t>(s.attr_flags & kFlagMask);
    uint16_t* out = w.shadow + first;
    for (int i = 0; i < fit; ++i) out[i] = static_cast<uint16_t>(text[i] << 8 | flags);
    w.cursor_col = static_cast<int16_t>(w.cursor_col + fit);
    text += fit;
    length -= fit;
  }
  for (int i = 0; i < length; ++i) shadow_putc(text[i]);
}

}  // namespace

ScreenState& screen_state() {
  static ScreenState state{};
  return state;
}

uint16_t* static_shadow() {
  static uint16_t area[kShadowCells];
  return area;
}

void screen_goto(int16_t row, int16_t col) {
  ScreenState& s = screen_state();
  Window& w = s.windows[s.window];
  row = std::max<int16_t>(row, 0);
  col = std::max<int16_t>(col, 0);
  if (s.window > 0) {
    row = std::min(row, w.last_row);
    col = std::min(col, w.last_col);
  }
  w.cursor_row = row;
  w.cursor_col = col;
  if (s.window > 0) {
    row = static_cast<int16_t>(row + w.top);
    col = static_cast<int16_t>(col + w.left);
  }
  if (pc_screen_active()) {
    s.row = row;
    s.col = col;
    move_hardware_cursor(row, col);
  } else if (station_loaded) {
    // A zero station record has no cursor addressing: nothing is sent before it is loaded.
    --s.shadow_level;
    send_coordinates(row, col);
    ++s.shadow_level;
  }
}

void screen_set_attr(int16_t flags) {
  ScreenState& s = screen_state();
  flags &= kFlagMask;
  s.attr_flags = flags;
  if (pc_screen_active()) {
    int entry = 0;
    for (int k = 5; k >= 0; --k)
      if (flags & (1 << k)) {
        entry = k + 1;
        break;
      }
    s.attr_word = static_cast<uint16_t>(s.attr_table[entry] << 8);
    return;
  }
  --s.shadow_level;
  send_station_sequence(ST_ATTR + kSequenceLength * ((flags & 1) ? 1 : 0));
  for (int k = 1; k <= 5; ++k)
    if (flags & (1 << k)) send_station_sequence(ST_ATTR + kSequenceLength * (k + 1));
  ++s.shadow_level;
  screen_flush();
}

void screen_use_attr(int16_t flags) {
  if ((flags & kFlagMask) != screen_state().attr_flags) screen_set_attr(flags);
}

void screen_putc(int ch) {
  ensure_started();
  ScreenState& s = screen_state();
  if (s.out_count >= static_cast<int16_t>(sizeof s.out)) screen_flush();
  const uint8_t byte = static_cast<uint8_t>(ch);
  if (pc_screen_active()) pc_putc(byte);
  else s.out[s.out_count++] = byte;
  shadow_putc(byte);
}

void screen_write(const uint8_t* text, int length) {
  ensure_started();
  ScreenState& s = screen_state();
  if (!pc_screen_active()) {
    for (int i = 0; i < length; ++i) screen_putc(text[i]);
    return;
  }
  while (length > 0) {
    // A cursor at or past the row's end (a position beyond column 79) leaves no room: the
    // next character goes alone, and wraps.
    const int limit = std::clamp(kScreenLastColumn + 1 - s.col, 0, length);
    // Text is nearly always printable: one pass without an early exit tells, the character
    // by character search runs only when it is not.
    uint8_t lowest = 255;
    for (int i = 0; i < limit; ++i) lowest = std::min(lowest, text[i]);
    int run = limit;
    if (lowest < 32)
      for (run = 0; run < limit && text[run] >= 32;) ++run;
    if (run == 0) {
      screen_putc(*text++);
      --length;
      continue;
    }
    write_cells(s.row, s.col, text, run);
    s.col = static_cast<int16_t>(s.col + run);
    shadow_write(text, run);
    text += run;
    length -= run;
  }
}

void screen_write_cells(const uint16_t* cells, int count) {
  constexpr int kLongest = kScreenLastColumn + 1;
  for (int first = 0; first < count;) {
    const auto flags = static_cast<int16_t>(cells[first] & kFlagMask);
    int end = first + 1;
    while (end < count && end - first < kLongest && (cells[end] & kFlagMask) == flags) ++end;
    uint8_t run[kLongest];
    for (int i = first; i < end; ++i) {
      const auto character = static_cast<uint8_t>(cells[i] >> 8);
      run[i - first] = character < 32 ? ' ' : character;
    }
    screen_use_attr(flags);
    screen_write(run, end - first);
    first = end;
  }
}

void screen_flush() {
  ScreenState& s = screen_state();
  const ConsolePort& port = console_port();
  const bool written = s.out_count > 0;
  if (written) port.write(reinterpret_cast<const char*>(s.out), s.out_count);
  s.out_count = 0;
  // A PC-screen driver's cells are in display memory, not in the console's output: the
  // host terminal is brought up to date before the next key read (and at the end), once for
  // all that changed since, instead of once per printed piece.
  if (!written && pc_screen_active()) return;
  port.flush();
}

void screen_pass_through(const char* bytes, int length) {
  screen_flush();
  if (length > 0) console_port().write(bytes, length);
}

void screen_clear_line(int16_t row) {
  ScreenState& s = screen_state();
  screen_goto(row, 0);
  screen_use_attr(ATTR_NORMAL);
  // The bottom-right cell of row 23 is never written, so that a terminal does not scroll.
  const int blanks = s.window > 0 ? s.windows[s.window].last_col : (row == kScreenLastRow ? 79 : 80);
  uint8_t line[kScreenLastColumn + 1];
  std::memset(line, ' ', sizeof line);
  screen_write(line, blanks);
  screen_flush();
}

namespace {

// Clears the whole screen, its shadow and every pop-up; the terminal by its sequence at
// `clear` of the station record.
void reset_screen_with(int clear) {
  ScreenState& s = screen_state();
  screen_set_attr(ATTR_NORMAL);
  free_popups();
  s.shadow_level = 0;
  Window& whole = s.windows[0];
  whole = Window{0, 0, 0, 0, kScreenLastRow, kScreenLastColumn, kShadowCells * 2, static_shadow()};
  std::memset(static_shadow(), 0, kShadowCells * sizeof(uint16_t));
  if (pc_screen_active()) {
    clear_display(static_cast<uint8_t>(s.attr_word >> 8));
    s.row = 0;
    s.col = 0;
    move_hardware_cursor(0, 0);
  } else {
    screen_goto(0, 0);
    screen_set_attr(ATTR_FRAME);
    send_station_sequence(clear);
  }
  screen_flush();
  s.shadow_level = 1;
}

}  // namespace

void screen_reset() { reset_screen_with(ST_CLEAR); }

void screen_clear_listing() {
  reset_screen_with(station_record[ST_LIST_CLEAR] != 0 ? ST_LIST_CLEAR : ST_CLEAR);
  screen_set_attr(ATTR_NORMAL);
}

void reset_screen_for_tests() {
  screen_state() = ScreenState{};
  std::memset(static_shadow(), 0, kShadowCells * sizeof(uint16_t));
  reset_keyboard_for_tests();
  set_console_port_for_tests(nullptr);
}
