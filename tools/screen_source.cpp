// The screen-source compiler: parses painted screens and their attribute lines, checks them,
// and writes the 36-byte items, program headers and start-index records.
#include "tools/screen_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "screen/screen_format.h"

namespace {


using Item = std::array<uint8_t, kScreenItemLength>;

// One painted marker. paint_rows fills in the tag and place; the item stays zero until a field
// line for the tag runs. Width starts as the marker's width, and a width attribute may narrow it
// before finish_screen checks it.
struct Field {
  std::string tag;
  int line = 0;        // source line of the marker
  int row = 0, col = 0, width = 0;
  bool described = false;
  Item item{};
};

// A screen as gathered from the source: parse stores the rows, paint_rows turns them into texts,
// lines and fields, and the attribute lines add rules, repeats and look-ups. finish_screen then
// checks it and copies it to the sharing programs.
struct Screen {
  int number = 0;
  int line = 0;
  int top = -1, left = 0, bottom = -1, right = 79;
  bool explicit_rect = false;
  std::vector<Item> texts_and_lines;
  std::vector<Field> fields;
  std::vector<Item> rules, repeats, lookups;
  std::vector<std::pair<int, int>> repeated_at;   // the first field's further positions
  int repeat_line = 0;
  std::vector<std::pair<int, std::string>> rows;  // row, painted text (highlight flag first)
  // Runs in step with rows, as does row_lines: entry k of each describes the same painted line.
  std::vector<bool> highlighted;
  std::vector<int> row_lines;     // source line of each painted row
};

struct Program {
  int number = 0;
  std::vector<Screen> screens;
};

// Call parse for each source, then write once. programs_ collects across the sources, while the
// current program and screen last only within one parse. Errors are gathered instead of stopping
// the work, so one run can report many, and a single one makes write refuse.
class Compiler {
 public:
  Compiler(const DictionaryLookup& dictionary, std::vector<std::string>* errors)
      : dictionary_(dictionary), errors_(errors) {}

  void parse(const ScreenSource& source);
  bool write(const char* output);

 private:
  void error(int line, const std::string& what) {
    errors_->push_back(path_ + ":" + std::to_string(line) + ": " + what);
  }
  void finish_screen();
  void paint_rows(Screen& screen);
  void field_attributes(int line, Field& field, std::istringstream& words);
  void rule(int line, Screen& screen, const std::string& tag, std::istringstream& words);
  void lookup(int line, Screen& screen, const std::string& tag, std::istringstream& words);
  void repeat(int line, Screen& screen, const std::string& tag, std::istringstream& words);
  Field* find_field(Screen& screen, const std::string& tag);
  Item base_item(const Screen& screen, int type, int row, int col) const;

  const DictionaryLookup& dictionary_;
  std::vector<std::string>* errors_;
  std::string path_;
  // The map keeps programs in ascending order for write, and its entries do not move when others
  // are added, so program_ stays valid while finish_screen creates sharing programs.
  std::map<int, Program> programs_;
  Program* program_ = nullptr;
  std::vector<int> sharing_;   // further programs that get each screen of program_
  // Points into the screens vector of program_, so the screen has to be finished before another is
  // pushed there.
  Screen* screen_ = nullptr;
};

// Cuts text longer than room and adds no terminator; after shorter text the bytes stay as they
// were, which is zero in a fresh item.
void put_text(Item& item, int offset, const std::string& text, int room) {
  std::memcpy(item.data() + offset, text.data(), std::min<size_t>(text.size(), room));
}

Item Compiler::base_item(const Screen& screen, int type, int row, int col) const {
  Item item{};
  item[kItemProgram] = static_cast<uint8_t>(program_ ? program_->number : 0);
  item[kItemScreen] = static_cast<uint8_t>(screen.number);
  item[kItemType] = static_cast<uint8_t>(type);
  item[kItemRow] = static_cast<uint8_t>(row);
  item[kItemCol] = static_cast<uint8_t>(col);
  return item;
}

bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

// Splits a painted row into field markers, horizontal lines and texts; vertical '|' lines
// are found across rows first and blanked out of the rows.
void Compiler::paint_rows(Screen& screen) {
  // Vertical lines are found on the first painting of each row; a row painted twice keeps
  // both paintings (their fields must not overlap).
  std::map<int, std::string> rows;
  for (auto& [row, text] : screen.rows) rows.emplace(row, text);
  // A bar can belong to a line only with a blank or the row's edge on both sides, so the bar in
  // a|b stays text. A missing or shorter row has no bar there, so callers may ask about the rows
  // above and below without checks.
  auto lone_bar = [&](int row, int col) {
    auto it = rows.find(row);
    if (it == rows.end() || col >= static_cast<int>(it->second.size())) return false;
    const std::string& s = it->second;
    if (s[col] != '|') return false;
    bool left_free = col == 0 || s[col - 1] == ' ';
    bool right_free = col + 1 >= static_cast<int>(s.size()) || s[col + 1] == ' ';
    return left_free && right_free;
  };
  std::vector<std::pair<int, int>> bars;
  for (auto& [row, text] : rows) {
    for (int col = 0; col < static_cast<int>(text.size()); ++col) {
      // Only the top of a run gets through: no bar above, one below. Bars at column 10 in rows 3,
      // 4 and 5 give one item from 3,10 to 5,10, and a bar with none above or below it stays text.
      if (!lone_bar(row, col) || lone_bar(row - 1, col) || !lone_bar(row + 1, col)) continue;
      int last = row;
      while (lone_bar(last + 1, col)) ++last;
      Item item = base_item(screen, ITEM_LINE, row, col);
      item[kLineLastRow] = static_cast<uint8_t>(last);
      item[kLineLastCol] = static_cast<uint8_t>(col);
      item[kLineString] = '|';
      screen.texts_and_lines.push_back(item);
      for (int r = row; r <= last; ++r) bars.emplace_back(r, col);
    }
  }
  for (size_t line = 0; line < screen.rows.size(); ++line) {
    const int row = screen.rows[line].first;
    std::string text = screen.rows[line].second;
    for (auto [r, c] : bars)
      if (r == row && c < static_cast<int>(text.size()) && text[c] == '|') text[c] = ' ';
    const bool h = screen.highlighted[line];
    size_t col = 0;
    std::string pending;
    size_t pending_col = 0;
    // Ends the current text: trailing blanks go, and the rest is cut into items of at most
    // kTextLength characters, each at its own column. A text from column 4 that is one character
    // too long gets a second item at column 4 + kTextLength.
    auto flush_text = [&]() {
      size_t end = pending.find_last_not_of(' ');
      if (end == std::string::npos) {
        pending.clear();
        return;
      }
      pending.resize(end + 1);
      for (size_t at = 0; at < pending.size(); at += kTextLength) {
        std::string piece = pending.substr(at, kTextLength);
        Item item = base_item(screen, ITEM_TEXT, row, static_cast<int>(pending_col + at));
        item[kItemAttr] = h ? 'H' : ' ';
        put_text(item, kTextStart, piece, kTextLength);
        screen.texts_and_lines.push_back(item);
      }
      pending.clear();
    };
    while (col < text.size()) {
      char c = text[col];
      // A marker is '@', a tag of lower-case letters and digits, then '_' up to the wanted width.
      // At column 10, @ab___ gives tag ab and width 6, since the '@' and the tag count too. An '@'
      // without a tag character after it is plain text.
      if (c == '@' && col + 1 < text.size() && word_char(text[col + 1]) && text[col + 1] != '_') {
        flush_text();
        size_t end = col + 1;
        while (end < text.size() && word_char(text[end]) && text[end] != '_') ++end;
        std::string tag = text.substr(col + 1, end - col - 1);
        while (end < text.size() && text[end] == '_') ++end;
        Field field;
        field.tag = tag;
        field.line = screen.row_lines[line];
        field.row = row;
        field.col = static_cast<int>(col);
        field.width = static_cast<int>(end - col);
        if (find_field(screen, tag)) error(screen.line, "field @" + tag + " painted twice");
        screen.fields.push_back(field);
        col = end;
        continue;
      }
      // Three or more '~' make a horizontal line; one or two remain text. The last column is
      // inclusive: ~~~~ at column 5 ends at 8.
      if (c == '~' && text.compare(col, 3, "~~~") == 0) {
        flush_text();
        size_t end = col;
        while (end < text.size() && text[end] == '~') ++end;
        Item item = base_item(screen, ITEM_LINE, row, static_cast<int>(col));
        item[kItemAttr] = h ? 'H' : ' ';
        item[kLineLastRow] = static_cast<uint8_t>(row);
        item[kLineLastCol] = static_cast<uint8_t>(end - 1);
        item[kLineString] = '~';
        screen.texts_and_lines.push_back(item);
        col = end;
        continue;
      }
      // Two blanks in a row end a text, while a single one stays inside it. In "Name  Date" the
      // first text is flushed at column 4, the blank at 5 is skipped because nothing is pending,
      // and the second text starts at column 6.
      if (c == ' ' && col + 1 < text.size() && text[col + 1] == ' ') {
        flush_text();
        ++col;
        continue;
      }
      if (pending.empty()) {
        if (c == ' ') {
          ++col;
          continue;
        }
        pending_col = col;
      }
      pending += c;
      ++col;
    }
    flush_text();
  }
}

// The pointer goes into the fields vector and holds until another field is pushed. paint_rows adds
// all the fields before an attribute line looks one up, so callers may keep it while they work.
Field* Compiler::find_field(Screen& screen, const std::string& tag) {
  for (Field& f : screen.fields)
    if (f.tag == tag) return &f;
  return nullptr;
}

bool one_of(const std::string& value, const char* allowed) {
  return value.size() == 1 && std::strchr(allowed, value[0]) != nullptr;
}

// The whole text has to be a number: "12x" returns 12 but clears ok, as does an empty text, so the
// caller must look at ok and not at the value alone.
int number(const std::string& text, bool* ok) {
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  *ok = !text.empty() && end && *end == '\0';
  return static_cast<int>(v);
}

// Takes the words left after the tag. Defaults go in first and the attributes overwrite them, so
// attributes may come in any order; the checks that combine several of them wait until the loop is
// done.
void Compiler::field_attributes(int line, Field& field, std::istringstream& words) {
  Item& item = field.item;
  item[kFieldWidth] = static_cast<uint8_t>(field.width);
  item[kFieldType] = 'T';
  item[kFieldRounding] = 'N';
  item[kFieldStyle] = 'l';
  item[kFieldEntry] = 'I';
  item[kFieldDisplay] = 'D';
  item[kFieldJustify] = 'L';
  bool has_source = false;
  std::string key, value;
  while (words >> key) {
    if (key == "nosign") {
      item[kFieldDecimals] |= 0x80;
      continue;
    }
    if (!(words >> value)) {
      error(line, "attribute " + key + " of @" + field.tag + " without a value");
      return;
    }
    bool ok = true;
    if (key == "var") {
      put_be16(item.data() + kFieldNumber, static_cast<uint16_t>(number(value, &ok)));
      item[kFieldSource] = 'V';
      has_source = true;
    } else if (key == "dict") {
      std::string application;
      int file = 0, part = 0, fieldno = 0;
      if (!parse_dictionary_field(value, &application, &file, &part, &fieldno)) {
        error(line, "dict of @" + field.tag + " must be [APP:]FF.P.NNN, not " + value);
        continue;
      }
      put_be16(item.data() + kFieldNumber, static_cast<uint16_t>(fieldno));
      put_text(item, kFieldApplication, application, 4);
      item[kFieldFile] = static_cast<uint8_t>(file);
      item[kFieldPart] = static_cast<uint8_t>(part);
      item[kFieldSource] = 'D';
      has_source = true;
    } else if (key == "type" && one_of(value, "CTDFILJY")) {
      // The allowed letters are part of the condition, so a wrong one falls through to the last
      // branch and is reported as a bad attribute. The other letter attributes work the same way.
      item[kFieldType] = static_cast<uint8_t>(value[0]);
    } else if (key == "width") {
      // A field narrower than its marker (a one-character field has no room for its tag)
      // takes the marker's first columns.
      int w = number(value, &ok);
      if (ok && (w < 1 || w > field.width))
        error(line, "width " + value + " of @" + field.tag + " is wider than its marker (" +
                        std::to_string(field.width) + ")");
      else if (ok)
        field.width = w;
      item[kFieldWidth] = static_cast<uint8_t>(field.width);
    } else if (key == "dec") {
      // Keeps the high bit that nosign may have set, so nosign dec 2 and dec 2 nosign both give
      // 0x82.
      item[kFieldDecimals] = static_cast<uint8_t>((item[kFieldDecimals] & 0x80) | number(value, &ok));
    } else if (key == "class") {
      item[kFieldDecimalClass] = static_cast<uint8_t>(number(value, &ok));
    } else if (key == "round" && one_of(value, "NUC")) {
      item[kFieldRounding] = static_cast<uint8_t>(value[0]);
    } else if (key == "style" && one_of(value, "HhLlP")) {
      item[kFieldStyle] = static_cast<uint8_t>(value[0]);
    } else if (key == "entry" && one_of(value, "IMV-")) {
      // Words are split at blanks, so a blank cannot be written as a value; '-' stands for it here
      // and in display and justify.
      item[kFieldEntry] = static_cast<uint8_t>(value[0] == '-' ? ' ' : value[0]);
    } else if (key == "display" && one_of(value, "DZ-")) {
      item[kFieldDisplay] = static_cast<uint8_t>(value[0] == '-' ? ' ' : value[0]);
    } else if (key == "justify" && one_of(value, "LR-")) {
      item[kFieldJustify] = static_cast<uint8_t>(value[0] == '-' ? ' ' : value[0]);
    } else {
      ok = false;
    }
    if (!ok) error(line, "bad attribute " + key + " " + value + " of @" + field.tag);
  }
  if (!has_source) error(line, "@" + field.tag + " needs var N or dict FF.P.NNN");
  // By now type and width have their final values. Width is compared only for dictionary type T: a
  // length of 20 there needs a width of exactly 20.
  if (item[kFieldSource] == 'D') {
    char type = 0;
    int length = 0;
    std::string application(reinterpret_cast<const char*>(item.data() + kFieldApplication), 4);
    int fieldno = get_be16(item.data() + kFieldNumber);
    if (!dictionary_(application, item[kFieldFile], item[kFieldPart], fieldno, &type, &length)) {
      error(line, "@" + field.tag + ": the dictionary has no field " + std::to_string(fieldno) +
                      " in file " + std::to_string(item[kFieldFile]) + " part " +
                      std::to_string(item[kFieldPart]));
    } else if (!field_type_fits(static_cast<char>(item[kFieldType]), type)) {
      error(line, "@" + field.tag + ": type " + std::string(1, static_cast<char>(item[kFieldType])) +
                      " does not fit dictionary type " + std::string(1, type));
    } else if (type == 'T' && length != field.width) {
      error(line, "@" + field.tag + ": width " + std::to_string(field.width) +
                      " does not match the dictionary's " + std::to_string(length));
    }
  }
  // Set even when the checks above failed, so finish_screen does not report the field again as
  // having no field line.
  field.described = true;
}

// Adds one rule record at the field's own row and column and flags the field. The range, limits
// and list forms are matched together with their operands, so a missing operand ends in the last
// branch as a bad rule.
void Compiler::rule(int line, Screen& screen, const std::string& tag, std::istringstream& words) {
  Field* field = find_field(screen, tag);
  if (!field) {
    error(line, "rule for @" + tag + ", which the screen does not paint");
    return;
  }
  Item item = base_item(screen, ITEM_RULE, field->row, field->col);
  std::string kind, a, b, c, d;
  words >> kind;
  bool ok = true;
  if (kind == "range" && words >> a >> b && a.size() <= 12 && b.size() <= 12) {
    put_text(item, kRuleLow, a, 12);
    put_text(item, kRuleHigh, b, 12);
    item[kRuleKind] = 'R';
  } else if (kind == "limits" && words >> a >> b >> c >> d && c == "var" && a.size() <= 12 &&
             b.size() <= 12) {
    put_text(item, kRuleLow, a, 12);
    put_text(item, kRuleHigh, b, 12);
    put_be16(item.data() + kRuleVariable, static_cast<uint16_t>(number(d, &ok)));
    item[kRuleKind] = 'F';
  } else if (kind == "list" && words >> a) {
    // A list in double quotes may hold a blank value.
    if (a.front() == '"') {
      a.erase(0, 1);
      if (size_t close = a.find('"'); close != std::string::npos) {
        a.erase(close);
      } else {
        // The first word stopped at a blank inside the quotes. For " |A|B", quotes included, that
        // word is just the opening quote; the rest is read up to the closing one with its leading
        // blank kept, giving the values blank, A and B.
        std::string rest;
        std::getline(words, rest, '"');
        a += rest;
      }
    }
    std::string list;
    int count = 0;
    std::stringstream values(a);
    std::string v;
    // Each value is stored with a bar after it: Y|N becomes Y|N| with count 2. The limit of 25
    // below counts these bars too.
    while (std::getline(values, v, '|')) {
      list += v + "|";
      ++count;
    }
    if (list.size() > 25) {
      error(line, "list of @" + tag + " longer than 25 characters");
      return;
    }
    item[kRuleListCount] = static_cast<uint8_t>(count);
    put_text(item, kRuleListValues, list, 25);
    item[kRuleKind] = 'S';
  } else if (kind == "file") {
    std::vector<std::string> rest;
    while (words >> a) rest.push_back(a);
    std::string application = "QPAY";
    if (rest.size() == 3) {
      application = rest[0];
      rest.erase(rest.begin());
    }
    // The dump tests for these same four characters; a new one has to be added there as well, or
    // the rule is printed as a range.
    static const std::map<std::string, char> kinds = {
        {"key", '1'}, {"exists", 'V'}, {"record", 'D'}, {"record-nonzero", '2'}};
    if (rest.size() != 2 || application.size() != 4 || !kinds.count(rest[1])) {
      error(line, "rule file of @" + tag + " must be: file [APP] NN key|exists|record|record-nonzero");
      return;
    }
    put_text(item, kRuleApplication, application, 4);
    item[kRuleFile] = static_cast<uint8_t>(number(rest[0], &ok));
    item[kRuleKind] = static_cast<uint8_t>(kinds.at(rest[1]));
  } else {
    ok = false;
  }
  if (!ok) {
    error(line, "bad rule for @" + tag);
    return;
  }
  field->item[kFieldHasRule] = 'Y';
  screen.rules.push_back(item);
}

// Options may come in any order; right and zeros stand alone, the rest take a value, and the loop
// stops at the first bad one. Unlike a rule, a look-up leaves no mark in the field's item.
void Compiler::lookup(int line, Screen& screen, const std::string& tag,
                      std::istringstream& words) {
  Field* field = find_field(screen, tag);
  if (!field) {
    error(line, "look-up for @" + tag + ", which the screen does not paint");
    return;
  }
  Item item = base_item(screen, ITEM_LOOKUP, field->row, field->col);
  std::string key, value;
  bool ok = true;
  while (ok && words >> key) {
    if (key == "right" || key == "zeros") {
      item[kLookupJustify] = key == "right" ? 'R' : 'Z';
      continue;
    }
    if (!(words >> value)) {
      ok = false;
      break;
    }
    if (key == "only" || key == "except") {
      ok = value.size() <= kLookupPrefixLength;
      if (ok) std::memcpy(item.data() + kLookupPrefix, value.data(), value.size());
      item[kLookupPrefixRole] = key == "only" ? 'O' : 'X';
      continue;
    }
    if (key == "key") put_be16(item.data() + kLookupKey, static_cast<uint16_t>(number(value, &ok)));
    else if (key == "desc")
      put_be16(item.data() + kLookupDescription, static_cast<uint16_t>(number(value, &ok)));
    else if (key == "file") item[kLookupDataFile] = static_cast<uint8_t>(number(value, &ok));
    else if (key == "index") item[kLookupIndexFile] = static_cast<uint8_t>(number(value, &ok));
    else if (key == "app" && value.size() == 4) put_text(item, kLookupApplication, value, 4);
    else ok = false;
  }
  // Zero means that no data file was given, so file is required, while the other options may be
  // left out.
  if (!ok || item[kLookupDataFile] == 0) {
    error(line, "bad look-up for @" + tag);
    return;
  }
  screen.lookups.push_back(item);
}

// Only the first painted field may be named, because finish_screen uses it as the anchor from
// which the shift of the other fields is measured. For a field at 5,10, down 3 gives 6,10 7,10
// 8,10; the painted place itself is not listed.
void Compiler::repeat(int line, Screen& screen, const std::string& tag,
                      std::istringstream& words) {
  Field* field = find_field(screen, tag);
  if (!field || field != &screen.fields.front()) {
    error(line, "repeat names @" + tag + ", which is not the screen's first field");
    return;
  }
  std::vector<std::pair<int, int>> pairs;
  std::string how, word;
  words >> how;
  bool ok = true;
  if (how == "down" && words >> word) {
    int n = number(word, &ok);
    for (int k = 1; ok && k <= n; ++k) pairs.emplace_back(field->row + k, field->col);
  } else if (how == "at") {
    while (words >> word) {
      int r = 0, c = 0;
      if (std::sscanf(word.c_str(), "%d,%d", &r, &c) != 2) ok = false;
      pairs.emplace_back(r, c);
    }
  } else {
    ok = false;
  }
  // The count is stored in one byte, hence the limit of 255.
  if (!ok || pairs.empty() || pairs.size() > 255) {
    error(line, "repeat of @" + tag + " must be: down N | at R,C R,C ...");
    return;
  }
  for (auto [r, c] : pairs)
    if (r < 0 || r > 23 || c < 0 || c > 79)
      error(line, "repeated position " + std::to_string(r) + "," + std::to_string(c) +
                      " lies outside the screen");
  screen.repeated_at = pairs;
  screen.repeat_line = line;
  // Positions are spread over as many records as they need, and each record carries the total
  // count, not its own number of pairs.
  for (size_t at = 0; at < pairs.size(); at += kPairsPerItem) {
    Item item = base_item(screen, ITEM_REPEAT, field->row, field->col);
    item[kRepeatCount] = static_cast<uint8_t>(pairs.size());
    for (size_t k = 0; k < kPairsPerItem && at + k < pairs.size(); ++k) {
      item[kRepeatPairs + 2 * k] = static_cast<uint8_t>(pairs[at + k].first);
      item[kRepeatPairs + 2 * k + 1] = static_cast<uint8_t>(pairs[at + k].second);
    }
    screen.repeats.push_back(item);
  }
  put_be32(field->item.data() + kFieldRepeats, 1);
}

// Runs after the screen's attribute lines, since it needs their final widths and repeats. The
// copies for sharing programs come last so that they include the rectangle worked out here.
void Compiler::finish_screen() {
  if (!screen_) return;
  Screen& s = *screen_;
  for (int p : sharing_) {
    Program& other = programs_[p];
    other.number = p;
    for (const Screen& o : other.screens)
      if (o.number == s.number) error(s.line, "screen " + std::to_string(s.number) + " of program " + std::to_string(p) + " defined twice");
  }
  if (!s.explicit_rect) {
    // These start values lie outside the rows, so min and max settle on the painted ones: rows 4
    // and 9 give 4..9. Without painted rows bottom is still -1, and the screen becomes row 0
    // alone.
    s.top = 24, s.bottom = -1;
    for (auto& [row, text] : s.rows) {
      s.top = std::min(s.top, row);
      s.bottom = std::max(s.bottom, row);
    }
    if (s.bottom < 0) s.top = s.bottom = 0;
  }
  for (Field& f : s.fields) {
    if (!f.described) error(f.line, "@" + f.tag + " is painted but has no field line");
    if (f.row < s.top || f.row > s.bottom || f.col < s.left || f.col + f.width - 1 > s.right ||
        f.col + f.width > 80)
      error(f.line, "@" + f.tag + " lies outside its screen");
    // Comparing addresses within the vector takes each pair once. Two fields on a row overlap if
    // each starts before the other ends: one at column 10 with width 5 takes 10 to 14, so a field
    // at 14 overlaps it and one at 15 does not.
    for (Field& g : s.fields)
      if (&g < &f && g.row == f.row && g.col < f.col + f.width && f.col < g.col + g.width)
        error(f.line, "@" + f.tag + " overlaps @" + g.tag);
  }
  // Every field moves with the first one in each repeated occurrence; the first that would
  // leave the screen is reported.
  bool reported = false;
  for (auto [r, c] : s.repeated_at) {
    const Field& anchor = s.fields.front();
    for (const Field& f : s.fields) {
      // With the anchor at 5,10 and an occurrence at 7,12, a field at 5,20 moves to 7,22.
      const int row = f.row + r - anchor.row, col = f.col + c - anchor.col;
      if (reported || (row >= 0 && row <= 23 && col >= 0 && col + f.width <= 80)) continue;
      error(s.repeat_line, "@" + f.tag + " repeated at " + std::to_string(r) + "," +
                               std::to_string(c) + " lies outside the screen");
      reported = true;
    }
  }
  for (int p : sharing_) programs_[p].screens.push_back(s);
  screen_ = nullptr;
}

// Rows are stored and attribute lines deferred until the screen ends, because a field line can be
// matched only after its marker has been split out of the rows. An attribute line may therefore
// come before the row that paints its field. A screen ends at the next screen or program line or
// at the end of the source.
void Compiler::parse(const ScreenSource& source) {
  path_ = source.path;
  std::istringstream in(source.text);
  std::string text;
  int line = 0;
  std::vector<std::pair<int, std::string>> deferred;  // attribute lines of the screen
  auto run_deferred = [&]() {
    if (!screen_) return;
    paint_rows(*screen_);
    for (auto& [at, statement] : deferred) {
      std::istringstream words(statement);
      std::string verb, tag;
      words >> verb >> tag;
      if (!tag.empty() && tag[0] == '@') tag.erase(0, 1);
      if (verb == "field") {
        Field* field = find_field(*screen_, tag);
        if (!field) error(at, "field line for @" + tag + ", which the screen does not paint");
        else {
          field->line = at;
          // Replaces the whole item, rule and repeat marks included, so a tag's field line has to
          // come before its rule and repeat lines.
          field->item = base_item(*screen_, ITEM_FIELD, field->row, field->col);
          field_attributes(at, *field, words);
        }
      } else if (verb == "rule") {
        rule(at, *screen_, tag, words);
      } else if (verb == "lookup") {
        lookup(at, *screen_, tag, words);
      } else if (verb == "repeat") {
        repeat(at, *screen_, tag, words);
      } else {
        error(at, "unknown statement " + verb);
      }
    }
    deferred.clear();
    finish_screen();
  };
  while (std::getline(in, text)) {
    ++line;
    // Rows are recognised before the line is split into words, so painted blanks survive. 05!Total
    // is row 5, highlighted, with T in column 0; ':' in place of '!' gives a plain row.
    if (text.size() >= 3 && std::isdigit(static_cast<unsigned char>(text[0])) &&
        std::isdigit(static_cast<unsigned char>(text[1])) && (text[2] == ':' || text[2] == '!')) {
      if (!screen_) {
        error(line, "painted row outside a screen");
        continue;
      }
      int row = (text[0] - '0') * 10 + (text[1] - '0');
      std::string painted = text.substr(3);
      if (row > 23) error(line, "row " + std::to_string(row) + " is not a screen row (0..23)");
      if (painted.size() > 80) error(line, "painted row longer than 80 columns");
      screen_->rows.emplace_back(row, painted.substr(0, 80));
      screen_->highlighted.push_back(text[2] == '!');
      screen_->row_lines.push_back(line);
      continue;
    }
    std::istringstream words(text);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    if (verb == "program") {
      // The open screen is closed first, while program_ and sharing_ still belong to it.
      run_deferred();
      program_ = nullptr;
      sharing_.clear();
      std::string n;
      while (words >> n) {
        bool ok = false;
        const int p = number(n, &ok);
        if (!ok || p < 0 || p > 99) {
          error(line, "program number must be 0..99");
          continue;
        }
        // The first number owns the screens that follow and the rest get copies: after program 3 7
        // 9, a screen goes into 3 and is copied to 7 and 9. A program met earlier is continued,
        // not replaced.
        if (program_ == nullptr) {
          program_ = &programs_[p];
          program_->number = p;
        } else {
          sharing_.push_back(p);
        }
      }
      if (program_ == nullptr) error(line, "program needs its number");
    } else if (verb == "screen") {
      // Has to come before the push below, which can move the vector and leave screen_ dangling.
      run_deferred();
      if (!program_) {
        error(line, "screen before any program line");
        continue;
      }
      Screen s;
      s.line = line;
      bool ok = false;
      std::string n, at;
      words >> n;
      s.number = number(n, &ok);
      if (!ok || s.number < 1 || s.number > 254) error(line, "screen number must be 1..254");
      if (words >> at) {
        if (at != "at" || !(words >> s.top >> s.left >> s.bottom >> s.right) || s.top < 0 ||
            s.bottom > 23 || s.top > s.bottom || s.left < 0 || s.right > 79 || s.left > s.right)
          error(line, "screen rectangle must be: at TOP LEFT BOTTOM RIGHT within 0..23, 0..79");
        s.explicit_rect = true;
      }
      for (const Screen& other : program_->screens)
        if (other.number == s.number) error(line, "screen " + n + " defined twice");
      program_->screens.push_back(s);
      screen_ = &program_->screens.back();
    } else if (verb == "field" || verb == "rule" || verb == "lookup" || verb == "repeat") {
      if (!screen_) error(line, verb + " outside a screen");
      else deferred.emplace_back(line, text);
    } else {
      error(line, "unknown statement " + verb);
    }
  }
  // The last screen has no line after it to close it. Clearing the program then makes each source
  // name its own.
  run_deferred();
  program_ = nullptr;
  sharing_.clear();
}

// Builds all records in memory, where a record's index is also its number in the file, then writes
// them: the header, each program's header with its screens, and the start index last. With an
// error already recorded it returns before the output is created.
bool Compiler::write(const char* output) {
  if (!errors_->empty()) return false;
  std::vector<Item> records(1);  // record 0: the header
  std::map<int, int32_t> starts;
  for (auto& [p, program] : programs_) {
    std::sort(program.screens.begin(), program.screens.end(),
              [](const Screen& a, const Screen& b) { return a.number < b.number; });
    // Kept as an index because the pushes below can move the vector; the empty header is filled in
    // once the counts are known.
    const size_t header_at = records.size();
    starts[p] = static_cast<int32_t>(header_at);
    records.push_back(Item{});
    int variables = 0;
    const size_t first = records.size();
    for (Screen& s : program.screens) {
      Item head{};
      head[kItemProgram] = static_cast<uint8_t>(p);
      head[kItemScreen] = static_cast<uint8_t>(s.number);
      head[kItemType] = ITEM_SCREEN;
      head[kItemRow] = static_cast<uint8_t>(s.top);
      head[kItemCol] = static_cast<uint8_t>(s.left);
      head[kScreenLastRow] = static_cast<uint8_t>(s.bottom);
      head[kScreenLastCol] = static_cast<uint8_t>(s.right);
      records.push_back(head);
      for (auto& item : s.texts_and_lines) records.push_back(item);
      for (auto& field : s.fields) {
        records.push_back(field.item);
        if (field.item[kFieldSource] == 'V') ++variables;
      }
      for (auto& item : s.rules) records.push_back(item);
      for (auto& item : s.repeats) records.push_back(item);
      for (auto& item : s.lookups) records.push_back(item);
    }
    // A screen shared by several programs was drawn under the first of them.
    for (size_t r = first; r < records.size(); ++r) records[r][kItemProgram] = static_cast<uint8_t>(p);
    Item& head = records[header_at];
    head[kItemProgram] = static_cast<uint8_t>(p);
    head[kItemType] = ITEM_SCREEN;
    // The header counts itself: a program with one screen of one text and one field has 4 records.
    put_be16(head.data() + kProgramRecords, static_cast<uint16_t>(records.size() - header_at));
    put_be16(head.data() + kProgramVariables, static_cast<uint16_t>(variables));
  }
  // Taken before the index records are added, so the last-used number in the header leaves them
  // out; the first of them is record n + 1.
  const int32_t n = static_cast<int32_t>(records.size() - 1);
  // One index record serves kStartsPerRecord program numbers, counted from 0 up to the highest
  // used. With 9 per record, say, program 20 needs 20 / 9 + 1 = 3 records and sits in the third at
  // slot 2.
  const int groups = starts.empty() ? 0 : starts.rbegin()->first / kStartsPerRecord + 1;
  for (int g = 0; g < groups; ++g) {
    Item index{};
    // A record with no program in its range stays all 0xFF. The first program found switches it to
    // zeros, so beside it an absent program reads as 0, which cannot be a start because record 0
    // is the header.
    index.fill(0xFF);
    bool any = false;
    for (int k = 0; k < kStartsPerRecord; ++k) {
      auto it = starts.find(kStartsPerRecord * g + k);
      if (it == starts.end()) continue;
      if (!any) index.fill(0);
      any = true;
      put_be32(index.data() + kStartLength * k, it->second);
    }
    records.push_back(index);
  }
  RecordHeader header{1, n, n, n};
  encode_record_header(header, records[0].data());

  char name[256];
  std::snprintf(name, sizeof name, "%s", output);
  int16_t handle = -1;
  if (fs_create(name, 1, &handle) != 0) {
    errors_->push_back(std::string(output) + ": cannot be created");
    return false;
  }
  bool ok = true;
  for (size_t r = 0; r < records.size() && ok; ++r)
    ok = fs_write(records[r].data(), static_cast<int32_t>(r), kScreenItemLength, handle) == 0;
  fs_close(handle);
  if (!ok) errors_->push_back(std::string(output) + ": write failed");
  return ok;
}

}  // namespace

// The errors vector must be empty on entry, because write refuses on any entry in it. All sources
// go through one compiler, so a program may be spread over several of them.
bool compile_screen_sources(const std::vector<ScreenSource>& sources,
                            const DictionaryLookup& dictionary, const char* output,
                            std::vector<std::string>* errors) {
  Compiler compiler(dictionary, errors);
  for (const ScreenSource& source : sources) compiler.parse(source);
  return compiler.write(output);
}

bool field_type_fits(char screen_type, char dictionary_type) {
  switch (screen_type) {
    case 'T': case 'C': return dictionary_type == 'T';
    case 'D': case 'F': return dictionary_type == 'D' || dictionary_type == 'F';
    case 'I': return dictionary_type == 'I';
    case 'L': case 'J': return dictionary_type == 'L' || dictionary_type == 'J';
    case 'Y': return dictionary_type == 'Y';
    default: return false;
  }
}

// Accepts 12.1.005 as well as ABCD:12.1.005. The trailing %c catches leftovers: for 12.1.5x sscanf
// converts 4 items, not 3, and the text is refused. The outputs may have been changed even when
// the result is false.
bool parse_dictionary_field(const std::string& text, std::string* application, int* file,
                            int* part, int* field) {
  std::string value = text;
  *application = "QPAY";
  const size_t colon = value.find(':');
  if (colon != std::string::npos) {
    *application = value.substr(0, colon);
    value = value.substr(colon + 1);
  }
  char extra = 0;
  return application->size() == 4 &&
         std::sscanf(value.c_str(), "%d.%d.%d%c", file, part, field, &extra) == 3;
}
