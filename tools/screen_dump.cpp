// Drawing a screen-format file back as text: each screen's picture (texts, lines, fields as
// runs of '_' in their widths) and then its items one per line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "screen/screen_format.h"
#include "tools/screen_source.h"

namespace {

// Returns a pointer into the record, not a terminated string: text can fill its whole place, so
// callers bound the length in the format, as in %.25s.
const char* text_at(const uint8_t* r, int at) { return reinterpret_cast<const char*>(r + at); }

// The type byte decides which offsets are read; a type without a case prints just its number and
// position. snprintf cuts a line at 159 characters.
std::string item_line(const uint8_t* r) {
  char line[160];
  const int row = r[kItemRow], col = r[kItemCol];
  switch (r[kItemType]) {
    case ITEM_SCREEN:
      std::snprintf(line, sizeof line, "  screen  rows %d..%d columns %d..%d", row,
                    r[kScreenLastRow], col, r[kScreenLastCol]);
      break;
    case ITEM_TEXT:
      std::snprintf(line, sizeof line, "  text    %02d,%02d %c \"%.25s\"", row, col,
                    r[kItemAttr] == 'H' || r[kItemAttr] == 'h' ? 'H' : ' ', text_at(r, kTextStart));
      break;
    case ITEM_LINE:
      std::snprintf(line, sizeof line, "  line    %02d,%02d to %02d,%02d step %d \"%.20s\"", row,
                    col, r[kLineLastRow], r[kLineLastCol], static_cast<int8_t>(r[kLineStep]),
                    text_at(r, kLineString));
      break;
    case ITEM_FIELD: {
      // One byte holds two things: the low seven bits are the decimal count and the high bit is
      // the nosign flag, so 0x82 prints as dec 2 nosign.
      const uint8_t decimals = r[kFieldDecimals];
      const char* no_sign = decimals & 0x80 ? " nosign" : "";
      const char* rule = r[kFieldHasRule] == 'Y' ? " rule" : "";
      if (r[kFieldSource] == 'D')
        std::snprintf(line, sizeof line,
                      "  field   %02d,%02d dict %.4s:%02d.%d.%d type %c width %d dec %d%s class %d "
                      "round %c style %c entry %c display %c justify %c%s",
                      row, col, text_at(r, kFieldApplication), r[kFieldFile], r[kFieldPart],
                      get_be16(r + kFieldNumber), r[kFieldType], r[kFieldWidth], decimals & 0x7F,
                      no_sign, r[kFieldDecimalClass], r[kFieldRounding], r[kFieldStyle],
                      r[kFieldEntry], r[kFieldDisplay], r[kFieldJustify], rule);
      else
        std::snprintf(line, sizeof line,
                      "  field   %02d,%02d var %d type %c width %d dec %d%s class %d round %c "
                      "style %c entry %c display %c justify %c%s",
                      row, col, get_be16(r + kFieldNumber), r[kFieldType], r[kFieldWidth],
                      decimals & 0x7F, no_sign, r[kFieldDecimalClass], r[kFieldRounding],
                      r[kFieldStyle], r[kFieldEntry], r[kFieldDisplay], r[kFieldJustify], rule);
      break;
    }
    case ITEM_RULE:
      if (r[kRuleKind] == 'S')
        std::snprintf(line, sizeof line, "  rule    %02d,%02d list %d \"%.25s\"", row, col,
                      r[kRuleListCount], text_at(r, kRuleListValues));
      else if (std::strchr("12DV", r[kRuleKind]))
        std::snprintf(line, sizeof line, "  rule    %02d,%02d file %.4s %02d kind %c", row, col,
                      text_at(r, kRuleApplication), r[kRuleFile], r[kRuleKind]);
      else
        std::snprintf(line, sizeof line, "  rule    %02d,%02d range \"%.12s\" \"%.12s\" kind %c var %d",
                      row, col, text_at(r, kRuleLow), text_at(r, kRuleHigh), r[kRuleKind],
                      get_be16(r + kRuleVariable));
      break;
    case ITEM_REPEAT: {
      std::string pairs;
      // The first 0,0 pair ends the list, as the compiler leaves the unused tail of a repeat
      // record zero. The printed count is the total for the whole repeat, so it can exceed the
      // pairs on this line.
      for (int k = 0; k < kPairsPerItem; ++k) {
        const uint8_t* pair = r + kRepeatPairs + 2 * k;
        if (pair[0] == 0 && pair[1] == 0) break;
        pairs += " " + std::to_string(pair[0]) + "," + std::to_string(pair[1]);
      }
      std::snprintf(line, sizeof line, "  repeat  %02d,%02d count %d at%s", row, col,
                    r[kRepeatCount], pairs.c_str());
      break;
    }
    case ITEM_LOOKUP:
      std::snprintf(line, sizeof line, "  lookup  %02d,%02d key %d desc %d app %.4s file %02d index %02d%s%s%.8s",
                    row, col, get_be16(r + kLookupKey), get_be16(r + kLookupDescription),
                    text_at(r, kLookupApplication), r[kLookupDataFile], r[kLookupIndexFile],
                    r[kLookupJustify] == 'R' ? " right" : r[kLookupJustify] == 'Z' ? " zeros" : "",
                    r[kLookupPrefixRole] == 'O' ? " only " : r[kLookupPrefixRole] == 'X' ? " except " : "",
                    r[kLookupPrefixRole] != 0 ? reinterpret_cast<const char*>(r + kLookupPrefix) : "");
      break;
    default:
      std::snprintf(line, sizeof line, "  type %d at %02d,%02d", r[kItemType], row, col);
  }
  return line;
}

// Paints in record order, so a later item overwrites an earlier one where they meet. Types other
// than text, line and field leave the canvas alone. The canvas must already have 24 rows of 80
// characters, since put checks against these numbers and not against the strings' sizes.
void draw(std::vector<std::string>& canvas, const uint8_t* r) {
  auto put = [&](int row, int col, char c) {
    if (row >= 0 && row < 24 && col >= 0 && col < 80) canvas[row][col] = c;
  };
  const int row = r[kItemRow], col = r[kItemCol];
  if (r[kItemType] == ITEM_TEXT) {
    for (int k = 0; k < kTextLength && r[kTextStart + k]; ++k)
      put(row, col + k, static_cast<char>(r[kTextStart + k]));
  } else if (r[kItemType] == ITEM_LINE) {
    // The last row tells the direction: a line from 3,10 to 3,20 is drawn across with '~', one
    // from 3,10 to 6,10 down with '|'. The stored line string and step play no part here.
    if (r[kLineLastRow] <= row) {
      for (int c = col; c <= r[kLineLastCol]; ++c) put(row, c, '~');
    } else {
      for (int at = row; at <= r[kLineLastRow]; ++at) put(at, col, '|');
    }
  } else if (r[kItemType] == ITEM_FIELD) {
    // The '@' counts as part of the width, so a field of width 5 is drawn as @____.
    for (int k = 0; k < r[kFieldWidth]; ++k) put(row, col + k, k == 0 ? '@' : '_');
  }
}

}  // namespace

// Appends to out without clearing it. When a record cannot be read the result is false, but the
// lines appended before it stay there.
bool draw_screen_formats(const char* path, std::string* out, std::string* error) {
  char name[256];
  std::snprintf(name, sizeof name, "%s", path);
  int16_t handle = -1;
  if (fs_open(name, 0, &handle) != 0) {
    *error = std::string(path) + ": cannot be opened";
    return false;
  }
  uint8_t header[kScreenItemLength];
  if (fs_read(header, 0, kScreenItemLength, handle) != 0) {
    fs_close(handle);
    *error = std::string(path) + ": no header record";
    return false;
  }
  // This bounds the loop below, which starts at 1 because record 0 is the header. The compiler
  // takes the number before it adds its start-index records, so those are not read as items.
  const int32_t n = get_be32(header + HDR_LAST_USED);
  char line[80];
  std::snprintf(line, sizeof line, "screen-format file: %d items\n", n);
  *out += line;
  std::vector<std::string> canvas;
  std::vector<std::string> items;
  // A byte from a record cannot equal -1, so the first record always opens a new group.
  int program = -1, screen = -1;
  // Writes out the screen gathered so far. Values below 1 cover both the state before the first
  // record and a program header, neither of which has a picture.
  auto flush = [&]() {
    if (screen < 1) return;
    std::snprintf(line, sizeof line, "program %d screen %d\n", program, screen);
    *out += line;
    for (int row = 0; row < 24; ++row) {
      std::string text = canvas[row];
      size_t end = text.find_last_not_of(' ');
      if (end == std::string::npos) continue;
      std::snprintf(line, sizeof line, "%02d:", row);
      *out += line + text.substr(0, end + 1) + "\n";
    }
    for (const std::string& i : items) *out += i + "\n";
  };
  for (int32_t rec = 1; rec <= n; ++rec) {
    uint8_t r[kScreenItemLength];
    if (fs_read(r, rec, kScreenItemLength, handle) != 0) {
      *error = std::string(path) + ": record " + std::to_string(rec) + " cannot be read";
      fs_close(handle);
      return false;
    }
    // The records of a screen must lie together, because a change of program or screen number is
    // the only sign that one has ended. The flush comes before the new numbers are stored, since
    // it prints the old ones.
    if (r[kItemProgram] != program || r[kItemScreen] != screen) {
      flush();
      program = r[kItemProgram];
      screen = r[kItemScreen];
      canvas.assign(24, std::string(80, ' '));
      items.clear();
      // Screen number 0 marks a program header, which holds counts and so is neither drawn nor
      // listed.
      if (screen == 0) {
        std::snprintf(line, sizeof line, "program %d: %d records, %d program variables\n",
                      r[kItemProgram], get_be16(r + kProgramRecords), get_be16(r + kProgramVariables));
        *out += line;
        continue;
      }
    }
    draw(canvas, r);
    items.push_back(item_line(r));
  }
  // No record follows the last screen to trigger its output.
  flush();
  fs_close(handle);
  return true;
}
