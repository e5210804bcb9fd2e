// Parser and checker of dictionary sources.
#include "tools/dictionary_source.h"

#include <algorithm>
#include <cctype>

namespace {

// Turns the tokenized statements of a dictionary source into a Dictionary and reports what breaks
// its rules. Parsing is one pass in source order, so a statement can refer just to what stands
// before it: an index to its data file, a chain to its lines statement and its owner. The
// statement parsers build a local definition and append it to the Dictionary near their end. The
// sort by file number and the record length check wait until the statements are read, because
// pointers into dict.files are in use until then and growing or sorting that vector invalidates
// them.
bool valid_type(char t) { return t == 'T' || t == 'I' || t == 'L' || t == 'J' || t == 'D' ||
                                 t == 'F' || t == 'Y' || t == 'B'; }

// The width a fixed-size type must have, 0 for types of free width.
int fixed_width(char t) {
  switch (t) {
    case 'I': return 2;
    case 'L': case 'J': case 'F': return 4;
    case 'D': return 8;
    case 'Y': return 1;
    default: return 0;
  }
}

// "name VALUE" pairs after the leading words of a statement.
bool option_int(const SourceLine& at, size_t from, const char* name, long low, long high,
                long& value, bool required, Diagnostics& diag) {
  // The loop stops one token early because a name needs a value after it; a name standing last
  // counts as missing. Quoted tokens are passed over, so quoted text equal to an option's name is
  // not taken for the option.
  for (size_t i = from; i + 1 < at.tokens.size(); ++i)
    if (!at.tokens[i].quoted && at.tokens[i].text == name)
      return token_int(at, i + 1, low, high, value, name, diag);
  if (required) diag.error(at, std::string("missing ") + name);
  // A missing optional value is a success and leaves `value` as the caller preset it, which is how
  // a file without a path option gets path 1.
  return !required;
}

bool parse_field(const SourceLine& at, FileDef& file, int part, Diagnostics& diag) {
  long number = 0, width = 0;
  if (!token_int(at, 1, 1, 65534, number, "field number", diag)) return false;
  const std::string& type = word(at, 2);
  if (type.size() != 1 || !valid_type(type[0])) {
    diag.error(at, "field type must be one of T I L J D F Y B, not \"" + type + "\"");
    return false;
  }
  // The compiled field block keeps a width in one byte, hence the limit of 255.
  if (!token_int(at, 3, 1, 255, width, "field width", diag)) return false;
  int fixed = fixed_width(type[0]);
  if (fixed && width != fixed) {
    diag.error(at, "a field of type " + type + " is " + std::to_string(fixed) + " bytes wide");
    return false;
  }
  // Numbers are unique within a part, not within the file: header 5 and field 5 can coexist.
  // parse_file has already added header fields 1 to 4, so a statement "header 3" is reported as a
  // duplicate.
  for (const auto& f : file.fields)
    if (f.part == part && f.number == number) {
      diag.error(at, "field " + std::to_string(number) + " appears twice in the record part");
      return false;
    }
  FieldDef f;
  f.number = static_cast<int>(number);
  f.type = type[0];
  f.width = static_cast<int>(width);
  f.part = part;
  f.description = token_rest(at, 4);
  file.fields.push_back(f);
  return true;
}

FileDef* find_file(std::vector<FileDef>& files, int number) {
  for (auto& f : files)
    if (f.number == number) return &f;
  return nullptr;
}

bool parse_file(const SourceLine& at, Dictionary& dict, Diagnostics& diag) {
  long number = 0, length = 0, capacity = 0, path = 1;
  // The later option calls stand before `&& good`, so they run even after a failure and one pass
  // reports the other bad values too. The length starts at 16 because the four header words take 4
  // x 4 bytes of record 0.
  bool good = token_int(at, 1, 1, 99, number, "file number", diag);
  good = option_int(at, 2, "length", 16, 4096, length, true, diag) && good;
  good = option_int(at, 2, "capacity", 1, 1000000, capacity, true, diag) && good;
  good = option_int(at, 2, "path", 0, 255, path, false, diag) && good;
  if (!good) return false;
  if (dict.file(static_cast<int>(number))) {
    diag.error(at, "file " + std::to_string(number) + " is declared twice");
    return false;
  }
  FileDef f;
  f.number = static_cast<int>(number);
  f.name = word(at, 2);
  f.record_length = static_cast<int>(length);
  f.capacity = static_cast<int32_t>(capacity);
  f.path_index = static_cast<int>(path);
  f.kind = 'M';
  f.line = at.line;
  static const char* header_names[kHeaderWords] = {"next free slot", "records in use",
                                                   "capacity", "last record in use"};
  // The header words become ordinary part 1 fields, so summing widths gives the right offsets for
  // the header fields declared after them: the first of those lies at offset 16.
  for (int i = 0; i < kHeaderWords; ++i)
    f.fields.push_back(FieldDef{i + 1, 'L', 4, 1, ' ', header_names[i]});
  dict.files.push_back(f);
  return true;
}

bool parse_index(const SourceLine& at, Dictionary& dict, Diagnostics& diag) {
  IndexDef x;
  long number = 0, data = 0, key_length = 0, order = 0, node = 0, height = 0;
  bool good = token_int(at, 1, 1, 99, number, "index file number", diag);
  x.name = word(at, 2);
  if (word(at, 3) != "of") {
    diag.error(at, "expected: index NN NAME of DD ...");
    return false;
  }
  good = token_int(at, 4, 1, 99, data, "data file number", diag) && good;
  good = option_int(at, 5, "keylength", 5, 255, key_length, true, diag) && good;
  good = option_int(at, 5, "order", 2, 1000, order, true, diag) && good;
  good = option_int(at, 5, "node", 16, 8192, node, true, diag) && good;
  good = option_int(at, 5, "height", 1, 32, height, true, diag) && good;
  if (!good) return false;
  std::string kind;
  for (size_t i = 5; i + 1 < at.tokens.size(); ++i)
    if (at.tokens[i].text == "kind") kind = at.tokens[i + 1].text;
  if (kind != "P" && kind != "S") {
    diag.error(at, "index kind must be P or S");
    return false;
  }
  x.kind = kind[0];
  // Key fields are the numbers after `fields`, up to the first word that does not begin with a
  // digit, so other options may follow. "fields 5 2 kind P" gives the components 5 and 2, and that
  // order is kept in the index.
  for (size_t i = 5; i < at.tokens.size(); ++i) {
    if (at.tokens[i].text != "fields") continue;
    for (size_t j = i + 1; j < at.tokens.size(); ++j) {
      long f = 0;
      const std::string& w = at.tokens[j].text;
      if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) break;
      if (!token_int(at, j, 1, 65534, f, "key field", diag)) return false;
      x.fields.push_back(static_cast<int>(f));
    }
  }
  if (x.fields.empty()) {
    diag.error(at, "an index needs its key fields (fields F ...)");
    return false;
  }
  x.number = static_cast<int>(number);
  x.data_file = static_cast<int>(data);
  x.key_length = static_cast<int>(key_length);
  x.order = static_cast<int>(order);
  x.node_size = static_cast<int>(node);
  x.max_height = static_cast<int>(height);
  x.line = at.line;
  if (x.order % 2 != 0) {
    diag.error(at, "order (the largest number of keys of a node) must be even");
    return false;
  }
  // A node has 6 bytes ahead of its entries, then for each key the key itself and a 4-byte node
  // number. With order 4 and keylength 10 that is 6 + 4 x 14 = 62, so a node of 64 passes and one
  // of 60 is refused.
  if (x.node_size < 6 + x.order * (x.key_length + 4)) {
    diag.error(at, "node size " + std::to_string(x.node_size) + " is below 6 + order x (keylength + 4) = " +
                       std::to_string(6 + x.order * (x.key_length + 4)));
    return false;
  }
  // Index files stand in dict.files too; the test of the kind keeps an index from being declared
  // over another index.
  FileDef* data_file = find_file(dict.files, x.data_file);
  if (!data_file || data_file->kind != 'M') {
    diag.error(at, "data file " + std::to_string(data) + " is not declared before its index");
    return false;
  }
  if (dict.file(x.number)) {
    diag.error(at, "file " + std::to_string(number) + " is declared twice");
    return false;
  }
  if (data_file->keys.size() >= 7) {
    diag.error(at, "a data file has at most seven keys");
    return false;
  }
  // The index is also listed as a file of its own: its record length is the node size and its
  // fields are copies of the key components. Its capacity stays 0, since index_node_count derives
  // the number of nodes from the data file's capacity.
  FileDef idx;
  idx.number = x.number;
  idx.name = x.name;
  idx.record_length = x.node_size;
  idx.path_index = data_file->path_index;
  idx.kind = 'K';
  idx.line = at.line;
  int width = 0;
  for (int f : x.fields) {
    FieldDef* component = nullptr;
    for (auto& d : data_file->fields)
      if (d.part == 2 && d.number == f) component = &d;
    if (!component) {
      diag.error(at, "key field " + std::to_string(f) + " is not a field of file " +
                         std::to_string(data));
      return false;
    }
    // A field in a renewed (S) key is tracked; otherwise it stays an untracked component.
    if (x.kind == 'S' || component->key_flag == ' ') component->key_flag = x.kind;
    // The copy drops the flag: key flags belong to the data file's field, while the index needs
    // the number, type and width.
    FieldDef c = *component;
    c.key_flag = ' ';
    idx.fields.push_back(c);
    width += component->width;
  }
  // The last 4 bytes of a key hold the record number, so components of 2 and 8 bytes need
  // keylength 14.
  if (width + 4 != x.key_length) {
    diag.error(at, "keylength must be the key fields' width + 4 = " + std::to_string(width + 4));
    return false;
  }
  // This has to come before the push to dict.files, which may move the vector's elements and leave
  // data_file dangling.
  data_file->keys.push_back(x.number);
  dict.files.push_back(idx);
  dict.indexes.push_back(x);
  return true;
}

bool field_option(const SourceLine& at, const char* name, int& out, Diagnostics& diag) {
  long v = 0;
  if (!option_int(at, 1, name, 1, 65534, v, true, diag)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

const FileDef* Dictionary::file(int number) const {
  for (const auto& f : files)
    if (f.number == number) return &f;
  return nullptr;
}

const IndexDef* Dictionary::index(int number) const {
  for (const auto& x : indexes)
    if (x.number == number) return &x;
  return nullptr;
}

// The part must be given because both parts may use the same number. An unknown file gives null
// just as an unknown field does.
const FieldDef* Dictionary::field(int file_number, int part, int number) const {
  const FileDef* f = file(file_number);
  if (!f) return nullptr;
  for (const auto& d : f->fields)
    if (d.part == part && d.number == number) return &d;
  return nullptr;
}

const LinesDef* Dictionary::line_file(int number) const {
  for (const auto& l : lines)
    if (l.file == number) return &l;
  return nullptr;
}

bool parse_dictionary(const std::vector<SourceLine>& lines, Dictionary& dict, Diagnostics& diag) {
  // diag may already hold errors from elsewhere, so success means that this call added none.
  size_t before = diag.errors.size();
  // The file that header and field statements add to. It points into dict.files, so it is replaced
  // or cleared after each statement that may grow that vector. After a rejected file statement it
  // is null, and the fields that follow are reported instead of landing in the file before.
  FileDef* current = nullptr;
  for (const SourceLine& at : lines) {
    if (at.verbatim) {
      diag.error(at, "a text line does not belong in a dictionary");
      continue;
    }
    const std::string& w = word(at, 0);
    if (w == "application") {
      dict.application = word(at, 1);
      if (dict.application.size() != 4) diag.error(at, "an application code has 4 characters");
    } else if (w == "file") {
      current = parse_file(at, dict, diag) ? &dict.files.back() : nullptr;
    } else if (w == "header" || w == "field") {
      if (!current) {
        diag.error(at, "a field needs a file statement before it");
        continue;
      }
      parse_field(at, *current, w == "header" ? 1 : 2, diag);
    } else if (w == "index") {
      // An index closes the file before it (its fields are all declared by then).
      parse_index(at, dict, diag);
      current = nullptr;
    } else if (w == "lines") {
      LinesDef l;
      long n = 0;
      if (!token_int(at, 1, 1, 99, n, "line file number", diag)) continue;
      l.file = static_cast<int>(n);
      if (!field_option(at, "kind-field", l.kind_field, diag) ||
          !field_option(at, "owner", l.owner_field, diag) ||
          !field_option(at, "next", l.next_field, diag) ||
          !field_option(at, "previous", l.previous_field, diag))
        continue;
      if (!dict.file(l.file)) {
        diag.error(at, "line file " + std::to_string(n) + " is not declared");
        continue;
      }
      // A field that is not in the data part is reported, but the statement is still kept, so that
      // chains over this file are not reported as well for want of a lines statement.
      for (int f : {l.kind_field, l.owner_field, l.next_field, l.previous_field})
        if (!dict.field(l.file, 2, f))
          diag.error(at, "field " + std::to_string(f) + " is not a field of file " +
                             std::to_string(n));
      dict.lines.push_back(l);
      current = nullptr;
    } else if (w == "chain") {
      ChainDef c;
      long n = 0, owner = 0;
      if (!token_int(at, 1, 1, 99, n, "line file number", diag)) continue;
      if (word(at, 2) != "from" || !token_int(at, 3, 1, 99, owner, "owner file number", diag)) {
        diag.error(at, "expected: chain NN from DD first F last F");
        continue;
      }
      c.line_file = static_cast<int>(n);
      c.owner_file = static_cast<int>(owner);
      if (!field_option(at, "first", c.first_field, diag) ||
          !field_option(at, "last", c.last_field, diag))
        continue;
      if (!dict.line_file(c.line_file)) {
        diag.error(at, "file " + std::to_string(n) + " has no lines statement");
        continue;
      }
      // An undeclared owner file is caught here too, because field() gives null for it.
      if (!dict.field(c.owner_file, 2, c.first_field) || !dict.field(c.owner_file, 2, c.last_field)) {
        diag.error(at, "the first and last fields must be fields of file " + std::to_string(owner));
        continue;
      }
      dict.chains.push_back(c);
      current = nullptr;
    } else {
      diag.error(at, "unknown statement \"" + w + "\"");
    }
  }
  if (dict.application.empty()) diag.error(lines.empty() ? std::string("dictionary") :
                                               *lines.front().file, "no application statement");
  std::sort(dict.files.begin(), dict.files.end(),
            [](const FileDef& a, const FileDef& b) { return a.number < b.number; });
  for (const FileDef& f : dict.files) {
    // The two parts are laid out in separate records, so the larger sum must fit, not the total:
    // 40 header bytes and 120 data bytes fit a record length of 128. Parts are 1 and 2, so size[0]
    // stays 0.
    int size[3] = {0, 0, 0};
    for (const FieldDef& d : f.fields) size[d.part] += d.width;
    int fields = static_cast<int>(f.fields.size());
    std::string where = (lines.empty() ? std::string("dictionary") : *lines.front().file) + ":" +
                        std::to_string(f.line);
    if (f.kind == 'M' && std::max(size[1], size[2]) > f.record_length)
      diag.error(where, "the fields of file " + std::to_string(f.number) + " take " +
                            std::to_string(std::max(size[1], size[2])) +
                            " bytes, more than its record length " +
                            std::to_string(f.record_length));
    // A compiled field block has 23 entries and a one-byte block number, which bounds the number
    // of fields.
    if (fields > 255 * 23) diag.error(where, "too many fields");
  }
  return diag.errors.size() == before;
}

bool load_dictionary(const std::string& path, Dictionary& dict, Diagnostics& diag) {
  std::vector<SourceLine> lines;
  if (!read_source(path, lines, diag)) return false;
  return parse_dictionary(lines, dict, diag);
}

int32_t index_node_count(const IndexDef& index, int32_t data_capacity) {
  // Adding half - 1 rounds the division up. Capacity 1001 with order 10 gives half 5 and 1005 / 5
  // = 201, doubled to 402; a max_height of 5 then makes 402 + 10 + 4 = 416 nodes. The order must
  // be at least 2, or this divides by zero.
  int32_t half = index.order / 2;
  return 2 * ((data_capacity + half - 1) / half) + 2 * index.max_height + 4;
}
