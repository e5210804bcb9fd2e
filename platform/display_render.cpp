// The diffing refresher: turns changed cells into ANSI output for the host terminal.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/display.h"
#include "platform/display_state.h"
#include "platform/host_io.h"

namespace platform {
namespace {

// CP437 as Unicode; the control range shows the PC's glyphs, 0 shows a blank.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// CGA colour bits are blue (1), green (2), red (4); SGR counts red (1), green (2), blue (4).
int sgr_colour(int cga) { return (cga & 1) << 2 | (cga & 2) | (cga & 4) >> 2; }

std::string cursor_move(int row, int column) {
  char move[32];
  snprintf(move, sizeof move, "\x1b[%d;%dH", row + 1, column + 1);
  return move;
}

// Where the host terminal's cursor stands and which colours are in force while a refresh
// is put together (-1: unknown).
struct HostPosition {
  int row = -1;
  int column = -1;
  int attribute = -1;
  bool moved = false;  // a cursor move was sent
};

// Brings the host cursor to (row, column). On the same row, the unchanged cells in between
// are sent again instead when they are in the colours in force and take fewer bytes than
// the move.
void go_to(std::string& out, HostPosition& host, int row, int column) {
  if (row == host.row && column == host.column) return;
  const std::string move = cursor_move(row, column);
  if (row == host.row && column > host.column && host.column >= 0) {
    std::string gap;
    int c = host.column;
    for (; c < column && gap.size() <= move.size(); ++c) {
      const uint16_t cell = display_state.host_cells[row][c];
      if (cell >> 8 != host.attribute) break;
      append_utf8(gap, cp437_glyph(static_cast<uint8_t>(cell & 0xFF)));
    }
    if (c == column && gap.size() <= move.size()) {
      out += gap;
      host.column = column;
      return;
    }
  }
  out += move;
  host.row = row;
  host.column = column;
  host.moved = true;
}

void send(const std::string& bytes) {
  display_state.bytes_written += write_fully(1, bytes.data(), bytes.size());
}

// Gives true when the host terminal is known to be smaller than the display; a terminal
// whose size cannot be asked (not a terminal) is taken as large enough.
bool host_too_small(int* rows, int* columns) {
  struct winsize size {};
  if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return size.ws_row < kDisplayRows || size.ws_col < kDisplayColumns;
}

}  // namespace

char32_t cp437_glyph(uint8_t character) { return kCp437[character]; }

std::string display_sgr(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;
  char sgr[32];
  snprintf(sgr, sizeof sgr, "\x1b[%d;%dm", (foreground & 8 ? 90 : 30) + sgr_colour(foreground & 7),
           (background & 8 ? 100 : 40) + sgr_colour(background & 7));
  return sgr;
}

std::string display_render() {
  DisplayState& d = display_state;
  std::string out;
  bool repaint = !d.host_valid;
  HostPosition host;
  if (repaint) {
    out += "\x1b[0m\x1b[H\x1b[2J";
  } else {
    host.row = d.host_cursor_row;
    host.column = d.host_cursor_column;
    host.attribute = d.host_attribute;
  }
  bool drawn = false;
  int first_row = -1;  // the rows with cells sent
  int last_row = -1;
  for (int row = 0; row < kDisplayRows; ++row) {
    // Most refreshes change a row or two: unchanged rows are passed over as a whole.
    if (!repaint && std::memcmp(d.cells[row], d.host_cells[row], sizeof d.cells[row]) == 0) continue;
    for (int column = 0; column < kDisplayColumns; ++column) {
      uint16_t cell = d.cells[row][column];
      if (!repaint && d.host_cells[row][column] == cell) continue;
      drawn = true;
      if (first_row < 0) first_row = row;
      last_row = row;
      go_to(out, host, row, column);
      int attribute = cell >> 8;
      if (attribute != host.attribute) out += display_sgr(static_cast<uint8_t>(attribute));
      host.attribute = attribute;
      append_utf8(out, cp437_glyph(static_cast<uint8_t>(cell & 0xFF)));
      d.host_cells[row][column] = cell;
      host.column = column + 1;  // past the last column the position is not relied on
    }
  }
  d.host_valid = true;
  go_to(out, host, d.cursor_row, d.cursor_column);
  d.host_cursor_row = d.cursor_row;
  d.host_cursor_column = d.cursor_column;
  d.host_attribute = host.attribute;
  // The cursor is hidden while it jumps about more than one row of the screen.
  if (drawn && host.moved && last_row > first_row) {
    out.insert(0, "\x1b[?25l");
    out += "\x1b[?25h";
  }
  for (; d.bells > 0; --d.bells) out += '\a';
  return out;
}

void display_refresh() {
  DisplayState& d = display_state;
  int rows = 0;
  int columns = 0;
  if (host_too_small(&rows, &columns)) {
    if (!d.notice_shown || rows != d.notice_rows || columns != d.notice_columns) {
      char notice[160];
      snprintf(notice, sizeof notice,
               "\x1b[0m\x1b[H\x1b[2JThis station needs a terminal of at least 80 columns and "
               "25 rows;\r\nthis one has %d columns and %d rows. Please enlarge it.\r\n",
               columns, rows);
      send(notice);
    }
    d.notice_shown = true;
    d.notice_rows = rows;
    d.notice_columns = columns;
    d.host_valid = false;
    d.bells = 0;
    return;
  }
  d.notice_shown = false;
  std::string out = display_render();
  if (!out.empty()) send(out);
}

}  // namespace platform
