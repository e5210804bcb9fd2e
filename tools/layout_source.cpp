// The print-layout compiler: parses the bands drawn as they print and their field lines,
// checks them against the line width, each other and the dictionary, and writes the
// records of the formats in key order.
#include "tools/layout_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <tuple>

#include "records/byte_order.h"
#include "report/print_layout.h"
#include "screen/screen_format.h"
#include "tools/source_text.h"

namespace {

using Item = std::array<uint8_t, kLayoutRecordLength>;

// A painted line gives its number as two digits before the colon, so 99 is the most it can say;
// placed texts, rules and fields are held to the same limit.
constexpr int kMaxBandLine = 99;
constexpr const char* kRuleCharacters = "-=*_~.";
constexpr int kMinRule = 3;

// One field of a band, painted or placed. paint() or finish_band() gives it a position and a
// width, and field_attributes() then builds its record. Until that has run, item is all zeros and
// described is false.
struct Field {
  std::string tag;
  int source_line = 0;
  int line = 0, col = 0, width = 0;
  bool described = false;
  // Matters for a placed field, which has no marker to take a width from: finish_band() reports it
  // if this is still false.
  bool width_given = false;
  Item item{};
};

// Collects what a band's source lines say until records() turns it into records. Texts and rules
// are finished items at once, while fields wait for their attributes.
struct Band {
  int number = 0;
  int source_line = 0;
  uint8_t kind = kBandNormal;
  std::vector<int> offsets;
  // The highest line number painted or placed so far, not a count: painting 01 and 04 gives 4.
  // Zero at the end of the band is an error.
  int lines = 0;
  std::vector<int> painted;            // band lines painted
  std::vector<Item> items;             // texts and rules
  std::vector<Field> fields;
};

struct Format {
  int program = 0, number = 0, source_line = 0;
  std::string title;
  // These values stand when the format line leaves an attribute out.
  int width = 80, length = 66, foot = 0;
  std::vector<Band> bands;
};

// Underscore is left out on purpose of the tag scan: the first one ends a tag, and those that
// follow only lengthen the marker.
bool word_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Gives the length of the run of one repeated rule character starting at `at`, or 0 if the
// character there is not one. The caller decides whether the run is long enough to be a rule.
int rule_run(const std::string& text, size_t at) {
  // strchr also finds the terminating NUL of its string, so a NUL in the text would pass as a rule
  // character without the second test.
  if (std::strchr(kRuleCharacters, text[at]) == nullptr || text[at] == '\0') return 0;
  size_t end = at;
  while (end < text.size() && text[end] == text[at]) ++end;
  return static_cast<int>(end - at);
}

// "NN,C" as a band line and a column.
bool position(const std::string& text, int* line, int* col) {
  // Catches anything after the column: "12,5" converts two values and is accepted, while "12,5x"
  // converts three and is refused.
  char extra = 0;
  return std::sscanf(text.c_str(), "%d,%d%c", line, col, &extra) == 2;
}

// Holds the state of one compilation. parse() runs once for each source and gathers formats;
// records() then writes them all. Within a source, program_, format_ and band_ say where the next
// line belongs, and a band is checked as a whole when the next band, format, program or the end of
// the source closes it.
class Compiler {
 public:
  // Both arguments are kept by address, so they must outlive the compiler.
  Compiler(const DictionaryLookup& dictionary, std::vector<std::string>* errors)
      : dictionary_(dictionary), errors_(errors) {}

  void parse(const LayoutSource& source);
  void records(std::vector<std::string>* out);

 private:
  // Records a message and returns, so the caller must itself skip or leave whatever it cannot go
  // on with. Any message keeps records() from being run.
  void error(int line, const std::string& what) {
    errors_->push_back(path_ + ":" + std::to_string(line) + ": " + what);
  }
  // Starts a zero-filled record with the key bytes that texts, rules and fields share. format_
  // must be set. The zero fill also pads texts shorter than their area.
  Item base(int line, int type, int col) const;
  void statement(const SourceLine& at);
  void paint(int source_line, int band_line, const std::string& text);
  void finish_band();
  void field_attributes(const SourceLine& at, Field& field, size_t from);
  void placed_text(const SourceLine& at);
  void placed_rule(const SourceLine& at);
  void check_band(const Band& band);
  Field* find_field(const std::string& tag);

  const DictionaryLookup& dictionary_;
  std::vector<std::string>* errors_;
  std::string path_;
  // Kept across sources, so a format defined in two of them is found as a duplicate. The map's
  // order is the order the records are written in, and its elements stay in place when others are
  // added, which format_ relies on.
  std::map<std::pair<int, int>, Format> formats_;
  int program_ = -1;
  Format* format_ = nullptr;
  // Points into format_->bands, which may move when a band is added. finish_band() therefore
  // clears it before the next band is pushed.
  Band* band_ = nullptr;
  // These point into the line list local to parse(), so finish_band() has to empty the list before
  // parse() returns.
  std::vector<const SourceLine*> deferred_;   // the band's field lines
};

Item Compiler::base(int line, int type, int col) const {
  Item item{};
  item[PL_PROGRAM] = static_cast<uint8_t>(format_->program);
  item[PL_FORMAT] = static_cast<uint8_t>(format_->number);
  item[PL_BAND] = static_cast<uint8_t>(band_ ? band_->number : 0);
  item[PL_LINE] = static_cast<uint8_t>(line);
  item[PL_TYPE] = static_cast<uint8_t>(type);
  item[PL_COLUMN] = static_cast<uint8_t>(col);
  return item;
}

// Needs an open band. The pointer returned is good only until the next field is added, since that
// may move the vector.
Field* Compiler::find_field(const std::string& tag) {
  for (Field& f : band_->fields)
    if (f.tag == tag) return &f;
  return nullptr;
}

// Turns a painted line into items and field markers of the band.
void Compiler::paint(int source_line, int band_line, const std::string& text) {
  for (const PaintedPiece& piece : split_painted_line(text)) {
    if (piece.kind == PaintedPiece::TEXT) {
      Item item = base(band_line, PL_ITEM_TEXT, piece.col);
      // The splitter cuts texts to at most kMaxTextPrinted characters, so the copy stays within
      // the text area.
      std::memcpy(item.data() + PL_TEXT, piece.text.data(), piece.text.size());
      band_->items.push_back(item);
    } else if (piece.kind == PaintedPiece::RULE) {
      Item item = base(band_line, PL_ITEM_RULE, piece.col);
      // The last column is inclusive: a run of 10 starting at column 5 ends at 5 + 10 - 1 = 14.
      item[PL_RULE_LAST] = static_cast<uint8_t>(piece.col + piece.length - 1);
      item[PL_RULE_FILL] = static_cast<uint8_t>(piece.fill);
      band_->items.push_back(item);
    } else {
      Field field;
      field.tag = piece.text;
      field.source_line = source_line;
      field.line = band_line;
      field.col = piece.col;
      // The marker's length is the width unless the field line narrows it.
      field.width = piece.length;
      if (find_field(field.tag)) error(source_line, "field @" + field.tag + " painted twice in band " + std::to_string(band_->number));
      band_->fields.push_back(field);
    }
  }
}

// Builds the field's record from the tokens starting at `from`, read as a key and its value except
// for nosign and negate, which stand alone. A bad value is reported and the loop goes on, so one
// pass can report several.
void Compiler::field_attributes(const SourceLine& at, Field& field, size_t from) {
  Item& item = field.item;
  item = base(field.line, PL_ITEM_FIELD, field.col);
  item[kFieldType] = 'T';
  item[kFieldRounding] = 'N';
  item[kFieldStyle] = 'D';
  bool has_source = false;
  bool negate = false;
  int negative = 0;
  for (size_t i = from; i < at.tokens.size(); ++i) {
    const std::string& key = at.tokens[i].text;
    if (key == "nosign") {
      // The sign flag shares a byte with the decimals: it takes the top bit and dec the low ones.
      // Since dec keeps that bit, the two may come in either order; nosign with dec 2 gives 0x82.
      item[kFieldDecimals] |= 0x80;
      continue;
    }
    if (key == "negate") {
      negate = true;
      continue;
    }
    if (i + 1 >= at.tokens.size()) {
      error(at.line, "attribute " + key + " of @" + field.tag + " without a value");
      return;
    }
    const std::string& value = at.tokens[++i].text;
    long n = 0;
    char* end = nullptr;
    n = std::strtol(value.c_str(), &end, 10);
    // The whole value must be digits with an optional sign: "12x" stops at the x and is not
    // numeric. A number too large for long comes back as its limit and then fails the range tests
    // below.
    const bool numeric = !value.empty() && end != nullptr && *end == '\0';
    bool ok = true;
    // The range is part of the condition, here and in the branches below, so a value out of range
    // falls through to the last else and is reported as a bad attribute.
    if (key == "var" && numeric && n >= 1 && n <= 65535) {
      put_be16(item.data() + kFieldNumber, static_cast<uint16_t>(n));
      item[kFieldSource] = 'V';
      has_source = true;
    } else if (key == "dict") {
      std::string application;
      int file = 0, part = 0, number = 0;
      ok = parse_dictionary_field(value, &application, &file, &part, &number) && file >= 1 &&
           file <= 99 && (part == 1 || part == 2) && number >= 1 && number <= 65535;
      if (ok) {
        put_be16(item.data() + kFieldNumber, static_cast<uint16_t>(number));
        // Copies exactly four bytes, so the application name from parse_dictionary_field() must be
        // at least that long; the dictionary check below reads the same four back.
        std::memcpy(item.data() + kFieldApplication, application.data(), 4);
        item[kFieldFile] = static_cast<uint8_t>(file);
        item[kFieldPart] = static_cast<uint8_t>(part);
        item[kFieldSource] = 'D';
        has_source = true;
      }
    } else if (key == "type" && value.size() == 1 && std::strchr("CTDFILJY", value[0])) {
      item[kFieldType] = static_cast<uint8_t>(value[0]);
    } else if (key == "width" && numeric) {
      // A width may narrow a field but not widen it. For a placed field the limit is the full
      // line, since finish_band() starts it at kMaxLineWidth.
      if (n < 1 || n > field.width) {
        error(at.line, "width " + value + " of @" + field.tag + " is wider than its marker (" +
                           std::to_string(field.width) + ")");
      } else {
        field.width = static_cast<int>(n);
        field.width_given = true;
      }
    } else if (key == "dec" && numeric && n >= 0 && n <= 6) {
      item[kFieldDecimals] = static_cast<uint8_t>((item[kFieldDecimals] & 0x80) | n);
    } else if (key == "class" && numeric && n >= 1 && n <= 5) {
      item[PL_DECIMAL_CLASS] = static_cast<uint8_t>(n);
    } else if (key == "round" && value.size() == 1 && std::strchr("NUC", value[0])) {
      item[kFieldRounding] = static_cast<uint8_t>(value[0]);
    } else if (key == "edit" && value.size() == 1 && std::strchr("DZF", value[0])) {
      item[kFieldStyle] = static_cast<uint8_t>(value[0]);
    } else if (key == "negative") {
      static const std::map<std::string, int> forms = {{"sign", 0}, {"cr", -4}, {"parens", -5}, {"drop", -6}};
      ok = forms.count(value) != 0;
      if (ok) negative = forms.at(value);
    } else {
      ok = false;
    }
    if (!ok) error(at.line, "bad attribute " + key + " " + value + " of @" + field.tag);
  }
  // Stored after the loop because a width attribute may have changed it.
  item[kFieldWidth] = static_cast<uint8_t>(field.width);
  // The negated forms are the plain ones four lower: sign -7, cr -8, parens -9, drop -10.
  const int mode = negate ? (negative == 0 ? -7 : negative - 4) : negative;
  // Kept as a signed byte in two's complement: negate with cr gives -4 - 4 = -8, stored as 0xF8.
  item[PL_PRINT_MODE] = static_cast<uint8_t>(static_cast<int8_t>(mode));
  if (!has_source) error(at.line, "@" + field.tag + " needs var N or dict FF.P.NNN");
  // Only fields read from a file are checked against the dictionary; var fields are taken by
  // number alone.
  if (item[kFieldSource] == 'D') {
    char type = 0;
    int length = 0;
    const std::string application(reinterpret_cast<const char*>(item.data() + kFieldApplication), 4);
    const int number = get_be16(item.data() + kFieldNumber);
    if (!dictionary_(application, item[kFieldFile], item[kFieldPart], number, &type, &length))
      error(at.line, "@" + field.tag + ": the dictionary has no field " + std::to_string(number) +
                         " in file " + std::to_string(item[kFieldFile]) + " part " +
                         std::to_string(item[kFieldPart]));
    else if (!field_type_fits(static_cast<char>(item[kFieldType]), type))
      error(at.line, "@" + field.tag + ": type " + std::string(1, static_cast<char>(item[kFieldType])) +
                         " does not fit dictionary type " + std::string(1, type));
  }
  // Set even when errors were reported above, so that finish_band() does not also complain of a
  // missing field line.
  field.described = true;
}

void Compiler::placed_text(const SourceLine& at) {
  int line = 0, col = 0;
  // The token count is tested first, which makes the later indexes valid.
  if (at.tokens.size() != 4 || at.tokens[1].text != "at" || !position(at.tokens[2].text, &line, &col) ||
      !at.tokens[3].quoted) {
    error(at.line, "text must be: text at NN,C \"TEXT\"");
    return;
  }
  const std::string& text = at.tokens[3].text;
  // A NUL is refused because extent() measures a text up to its first NUL, and what follows it
  // would not be counted.
  if (line < 1 || line > kMaxBandLine || col < 1 || col > kMaxLineWidth || text.empty() ||
      text.size() > static_cast<size_t>(kMaxTextPrinted) || text.find('\0') != std::string::npos) {
    error(at.line, "text at line 1..99, column 1..243, of 1 to 24 characters");
    return;
  }
  Item item = base(line, PL_ITEM_TEXT, col);
  std::memcpy(item.data() + PL_TEXT, text.data(), text.size());
  band_->items.push_back(item);
  // Placed items count towards the band's height just as painted lines do.
  band_->lines = std::max(band_->lines, line);
}

void Compiler::placed_rule(const SourceLine& at) {
  int line = 0, col = 0;
  long last = 0;
  char* end = nullptr;
  // Read only when all six tokens are there. Otherwise end stays null and the form check below
  // reports the line.
  if (at.tokens.size() == 6) last = std::strtol(at.tokens[4].text.c_str(), &end, 10);
  if (at.tokens.size() != 6 || at.tokens[1].text != "at" || !position(at.tokens[2].text, &line, &col) ||
      at.tokens[3].text != "to" || end == nullptr || *end != '\0' || !at.tokens[5].quoted ||
      at.tokens[5].text.size() != 1) {
    error(at.line, "rule must be: rule at NN,C to LAST \"F\"");
    return;
  }
  // col is at least 1 and last at least col, so a LAST read as 0 is refused too. The
  // three-character minimum of painted rules does not apply here: C = LAST fills one column.
  if (line < 1 || line > kMaxBandLine || col < 1 || last < col || last > kMaxLineWidth) {
    error(at.line, "rule at line 1..99 from column C to LAST, C <= LAST <= 243");
    return;
  }
  Item item = base(line, PL_ITEM_RULE, col);
  item[PL_RULE_LAST] = static_cast<uint8_t>(last);
  item[PL_RULE_FILL] = static_cast<uint8_t>(at.tokens[5].text[0]);
  band_->items.push_back(item);
  band_->lines = std::max(band_->lines, line);
}

// The columns an item takes: [first, last].
std::pair<int, int> extent(const Item& item) {
  const int col = item[PL_COLUMN];
  switch (item[PL_TYPE]) {
    // A text of the full length has no NUL after it, hence the bounded strnlen. "Total" at column
    // 10 takes 10 to 14.
    case PL_ITEM_TEXT: return {col, col + static_cast<int>(strnlen(reinterpret_cast<const char*>(item.data() + PL_TEXT), kMaxTextPrinted)) - 1};
    case PL_ITEM_RULE: return {col, item[PL_RULE_LAST]};
    default: return {col, col + item[kFieldWidth] - 1};
  }
}

// Checks that the band has something to print, that each item fits the format's width, and that no
// two items on a line share a column. It reads format_, so it must run before the next program or
// format line clears it.
void Compiler::check_band(const Band& band) {
  std::vector<std::pair<const Item*, int>> all;   // item and its source line
  // Texts and rules do not keep their own source line, so messages about them name the band's
  // line.
  for (const Item& item : band.items) all.emplace_back(&item, band.source_line);
  for (const Field& f : band.fields) all.emplace_back(&f.item, f.source_line);
  if (all.empty()) error(band.source_line, "band " + std::to_string(band.number) + " has no items: it would print nothing");
  for (size_t i = 0; i < all.size(); ++i) {
    const Item& a = *all[i].first;
    const auto [first, last] = extent(a);
    // For a repeated band the rightmost copy decides: an item ending at column 30 with offsets 0,
    // 40 and 80 reaches 110.
    const int reach = last + (band.offsets.empty() ? 0 : *std::max_element(band.offsets.begin(), band.offsets.end()));
    if (reach > format_->width)
      error(all[i].second, "line " + std::to_string(a[PL_LINE]) + " of band " + std::to_string(band.number) +
                               ": an item reaches column " + std::to_string(reach) + ", beyond the width " +
                               std::to_string(format_->width));
    // Comparing with earlier entries only visits each pair once.
    for (size_t j = 0; j < i; ++j) {
      const Item& b = *all[j].first;
      const auto [bf, bl] = extent(b);
      // Two closed ranges meet when each starts no later than the other ends: 5..9 and 9..12
      // overlap at 9, while 5..9 and 10..12 do not.
      if (a[PL_LINE] == b[PL_LINE] && first <= bl && bf <= last)
        error(all[i].second, "line " + std::to_string(a[PL_LINE]) + " of band " + std::to_string(band.number) +
                                 ": items overlap at column " + std::to_string(std::max(first, bf)));
    }
  }
}

// Closes the open band: resolves its held field lines, reports painted fields left without one,
// and runs the band checks. It does nothing when no band is open, so callers need not test first.
void Compiler::finish_band() {
  if (!band_) return;
  for (const SourceLine* at : deferred_) {
    const std::string tag = at->tokens.size() > 1 ? at->tokens[1].text : "";
    size_t from = 2;
    Field* field = find_field(tag);
    int line = 0, col = 0;
    // "at NN,C" in third place makes this a placed field, which is added to the band here. Without
    // it the tag must already have been painted.
    if (at->tokens.size() > 3 && at->tokens[2].text == "at" && position(at->tokens[3].text, &line, &col)) {
      if (field) {
        error(at->line, "@" + tag + " is painted and placed at once");
        continue;
      }
      if (line < 1 || line > kMaxBandLine || col < 1 || col > kMaxLineWidth) {
        error(at->line, "@" + tag + ": line 1..99 and column 1..243");
        continue;
      }
      Field placed;
      placed.tag = tag;
      placed.source_line = at->line;
      placed.line = line;
      placed.col = col;
      placed.width = kMaxLineWidth;   // the width attribute says
      band_->fields.push_back(placed);
      band_->lines = std::max(band_->lines, line);
      // Taken after the push, because adding an element may move the vector.
      field = &band_->fields.back();
      // Skips the verb, the tag, "at" and the position. The value also marks the field as placed
      // for the width check further down.
      from = 4;
    } else if (!field) {
      error(at->line, "field line for @" + tag + ", which the band does not paint");
      continue;
    }
    if (field->described) {
      error(at->line, "@" + tag + " described twice");
      continue;
    }
    // From here on messages about the field, such as an overlap, name its field line rather than
    // the painted one.
    field->source_line = at->line;
    field_attributes(*at, *field, from);
    if (from == 4 && !field->width_given) error(at->line, "placed field @" + tag + " needs its width");
  }
  deferred_.clear();
  for (Field& f : band_->fields)
    if (!f.described) error(f.source_line, "@" + f.tag + " is painted but has no field line");
  if (band_->lines == 0) error(band_->source_line, "band " + std::to_string(band_->number) + " has no lines");
  check_band(*band_);
  band_ = nullptr;
}

// Carries out one statement line, which must have at least one token. program, format and band
// first close the band before them; the other verbs add to the open band.
void Compiler::statement(const SourceLine& at) {
  const std::string& verb = at.tokens[0].text;
  long n = 0;
  Diagnostics diag;
  // token_int() leaves its messages in diag; this passes them on to the common error list and
  // empties diag for reuse.
  auto report = [&]() {
    for (const std::string& e : diag.errors) errors_->push_back(e);
    diag.errors.clear();
  };
  if (verb == "program") {
    // Must come before format_ is cleared, since closing a band checks it against the width of its
    // own format.
    finish_band();
    format_ = nullptr;
    if (at.tokens.size() != 2 || !token_int(at, 1, 0, 99, n, "program number 0..99", diag)) {
      report();
      // With no valid program, the formats that follow are refused instead of landing under the
      // previous program's number.
      program_ = -1;
      return;
    }
    program_ = static_cast<int>(n);
  } else if (verb == "format") {
    finish_band();
    format_ = nullptr;
    if (program_ < 0) {
      error(at.line, "format before any program line");
      return;
    }
    Format f;
    f.program = program_;
    f.source_line = at.line;
    if (!token_int(at, 1, 1, 255, n, "format number 1..255", diag)) {
      report();
      return;
    }
    f.number = static_cast<int>(n);
    if (at.tokens.size() < 3 || !at.tokens[2].quoted || at.tokens[2].text.size() > kMaxTitleLength) {
      error(at.line, "format needs its title as a quoted text of at most 15 characters");
      return;
    }
    f.title = at.tokens[2].text;
    // Attributes come as pairs of name and value, in any order. Each table entry points at the
    // member of f that its value goes to.
    for (size_t i = 3; i < at.tokens.size(); i += 2) {
      const std::string& key = at.tokens[i].text;
      struct Attribute {
        const char* name;
        long low, high;
        int* value;
      } attributes[] = {{"width", 1, kMaxLineWidth, &f.width}, {"length", 0, 255, &f.length},
                        {"foot", 0, 255, &f.foot}};
      const Attribute* attribute = nullptr;
      for (const Attribute& a : attributes)
        if (key == a.name) attribute = &a;
      long v = 0;
      if (attribute == nullptr) {
        error(at.line, "unknown format attribute " + key);
        return;
      }
      const std::string what = key + " " + std::to_string(attribute->low) + ".." + std::to_string(attribute->high);
      if (!token_int(at, i + 1, attribute->low, attribute->high, v, what.c_str(), diag)) {
        report();
        return;
      }
      *attribute->value = static_cast<int>(v);
    }
    // Tested after the loop because foot may be given before length.
    if (f.foot > f.length) error(at.line, "foot lines exceed the page length");
    auto key = std::make_pair(f.program, f.number);
    if (formats_.count(key)) {
      error(at.line, "format " + std::to_string(f.number) + " of program " + std::to_string(f.program) + " defined twice");
      // format_ is still null here, so the bands of the second definition are not added to the
      // first.
      return;
    }
    format_ = &(formats_[key] = f);
  } else if (verb == "band") {
    finish_band();
    if (!format_) {
      error(at.line, "band outside a format");
      return;
    }
    Band b;
    b.source_line = at.line;
    if (!token_int(at, 1, 1, 255, n, "band number 1..255", diag)) {
      report();
      return;
    }
    b.number = static_cast<int>(n);
    // The duplicate is reported but still opened, so its own lines are checked as well.
    for (const Band& other : format_->bands)
      if (other.number == b.number) error(at.line, "band " + std::to_string(b.number) + " defined twice");
    const std::string& kind = word(at, 2);
    if (kind == "repeat") {
      b.kind = kBandRepeating;
      for (size_t i = 3; i < at.tokens.size(); ++i) {
        long offset = 0;
        // An offset out of range is reported and left out, and the rest of the list is still read.
        if (token_int(at, i, 0, kMaxLineWidth - 1, offset, "column offset 0..242", diag)) b.offsets.push_back(static_cast<int>(offset));
      }
      report();
      if (b.offsets.empty() || b.offsets.size() > kMaxRepetitions) error(at.line, "repeat needs 1 to 27 column offsets");
    } else if (!kind.empty() && kind != "normal") {
      error(at.line, "band kind must be normal or repeat, not " + kind);
    }
    format_->bands.push_back(b);
    band_ = &format_->bands.back();
  } else if (verb == "field" || verb == "text" || verb == "rule") {
    if (!band_) {
      error(at.line, verb + " outside a band");
      return;
    }
    // Field lines wait for the end of the band because they may stand before the painted line that
    // shows their tag.
    if (verb == "field") deferred_.push_back(&at);
    else if (verb == "text") placed_text(at);
    else placed_rule(at);
  } else {
    error(at.line, "unknown statement " + verb);
  }
}

// Goes through one source line by line, sending painted lines to paint() and the others to
// statement(). The position is reset for each source, so a source must open with its own program
// line; the formats already gathered stay.
void Compiler::parse(const LayoutSource& source) {
  path_ = source.path;
  program_ = -1;
  format_ = nullptr;
  band_ = nullptr;
  // Painted lines are taken as they stand; the other lines are statements.
  std::vector<std::string> raw;
  std::istringstream in(source.text);
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a CRLF line in place; it would otherwise count as a
    // painted character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    raw.push_back(line);
  }
  auto painted = [](const std::string& l) {
    return l.size() >= 3 && std::isdigit(static_cast<unsigned char>(l[0])) &&
           std::isdigit(static_cast<unsigned char>(l[1])) && l[2] == ':';
  };
  std::string statements;
  // Painted lines are replaced by blank ones, not removed, so that the parsed statements keep the
  // line numbers of the source.
  for (const std::string& l : raw) statements += (painted(l) ? std::string() : l) + "\n";
  // Field lines are read at the end of their band, before this parse ends.
  std::vector<SourceLine> lines;
  Diagnostics diag;
  parse_source_text(source.path, statements, lines, diag);
  for (const std::string& e : diag.errors) errors_->push_back(e);
  // Walks the parsed statements in step with the raw lines, which relies on their line numbers
  // ascending.
  size_t next = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (painted(raw[i])) {
      // "07:" gives 0 * 10 + 7 = 7.
      const int band_line = (raw[i][0] - '0') * 10 + (raw[i][1] - '0');
      std::string text = raw[i].substr(3);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!band_) {
        error(number, "painted line outside a band");
      } else if (band_line < 1) {
        error(number, "band lines count from 01");
      } else if (std::find(band_->painted.begin(), band_->painted.end(), band_line) != band_->painted.end()) {
        error(number, "line " + std::to_string(band_line) + " painted twice");
      } else if (static_cast<int>(text.size()) > format_->width) {
        error(number, "painted line longer than the width " + std::to_string(format_->width));
      } else {
        band_->painted.push_back(band_line);
        band_->lines = std::max(band_->lines, band_line);
        paint(number, band_line, text);
      }
      continue;
    }
    while (next < lines.size() && lines[next].line < number) ++next;
    if (next < lines.size() && lines[next].line == number && !lines[next].verbatim) statement(lines[next]);
  }
  // The last band has no following statement to close it.
  finish_band();
}

// Writes each format as its header, then for each band a band header, a repetition record if it
// repeats, and its items. Meant to run after an error-free parse, as it does not check lengths or
// ranges again.
void Compiler::records(std::vector<std::string>* out) {
  auto emit = [out](const Item& item) { out->emplace_back(reinterpret_cast<const char*>(item.data()), item.size()); };
  for (auto& [key, f] : formats_) {
    // Bands may be written in any order in the source; the records need them by number.
    std::sort(f.bands.begin(), f.bands.end(), [](const Band& a, const Band& b) { return a.number < b.number; });
    std::vector<Item> body;
    int fields = 0;
    for (Band& b : f.bands) {
      Item head{};
      head[PL_PROGRAM] = static_cast<uint8_t>(f.program);
      head[PL_FORMAT] = static_cast<uint8_t>(f.number);
      head[PL_BAND] = static_cast<uint8_t>(b.number);
      head[PL_TYPE] = PL_HEADER;
      head[PL_KIND] = b.kind;
      head[PL_BAND_LINES] = static_cast<uint8_t>(b.lines);
      body.push_back(head);
      if (b.kind == kBandRepeating) {
        Item repeat = head;
        // Keeps the key bytes copied from the band header and clears the rest, so that the kind
        // and line count do not end up in the repetition record.
        std::fill(repeat.begin() + 8, repeat.end(), 0);
        repeat[PL_TYPE] = PL_REPETITION;
        repeat[PL_REPEATS] = static_cast<uint8_t>(b.offsets.size());
        for (size_t k = 0; k < b.offsets.size() && k < kMaxRepetitions; ++k)
          repeat[PL_OFFSETS + k] = static_cast<uint8_t>(b.offsets[k]);
        body.push_back(repeat);
      }
      std::vector<Item> items = b.items;
      for (const Field& field : b.fields) {
        items.push_back(field.item);
        // The header's field count covers var fields only, not those read from a file.
        if (field.item[kFieldSource] == 'V') ++fields;
      }
      // Puts the items in order of line, then type, then column, whichever way they were painted
      // or placed.
      std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        return std::make_tuple(x[PL_LINE], x[PL_TYPE], x[PL_COLUMN]) < std::make_tuple(y[PL_LINE], y[PL_TYPE], y[PL_COLUMN]);
      });
      body.insert(body.end(), items.begin(), items.end());
    }
    // The one added is the format's own header, which is included in its record count; the count
    // is stored in 16 bits.
    if (body.size() + 1 > 65535) errors_->push_back("format " + std::to_string(f.number) + " of program " +
                                                    std::to_string(f.program) + " has more than 65,535 records");
    // Built last because it needs the counts, but emitted ahead of the body.
    Item header{};
    header[PL_PROGRAM] = static_cast<uint8_t>(f.program);
    header[PL_FORMAT] = static_cast<uint8_t>(f.number);
    put_be16(header.data() + PL_RECORDS, static_cast<uint16_t>(body.size() + 1));
    put_be16(header.data() + PL_FIELDS, static_cast<uint16_t>(fields));
    header[PL_PAGE_LENGTH] = static_cast<uint8_t>(f.length);
    header[PL_WIDTH] = static_cast<uint8_t>(f.width);
    std::memcpy(header.data() + PL_TITLE, f.title.data(), f.title.size());
    header[PL_FOOT_LINES] = static_cast<uint8_t>(f.foot);
    emit(header);
    for (const Item& item : body) emit(item);
  }
}

}  // namespace

// Scans from left to right, gathering plain characters in pending until a marker, a rule, two
// blanks or the end of the line closes the text. Columns in the pieces count from 1.
std::vector<PaintedPiece> split_painted_line(const std::string& text) {
  std::vector<PaintedPiece> pieces;
  std::string pending;
  int pending_col = 0;
  // Drops the single blank that may stand before a marker or rule, then cuts long texts: 30
  // characters from column 10 become a piece of 24 at column 10 and one of 6 at column 34.
  auto flush = [&]() {
    while (!pending.empty() && pending.back() == ' ') pending.pop_back();
    for (size_t at = 0; at < pending.size(); at += kMaxTextPrinted) {
      const std::string piece = pending.substr(at, kMaxTextPrinted);
      pieces.push_back({PaintedPiece::TEXT, pending_col + static_cast<int>(at), static_cast<int>(piece.size()), piece});
    }
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const int col = static_cast<int>(i) + 1;
    // An @ with no letter or digit after it is ordinary text.
    if (c == '@' && i + 1 < text.size() && word_char(text[i + 1])) {
      flush();
      size_t end = i + 1;
      while (end < text.size() && word_char(text[end])) ++end;
      const std::string tag = text.substr(i + 1, end - i - 1);
      while (end < text.size() && text[end] == '_') ++end;
      // The length covers the @, the tag and the underscores: "@QTY____" is a field QTY of width
      // 8. Those underscores are used up here and so are not taken for a rule.
      pieces.push_back({PaintedPiece::FIELD, col, static_cast<int>(end - i), tag});
      i = end;
      continue;
    }
    // Shorter runs stay part of the text, so a lone hyphen or "--" prints as written.
    if (const int run = rule_run(text, i); run >= kMinRule) {
      flush();
      pieces.push_back({PaintedPiece::RULE, col, run, std::string(), c});
      i += static_cast<size_t>(run);
      continue;
    }
    // A single blank inside a text is kept, and two end it: "Unit price  Total" gives "Unit price"
    // at column 1 and "Total" at column 13.
    if (c == ' ' && (pending.empty() || (i + 1 < text.size() && text[i + 1] == ' '))) {
      flush();
      ++i;
      continue;
    }
    if (pending.empty()) pending_col = col;
    pending += c;
    ++i;
  }
  flush();
  return pieces;
}

// All sources are parsed before any record is written, so errors from every one of them are
// gathered. The error list must be empty on entry, since messages already in it would count as a
// failure.
bool compile_layout_sources(const std::vector<LayoutSource>& sources,
                            const DictionaryLookup& dictionary, std::vector<std::string>* records,
                            std::vector<std::string>* errors) {
  Compiler compiler(dictionary, errors);
  for (const LayoutSource& source : sources) compiler.parse(source);
  if (errors->empty()) compiler.records(records);
  // Asked again because records() can itself add an error, for a format with too many records.
  return errors->empty();
}
