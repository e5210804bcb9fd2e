// The four screen drivers: the terminal driver sends the station's own sequences; the
// monochrome and colour drivers store cells in display memory; the BIOS driver goes through
// the video services. Station fields are read at their offsets in the station record.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/station.h"
#include "platform/console.h"
#include "platform/display.h"
#include "screen/video.h"
#include "screen/video_driver.h"

namespace {

constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr int kAttrSequences = 7;
constexpr int kScrollBottom = 23;
constexpr int kLastColumn = 79;
// The rows a terminal station draws on: 0 to 23.
constexpr int kTerminalRows = 24;

uint8_t choose_driver(uint8_t requested) {
  if (requested == SCREEN_COLOUR && display_memory_present(kColourSegment)) return SCREEN_COLOUR;
  if (requested == SCREEN_MONO || requested == SCREEN_COLOUR) {
    if (display_memory_present(kMonoSegment)) return SCREEN_MONO;
    if (display_memory_present(kColourSegment)) return SCREEN_COLOUR;
  }
  return SCREEN_BIOS;
}

// Appends one byte to the output buffer, flushing a full one first.
void buffer_byte(uint8_t byte) {
  ScreenState& s = screen_state();
  if (s.out_count >= static_cast<int16_t>(sizeof s.out)) screen_flush();
  s.out[s.out_count++] = byte;
}

void send_coordinate(int16_t value) {
  const uint8_t form = station_record[ST_COORD_FORM];
  const int v = value & 0xFF;
  if (form == 1) {
    buffer_byte(static_cast<uint8_t>(v));
    return;
  }
  if (form == 3) buffer_byte(static_cast<uint8_t>('0' + v / 100 % 10));
  buffer_byte(static_cast<uint8_t>('0' + v / 10 % 10));
  buffer_byte(static_cast<uint8_t>('0' + v % 10));
}

}  // namespace

bool display_memory_present(uint16_t segment) { return platform::display_memory_present(segment); }

uint8_t input_char() { return station_record[ST_INPUT_CHAR]; }

uint8_t box_char(int which) {
  return which >= 0 && which < 6 ? station_record[ST_BOX + which] : ' ';
}

uint8_t display_mode() { return station_record[ST_DISPLAY_MODE]; }

bool pc_screen_active() { return station_loaded && display_mode() != SCREEN_TERMINAL; }

namespace {

// The terminal station's screen after its window changed size: drawn again from the shadow,
// or, while the window is too small for it, a notice instead (the screen comes back with the
// next change).
void redraw_terminal_screen() {
  int rows = 0;
  int columns = 0;
  if (platform::console_host_size(&rows, &columns) && (rows < kTerminalRows || columns <= kLastColumn)) {
    ScreenState& s = screen_state();
    Window& current = s.windows[s.window];
    const int16_t cursor_row = current.cursor_row;
    const int16_t cursor_col = current.cursor_col;
    const int16_t flags = s.attr_flags;
    --s.shadow_level;
    screen_goto(0, 0);
    screen_set_attr(ATTR_NORMAL);
    send_station_sequence(ST_CLEAR);
    screen_flush();
    const std::string notice = platform::display_size_notice(kTerminalRows, kLastColumn + 1, rows, columns);
    console_port().write(notice.data(), static_cast<int>(notice.size()));
    console_port().flush();
    current.cursor_row = cursor_row;
    current.cursor_col = cursor_col;
    s.attr_flags = flags;
    ++s.shadow_level;
    return;
  }
  screen_repaint_from_shadows();
}

// A station's sequence as text, up to its terminator.
std::string station_sequence(int offset) {
  const char* bytes = reinterpret_cast<const char*>(station_record + offset);
  return std::string(bytes, strnlen(bytes, kSequenceLength));
}

// What gives the terminal its cursor keys and keypad back after `clear` switched them to
// their application forms (as a station generated from terminfo does with smkx): the
// reset of each of the two modes whose last switch in `clear` sets it.
std::string keypad_reset(const std::string& clear) {
  struct Mode {
    const char* set;
    const char* reset;
  };
  static const Mode kModes[] = {{"\x1b[?1h", "\x1b[?1l"}, {"\x1b=", "\x1b>"}};
  std::string out;
  for (const Mode& m : kModes) {
    const size_t set = clear.rfind(m.set);
    const size_t reset = clear.rfind(m.reset);
    if (set != std::string::npos && (reset == std::string::npos || reset < set)) out += m.reset;
  }
  return out;
}

// The terminal is left as its station's normal attribute sets it, with the keypad modes
// its clear sequence switched undone, and redrawn after a change of its window's size.
void watch_terminal() {
  const std::string leave = station_sequence(ST_ATTR) + keypad_reset(station_sequence(ST_CLEAR));
  platform::console_set_leave_sequence(leave.data(), static_cast<int>(leave.size()));
  platform::console_on_window_change(redraw_terminal_screen);
}

}  // namespace

void select_screen_driver() {
  const uint8_t requested = display_mode();
  if (requested == SCREEN_TERMINAL) {
    watch_terminal();
    return;
  }
  station_record[ST_DISPLAY_MODE] = choose_driver(requested);
  ScreenState& s = screen_state();
  for (int k = 0; k < kAttrSequences; ++k) s.attr_table[k] = station_record[ST_ATTR + kSequenceLength * k];
  s.row = 0;
  s.col = 0;
  s.attr_word = static_cast<uint16_t>(s.attr_table[0] << 8);
  platform::console_set_pc_mode(true);
}

void send_station_sequence(int offset) {
  for (int i = 0; i < kSequenceLength && station_record[offset + i]; ++i) buffer_byte(station_record[offset + i]);
}

void send_coordinates(int16_t row, int16_t col) {
  const int16_t sent_row = static_cast<int16_t>(row + station_record[ST_ROW_OFFSET]);
  const int16_t sent_col = static_cast<int16_t>(col + station_record[ST_COL_OFFSET]);
  const bool row_first = station_record[ST_ROW_FIRST] == 'Y';
  send_station_sequence(ST_CURSOR_LEAD);
  send_coordinate(row_first ? sent_row : sent_col);
  send_station_sequence(ST_CURSOR_MID);
  send_coordinate(row_first ? sent_col : sent_row);
  send_station_sequence(ST_CURSOR_TRAIL);
}

void write_cell(int16_t row, int16_t col, uint8_t character) {
  const uint8_t attribute = static_cast<uint8_t>(screen_state().attr_word >> 8);
  if (display_mode() == SCREEN_BIOS) {
    platform::bios_set_cursor(row, col);
    platform::bios_write_char_attr(character, attribute);
  } else {
    platform::display_put_cell(row, col, character, attribute);
  }
}

void write_cells(int16_t row, int16_t col, const uint8_t* characters, int count) {
  if (display_mode() == SCREEN_BIOS) {
    for (int i = 0; i < count; ++i) write_cell(row, static_cast<int16_t>(col + i), characters[i]);
    return;
  }
  const uint8_t attribute = static_cast<uint8_t>(screen_state().attr_word >> 8);
  platform::display_put_cells(row, col, characters, count, attribute);
}

void scroll_screen() {
  platform::bios_scroll_up(0, 0, kScrollBottom, kLastColumn, 1, screen_state().attr_table[0]);
}

void move_hardware_cursor(int16_t row, int16_t col) {
  platform::bios_set_cursor(std::clamp<int16_t>(row, 0, platform::kDisplayRows - 1),
                            std::clamp<int16_t>(col, 0, platform::kDisplayColumns - 1));
}

void sound_bell() { platform::bios_bell(); }

void clear_display(uint8_t attribute) {
  platform::bios_scroll_up(0, 0, platform::kDisplayRows - 1, kLastColumn, 0, attribute);
}
