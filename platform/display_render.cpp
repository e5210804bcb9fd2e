// The diffing refresher: turns changed cells into ANSI output for the host terminal.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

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

// A character's bytes on the host terminal: its glyph in UTF-8.
struct Glyph {
  uint8_t length;
  char bytes[3];
};

constexpr Glyph utf8_of(char32_t code) {
  if (code < 0x80) return {1, {static_cast<char>(code), 0, 0}};
  if (code < 0x800)
    return {2, {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0}};
  return {3,
          {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code & 0x3F))}};
}

constexpr std::array<Glyph, 256> kGlyphs = [] {
  std::array<Glyph, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = utf8_of(kCp437[c]);
  return table;
}();

// An attribute's SGR sequence, "\x1b[97;107m" at the longest.
struct Sgr {
  uint8_t length;
  char bytes[11];
};

// CGA colour bits are blue (1), green (2), red (4); SGR counts red (1), green (2), blue (4).
constexpr int sgr_colour(int cga) { return (cga & 1) << 2 | (cga & 2) | (cga & 4) >> 2; }

constexpr std::array<Sgr, 256> kSgr = [] {
  std::array<Sgr, 256> table{};
  for (int attribute = 0; attribute < 256; ++attribute) {
    Sgr& s = table[attribute];
    auto put = [&s](char c) { s.bytes[s.length++] = c; };
    auto number = [&put](int n) {
      if (n >= 100) put(static_cast<char>('0' + n / 100));
      put(static_cast<char>('0' + n / 10 % 10));
      put(static_cast<char>('0' + n % 10));
    };
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4;
    put('\x1b');
    put('[');
    number((foreground & 8 ? 90 : 30) + sgr_colour(foreground & 7));
    put(';');
    number((background & 8 ? 100 : 40) + sgr_colour(background & 7));
    put('m');
  }
  return table;
}();

// The most a refresh can take: the clearing, a move and colours of its own for every cell,
// the final move, and the bells (at most kMaxBells of those are sounded by one refresh).
constexpr int kMaxBells = 64;
constexpr size_t kOutputCapacity =
    16 + kDisplayRows * (8 + kDisplayColumns * (sizeof(Sgr::bytes) + 3)) + 8 + kMaxBells;

// The refresher's output, put together in a buffer kept between refreshes. The writer lives
// on the stack, as do the copies of the cells being sent, so that the byte stores cannot
// alias them and the compiler keeps them in registers.
class Output {
 public:
  explicit Output(char* buffer) : buffer_(buffer), end_(buffer) {}
  void add(const char* bytes, size_t length) {
    std::memcpy(end_, bytes, length);
    end_ += length;
  }
  void add(char byte) { *end_++ = byte; }
  void add_glyph(uint8_t character) {
    std::memcpy(end_, kGlyphs[character].bytes, 3);  // the spare bytes are overwritten next
    end_ += kGlyphs[character].length;
  }
  void add_sgr(uint8_t attribute) { add(kSgr[attribute].bytes, kSgr[attribute].length); }
  void add_number(int n) {
    if (n >= 10) add(static_cast<char>('0' + n / 10));
    add(static_cast<char>('0' + n % 10));
  }
  std::string_view bytes() const { return {buffer_, static_cast<size_t>(end_ - buffer_)}; }

 private:
  char* buffer_;
  char* end_;
};

int digits(int n) { return n >= 10 ? 2 : 1; }

// Where the host terminal's cursor stands and which colours are in force while a refresh
// is put together (-1: unknown). A column of 80 is the pending wrap after the last column.
struct HostPosition {
  int row = -1;
  int column = -1;
  int attribute = -1;
};

// Brings the host cursor to (row, column) with the fewest bytes: on the same row the
// unchanged cells in between sent again (when they are in the colours in force) or a column
// move; to the start of the next row a carriage return and line feed, elsewhere on it a line
// feed and a column move; otherwise a full cursor move. The relative forms are used only
// from a known position before the pending wrap.
void go_to(Output& out, HostPosition& host, int row, int column, const uint16_t* row_cells) {
  if (row == host.row && column == host.column) return;
  const bool placed = host.row >= 0 && host.column >= 0 && host.column < kDisplayColumns;
  const int column_move = 3 + digits(column + 1);  // ESC [ c G
  if (placed && row == host.row) {
    if (column > host.column) {
      int gap = 0;
      int c = host.column;
      for (; c < column && gap <= column_move; ++c) {
        const uint16_t cell = row_cells[c];
        if (cell >> 8 != host.attribute) break;
        gap += kGlyphs[cell & 0xFF].length;
      }
      if (c == column && gap <= column_move) {
        for (c = host.column; c < column; ++c) out.add_glyph(static_cast<uint8_t>(row_cells[c]));
        host.column = column;
        return;
      }
    }
    out.add("\x1b[", 2);
    out.add_number(column + 1);
    out.add('G');
  } else if (placed && row == host.row + 1) {
    if (column == 0) {
      out.add("\r\n", 2);
    } else {
      out.add("\n\x1b[", 3);
      out.add_number(column + 1);
      out.add('G');
    }
  } else {
    out.add("\x1b[", 2);
    out.add_number(row + 1);
    out.add(';');
    out.add_number(column + 1);
    out.add('H');
  }
  host.row = row;
  host.column = column;
}

void send(std::string_view bytes) {
  display_state.bytes_written += write_fully(1, bytes.data(), bytes.size());
}

// Gives true when the host terminal is known to be smaller than the display; a terminal
// whose size cannot be asked (not a terminal) is taken as large enough. The size is asked
// again only after a window change when the console watches for them, at every refresh
// otherwise.
bool host_too_small(int* rows, int* columns) {
  DisplayState& d = display_state;
  if (d.host_size_stale || (d.host_is_terminal && !d.resizes_signalled)) {
    d.host_size_stale = 0;
    struct winsize size {};
    d.host_is_terminal = ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0;
    d.host_rows = size.ws_row;
    d.host_columns = size.ws_col;
  }
  if (!d.host_is_terminal) return false;
  *rows = d.host_rows;
  *columns = d.host_columns;
  return d.host_rows < kDisplayRows || d.host_columns < kDisplayColumns;
}

// Puts together the bytes that bring the host terminal up to the display.
std::string_view render() {
  DisplayState& d = display_state;
  static char buffer[kOutputCapacity + 3];  // room for add_glyph's spare bytes
  Output out(buffer);
  const bool repaint = !d.host_valid;
  HostPosition host;
  if (repaint) {
    out.add("\x1b[0m\x1b[H\x1b[2J", 11);
    host.row = 0;
    host.column = 0;
  } else {
    host.row = d.host_cursor_row;
    host.column = d.host_cursor_column;
    host.attribute = d.host_attribute;
  }
  for (int row = 0; row < kDisplayRows; ++row) {
    // Most refreshes change a row or two: unchanged rows are passed over as a whole.
    if (!repaint && std::memcmp(d.cells[row], d.host_cells[row], sizeof d.cells[row]) == 0) continue;
    uint16_t now[kDisplayColumns];
    uint16_t was[kDisplayColumns];
    std::memcpy(now, d.cells[row], sizeof now);
    std::memcpy(was, d.host_cells[row], sizeof was);
    for (int column = 0; column < kDisplayColumns; ++column) {
      const uint16_t cell = now[column];
      if (!repaint && was[column] == cell) continue;
      go_to(out, host, row, column, now);
      const int attribute = cell >> 8;
      if (attribute != host.attribute) out.add_sgr(static_cast<uint8_t>(attribute));
      host.attribute = attribute;
      out.add_glyph(static_cast<uint8_t>(cell));
      host.column = column + 1;
    }
    std::memcpy(d.host_cells[row], now, sizeof now);
  }
  d.host_valid = true;
  go_to(out, host, d.cursor_row, d.cursor_column, d.cells[d.cursor_row]);
  d.host_cursor_row = d.cursor_row;
  d.host_cursor_column = d.cursor_column;
  d.host_attribute = host.attribute;
  for (int bell = 0; bell < std::min(d.bells, kMaxBells); ++bell) out.add('\a');
  d.bells = 0;
  return out.bytes();
}

}  // namespace

char32_t cp437_glyph(uint8_t character) { return kCp437[character]; }

std::string display_sgr(uint8_t attribute) { return std::string(kSgr[attribute].bytes, kSgr[attribute].length); }

std::string display_render() { return std::string(render()); }

std::string display_size_notice(int need_rows, int need_columns, int rows, int columns) {
  char text[200];
  snprintf(text, sizeof text,
           "This station needs a terminal of at least %d columns and %d rows; this one has %d "
           "columns and %d rows. Please enlarge it.",
           need_columns, need_rows, columns, rows);
  const std::string_view words(text);
  const size_t width = static_cast<size_t>(std::max(columns, 1));
  std::string out;
  std::string line;
  for (size_t at = 0; at < words.size();) {
    size_t end = words.find(' ', at);
    if (end == std::string_view::npos) end = words.size();
    std::string_view word = words.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\r\n";
      line.clear();
    }
    // A word longer than the line is broken where the line ends.
    while (word.size() > width) {
      out += std::string(word.substr(0, width)) + "\r\n";
      word.remove_prefix(width);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out += line + "\r\n";
  return out;
}

void display_note_resize() { display_state.host_size_stale = 1; }

void display_resizes_signalled() { display_state.resizes_signalled = true; }

void display_refresh() {
  DisplayState& d = display_state;
  int rows = 0;
  int columns = 0;
  if (host_too_small(&rows, &columns)) {
    if (!d.notice_shown || rows != d.notice_rows || columns != d.notice_columns)
      send("\x1b[0m\x1b[H\x1b[2J" + display_size_notice(kDisplayRows, kDisplayColumns, rows, columns));
    d.notice_shown = true;
    d.notice_rows = rows;
    d.notice_columns = columns;
    d.host_valid = false;
    d.bells = 0;
    return;
  }
  d.notice_shown = false;
  const std::string_view out = render();
  if (!out.empty()) send(out);
}

}  // namespace platform
