// Showing a print layout file back in the notation of its sources: each band's lines
// painted where the items read back as they are, the others as placed statements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "report/print_layout.h"
#include "screen/screen_format.h"
#include "tools/layout_source.h"
#include "tools/source_text.h"

namespace {

// A view into the string, not a copy: it holds only as long as the record lives unchanged.
const uint8_t* bytes(const std::string& record) { return reinterpret_cast<const uint8_t*>(record.data()); }


bool format_header(const uint8_t* r) { return r[PL_BAND] == 0 && r[PL_LINE] == 0 && r[PL_TYPE] == PL_HEADER; }

// The text ends at the first zero byte or after `room` bytes, since a text that fills its place
// has no zero behind it.
std::string text_of(const uint8_t* r, int at, int room) {
  return std::string(reinterpret_cast<const char*>(r + at), strnlen(reinterpret_cast<const char*>(r + at), room));
}

// 0 to 25 give a to z, then 26 gives "f26"; the digits keep it apart from the plain "f" of 5.
std::string tag_for(int k) { return k < 26 ? std::string(1, static_cast<char>('a' + k)) : "f" + std::to_string(k); }

// Writes only what differs from the value the notation assumes. `marker_length` is the length of
// the painted marker, which already tells the width; -1 matches no width, so an unpainted field
// has its width written out.
std::string field_attributes(const uint8_t* r, int marker_length) {
  std::string out;
  const int number = get_be16(r + kFieldNumber);
  if (r[kFieldSource] == 'V') {
    out += " var " + std::to_string(number);
  } else {
    char d[40];
    std::snprintf(d, sizeof d, " dict %.4s:%02d.%d.%d", reinterpret_cast<const char*>(r + kFieldApplication),
                  r[kFieldFile], r[kFieldPart], number);
    out += d;
  }
  if (r[kFieldType] != 'T') out += std::string(" type ") + static_cast<char>(r[kFieldType]);
  if (r[kFieldWidth] != marker_length) out += " width " + std::to_string(r[kFieldWidth]);
  // One byte holds two things: the low seven bits are the number of decimals, the high bit means
  // no sign. 0x82 gives " dec 2 nosign".
  if ((r[kFieldDecimals] & 0x7F) != 0) out += " dec " + std::to_string(r[kFieldDecimals] & 0x7F);
  if (r[PL_DECIMAL_CLASS] != 0) out += " class " + std::to_string(r[PL_DECIMAL_CLASS]);
  if (r[kFieldDecimals] & 0x80) out += " nosign";
  if (r[kFieldRounding] != 'N') out += std::string(" round ") + static_cast<char>(r[kFieldRounding]);
  if (r[kFieldStyle] != 'D') out += std::string(" edit ") + static_cast<char>(r[kFieldStyle]);
  // The byte is signed. -4, -5 and -6 are the three negative forms; -7 is negation alone, and -8
  // to -10 are negation with a form. So -8 writes " negate", becomes -4 and adds " negative cr".
  int mode = static_cast<int8_t>(r[PL_PRINT_MODE]);
  if (mode <= -7) {
    out += " negate";
    mode = mode == -7 ? 0 : mode + 4;
  }
  static const char* const forms[] = {"cr", "parens", "drop"};
  if (mode <= -4 && mode >= -6) out += std::string(" negative ") + forms[-4 - mode];
  return out;
}

// The painted line together with the pieces put on it, kept so that reading the canvas back can be
// compared with what was meant.
struct Line {
  std::string canvas;
  std::vector<PaintedPiece> expected;
};

// Paints the piece into the line when its cells are free; gives false when it cannot be.
bool try_paint(Line& line, int width, const PaintedPiece& piece, const std::string& shown) {
  // Columns count from 1, cells from 0: a piece of three characters at column 5 takes cells 4 to 6
  // and needs a width of at least 7.
  const int first = piece.col - 1;
  const int last = first + static_cast<int>(shown.size()) - 1;
  if (piece.col < 1 || last >= width) return false;
  if (static_cast<int>(line.canvas.size()) <= last) line.canvas.resize(static_cast<size_t>(last) + 1, ' ');
  // A blank cell counts as free, even one inside a text painted before. Such an overlap shows up
  // only when band_text reads the line back.
  for (int c = first; c <= last; ++c)
    if (line.canvas[static_cast<size_t>(c)] != ' ') return false;
  line.canvas.replace(static_cast<size_t>(first), shown.size(), shown);
  line.expected.push_back(piece);
  return true;
}

// Compares place by place, so both lists must be in column order.
bool same(const std::vector<PaintedPiece>& a, const std::vector<PaintedPiece>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].col != b[i].col || a[i].length != b[i].length ||
        a[i].text != b[i].text || a[i].fill != b[i].fill)
      return false;
  return true;
}

// Sorts the band's records into header, repetitions, items and unknown ones, then writes line by
// line. `band` must hold at least one record. What does not fit the notation is kept as a comment
// in hex, so that nothing in the file goes unshown.
std::string band_text(const std::vector<const std::string*>& band, int width) {
  std::string head, painted, statements, comments;
  int lines = 0;
  std::vector<const uint8_t*> items;
  for (const std::string* record : band) {
    const uint8_t* r = bytes(*record);
    if (r[PL_LINE] == 0 && r[PL_TYPE] == PL_HEADER) {
      lines = r[PL_BAND_LINES];
      head = "band " + std::to_string(r[PL_BAND]);
      if (r[PL_KIND] != kBandRepeating) head += " normal";
    } else if (r[PL_LINE] == 0 && r[PL_TYPE] == PL_REPETITION) {
      head += " repeat";
      // The second bound keeps a large count byte from reading past the offsets.
      for (int k = 0; k < r[PL_REPEATS] && k < kMaxRepetitions; ++k) head += " " + std::to_string(r[PL_OFFSETS + k]);
    } else if (r[PL_LINE] >= 1 && r[PL_TYPE] >= PL_ITEM_TEXT && r[PL_TYPE] <= PL_ITEM_FIELD) {
      items.push_back(r);
      // An item below the last line the header counts still has its line shown.
      if (r[PL_LINE] > lines) lines = r[PL_LINE];
    } else {
      comments += "# record not of this notation: " + hex_bytes(*record) + "\n";
    }
  }
  if (head.empty()) head = "band " + std::to_string(bytes(*band.front())[PL_BAND]) + " normal   # no band header";
  // Counted through the whole band, not per line, so that no two fields of a band share a name.
  int tags = 0;
  for (int number = 1; number <= lines; ++number) {
    std::vector<const uint8_t*> on_line;
    for (const uint8_t* r : items)
      if (r[PL_LINE] == number) on_line.push_back(r);
    // First everything painted; where the line would read back otherwise, only the fields;
    // failing that nothing.
    for (int attempt = 0; attempt < 3; ++attempt) {
      Line line;
      std::string placed;
      // A failed attempt goes back to this count, so that the next one gives the fields of the
      // line the same names.
      const int first_tag = tags;
      int tag = tags;
      for (const uint8_t* r : on_line) {
        const int col = r[PL_COLUMN];
        bool done = false;
        if (r[PL_TYPE] == PL_ITEM_TEXT) {
          const std::string text = text_of(r, PL_TEXT, kMaxTextPrinted);
          const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c < 127; });
          // Texts are painted only in the first attempt, and only if they are plain printable
          // characters. Otherwise they become a statement with their position and quoted bytes.
          done = attempt == 0 && printable && !text.empty() &&
                 try_paint(line, width, {PaintedPiece::TEXT, col, static_cast<int>(text.size()), text}, text);
          if (!done) placed += "text at " + std::to_string(number) + "," + std::to_string(col) + " " + quote_bytes(text) + "\n";
        } else if (r[PL_TYPE] == PL_ITEM_RULE) {
          // Both ends count: column 5 to 14 is a length of 10. The test for a zero fill is needed
          // because strchr also finds the string's closing zero.
          const int length = r[PL_RULE_LAST] - col + 1;
          const char fill = static_cast<char>(r[PL_RULE_FILL]);
          done = attempt == 0 && length >= 3 && fill != '\0' && std::strchr("-=*_~.", fill) != nullptr &&
                 try_paint(line, width, {PaintedPiece::RULE, col, length, std::string(), fill},
                           std::string(static_cast<size_t>(length), fill));
          if (!done)
            placed += "rule at " + std::to_string(number) + "," + std::to_string(col) + " to " +
                      std::to_string(r[PL_RULE_LAST]) + " " + quote_bytes(std::string(1, fill)) + "\n";
        } else {
          const std::string name = tag_for(tag++);
          // The marker needs room for '@' and the name: width 6 with the name c gives "@c____". A
          // field of width 1 is painted as the two cells "@c", and the differing width is then
          // written in its statement.
          const int marker = std::max<int>(r[kFieldWidth], 1 + static_cast<int>(name.size()));
          std::string shown = "@" + name + std::string(static_cast<size_t>(marker) - 1 - name.size(), '_');
          done = attempt < 2 && try_paint(line, width, {PaintedPiece::FIELD, col, marker, name}, shown);
          // A field has a statement even when painted, since the marker shows only its place and
          // length. The position is added only when it was not painted.
          placed += "field " + name + (done ? "" : " at " + std::to_string(number) + "," + std::to_string(col)) +
                    field_attributes(r, done ? marker : -1) + "\n";
        }
      }
      std::string canvas = line.canvas;
      while (!canvas.empty() && canvas.back() == ' ') canvas.pop_back();
      // The items come in the order of their records, while the line is read back from left to
      // right.
      std::sort(line.expected.begin(), line.expected.end(),
                [](const PaintedPiece& a, const PaintedPiece& b) { return a.col < b.col; });
      // The line is split by the same function that the notation is read with, and must give back
      // exactly the pieces painted. The third attempt paints nothing and is taken without this
      // test, so the loop ends with each line written.
      if (attempt < 2 && !same(split_painted_line(canvas), line.expected)) {
        tags = first_tag;
        continue;
      }
      tags = tag;
      char label[16];
      std::snprintf(label, sizeof label, "%02d:", number);
      painted += label + canvas + "\n";
      statements += placed;
      break;
    }
  }
  return head + "\n" + painted + statements + comments;
}

}  // namespace

// Walks the records once: each format header opens a format, the records that belong to it are
// gathered, and its bands are written one after another.
std::string layout_source_text(const std::vector<std::string>& records) {
  std::string out;
  int program = -1;
  size_t i = 0;
  while (i < records.size()) {
    const uint8_t* r = bytes(records[i]);
    // The length is tested first, because format_header and the code below read fixed places in
    // the record.
    if (records[i].size() < static_cast<size_t>(kLayoutRecordLength) || !format_header(r)) {
      out += "# record " + std::to_string(i + 1) + " outside a format: " + hex_bytes(records[i]) + "\n";
      ++i;
      continue;
    }
    // The start value -1 matches no byte, so the first format writes its program line; later ones
    // do so only when the program changes.
    if (r[PL_PROGRAM] != program) {
      program = r[PL_PROGRAM];
      out += (out.empty() ? "" : "\n") + std::string("program ") + std::to_string(program) + "\n";
    }
    const int width = r[PL_WIDTH];
    out += "\nformat " + std::to_string(r[PL_FORMAT]) + " " + quote_bytes(text_of(r, PL_TITLE, kMaxTitleLength)) +
           " width " + std::to_string(width) + " length " + std::to_string(r[PL_PAGE_LENGTH]) + " foot " +
           std::to_string(r[PL_FOOT_LINES]) + "\n";
    // The format ends before the next format header, another program or format number, or a record
    // that is too short. The outer loop then takes that record up, as a new format or as a
    // comment.
    size_t end = i + 1;
    while (end < records.size() && records[end].size() >= static_cast<size_t>(kLayoutRecordLength) &&
           bytes(records[end])[PL_PROGRAM] == r[PL_PROGRAM] && bytes(records[end])[PL_FORMAT] == r[PL_FORMAT] &&
           !format_header(bytes(records[end])))
      ++end;
    for (size_t b = i + 1; b < end;) {
      std::vector<const std::string*> band;
      // Only neighbouring records with the same band number are joined. A number that comes again
      // after another band starts a band of its own.
      const uint8_t number = bytes(records[b])[PL_BAND];
      while (b < end && bytes(records[b])[PL_BAND] == number) band.push_back(&records[b++]);
      out += "\n" + band_text(band, width);
    }
    i = end;
  }
  return out;
}
