// The columns of a file's CSV form and the cells of its values.
#include "tools/csv_form.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "payroll/hours.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "tools/code_page.h"
#include "tools/iso_date.h"
#include "tools/source_text.h"

namespace {

// Builds the ordered CSV columns of one dictionary file and turns stored values into cell text.
// csv_form settles the key and the line kinds first, because the leading columns and the later
// column groups depend on them, then adds the owner's fields and after them those of each line
// kind. The helpers before it decide which fields get a column and which are edited as hours.
// field_cell then serves one finished FIELD column, choosing the text by the field's type. The
// columns point into the dictionary, so it must outlive the form and stay unchanged.
bool is_chain_end(const Dictionary& dict, int file, int field) {
  for (const ChainDef& c : dict.chains)
    if (c.owner_file == file && (c.first_field == field || c.last_field == field)) return true;
  return false;
}

bool is_line_structure(const LinesDef& lines, int field) {
  return field == lines.kind_field || field == lines.owner_field || field == lines.next_field ||
         field == lines.previous_field;
}

// The blocks of bracket limits and percentages a deduction table keeps its brackets in.
bool is_bracket_block(int file, int field) {
  // A range test on field numbers: a field numbered between these two in this file gets no column
  // of its own, as the bracket columns stand for the blocks.
  return file == FILE_DEDUCTION_TABLES && field >= TB_LIMITS_1 && field <= TB_PERCENTS_4;
}

int16_t width_of(const HourField* hours, int16_t count, int field) {
  for (int16_t i = 0; i < count; ++i)
    if (hours[i].field == field) return hours[i].width;
  return 0;
}

// The width of a field of the file, or of one of its line files, edited as hours; 0 none.
int16_t hour_width(const RecordRules* rules, int file, int field) {
  if (rules == nullptr) return 0;
  if (file == rules->file) return width_of(rules->hours, rules->hour_count, field);
  for (int16_t k = 0; k < rules->line_kinds; ++k)
    if (rules->lines[k].file == file) return width_of(rules->lines[k].hours, rules->lines[k].hour_count, field);
  return 0;
}

void add_fields(const Dictionary& dict, const FileDef& file, const RecordRules* rules, bool line_file,
                CsvForm& form) {
  const LinesDef* lines = line_file ? dict.line_file(file.number) : nullptr;
  for (const FieldDef& f : file.fields) {
    if (f.part != 2) continue;
    // An owner file leaves out its chain ends, a line file its kind, owner and link fields.
    if (lines ? is_line_structure(*lines, f.number) : is_chain_end(dict, file.number, f.number)) continue;
    if (is_bracket_block(file.number, f.number)) continue;
    CsvColumn c;
    c.role = CsvColumn::FIELD;
    c.file = file.number;
    // Points at the dictionary's own entry; adding fields to that file later could move it and
    // leave the column dangling.
    c.field = &f;
    c.hour_width = hour_width(rules, file.number, f.number);
    char number[16];
    // Field 3 of line file 7 is headed "07.3 ...", while field 3 of the owner is just "3 ...", so
    // equal field numbers stay apart.
    if (line_file) std::snprintf(number, sizeof number, "%02d.%d", file.number, f.number);
    else std::snprintf(number, sizeof number, "%d", f.number);
    c.heading = std::string(number) + " " + f.description;
    form.columns.push_back(c);
  }
}

void add_column(CsvForm& form, CsvColumn::Role role, const char* heading) {
  CsvColumn c;
  c.role = role;
  c.heading = heading;
  form.columns.push_back(c);
}

}  // namespace

// A FIELD column must match in both file and number, because owner and line files can use the same
// field numbers. For the other roles both arguments are ignored, since csv_form adds each of those
// at most once.
int CsvForm::column(CsvColumn::Role role, int of_file, int field) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    const CsvColumn& c = columns[i];
    if (c.role == role && (role != CsvColumn::FIELD || (c.file == of_file && c.field->number == field)))
      return static_cast<int>(i);
  }
  return -1;
}

const CsvLineKind* CsvForm::line_kind(const std::string& name) const {
  for (const CsvLineKind& k : lines)
    if (k.name == name) return &k;
  return nullptr;
}

bool csv_form(const Dictionary& dict, int file, const RecordRules* rules, CsvForm& form, std::string& problem) {
  form = CsvForm{};
  form.file = dict.file(file);
  if (form.file == nullptr || form.file->kind != 'M' || dict.line_file(file) != nullptr) {
    problem = "file " + std::to_string(file) + " is no set-up or employee file of " + dict.application;
    return false;
  }
  // The first index that has fields gives the key; one without fields is passed over. If none is
  // found, key_field stays 0 and the records are addressed by number.
  for (const IndexDef& x : dict.indexes)
    if (x.data_file == file && !x.fields.empty()) {
      form.key_field = x.fields[0];
      form.key_index = x.number;
      break;
    }
  form.numbered = form.key_field == 0;
  for (const ChainDef& c : dict.chains)
    if (c.owner_file == file) form.lines.push_back({dict.file(c.line_file)->name, c.line_file});
  // File 0 marks the brackets, which have no line file; the column loop below tells them from real
  // line files by it.
  if (file == FILE_DEDUCTION_TABLES) form.lines.push_back({kBracketLines, 0});
  if (!form.lines.empty()) add_column(form, CsvColumn::LINE, "line");
  if (form.numbered) add_column(form, CsvColumn::NUMBER, "number");
  add_fields(dict, *form.file, rules, false, form);
  for (const CsvLineKind& k : form.lines) {
    if (k.file != 0) {
      add_fields(dict, *dict.file(k.file), rules, true, form);
    } else {
      add_column(form, CsvColumn::BRACKET, "bracket");
      add_column(form, CsvColumn::LIMIT, "bracket limit");
      add_column(form, CsvColumn::PERCENT, "bracket percent");
    }
  }
  return true;
}

std::vector<std::string> csv_headings(const CsvForm& form) {
  std::vector<std::string> out;
  for (const CsvColumn& c : form.columns) out.push_back(c.heading);
  return out;
}

int csv_file_number(const Dictionary& dict, const std::string& text) {
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  for (const FileDef& f : dict.files) {
    // strtol gives 0 for empty text with *end at the terminator, hence the test for empty. "05"
    // matches file 5, but "5x" leaves *end at 'x' and can only match as a name.
    const bool named = (!text.empty() && *end == '\0' && number == f.number) || text == f.name;
    if (named && f.kind == 'M' && dict.line_file(f.number) == nullptr) return f.number;
  }
  return 0;
}

std::string cell_of_text(const char* stored, int width) {
  // The stored text may fill its whole width without a terminator, so the width bounds the scan.
  std::string text(stored, strnlen(stored, static_cast<size_t>(width)));
  // For "AB  " the last non-blank is at 1, so the erase starts at 2. For all blanks npos + 1 wraps
  // to 0 and the text becomes empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return utf8_of_cp437(text);
}

std::string cell_of_number(double value) { return real_text(value); }

std::string cell_of_hours(double value, int16_t width) {
  char text[48];
  format_hours(text, value, static_cast<int16_t>(-width));
  std::string s = text;
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  // The sign is taken off the end here and put in front at the return, so "7.5000-" becomes
  // "-7.5".
  const bool negative = !s.empty() && s.back() == '-';
  if (negative) s.pop_back();
  // Only the decimal form loses its closing zeros: "8.0000" shrinks to "8." and then "8". A form
  // with a colon, such as "7:30", keeps them, since there they are minutes.
  if (s.find('.') != std::string::npos && s.find(':') == std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  // A zero takes no sign, so "0.0000-" gives "0".
  return negative && s != "0" ? "-" + s : s;
}

// The cell of a field of the record in area 2.
std::string field_cell(const CsvColumn& c, int16_t handle) {
  // Only FIELD columns carry a definition; for the other roles this pointer is null, so callers
  // must pick by role first.
  const FieldDef& f = *c.field;
  const auto number = static_cast<int16_t>(f.number);
  switch (f.type) {
    case 'T': {
      char text[256] = {};
      field_get(PART_DATA, number, text, handle);
      const std::string cell = cell_of_text(text, f.width);
      // An empty cell makes the search give npos, and substr would throw on that; the min turns it
      // into 0, the size of the empty cell.
      return c.right_justified ? cell.substr(std::min(cell.find_first_not_of(' '), cell.size())) : cell;
    }
    case 'I': {
      int16_t v = 0;
      field_get(PART_DATA, number, &v, handle);
      return std::to_string(v);
    }
    case 'Y': {
      uint8_t v = 0;
      field_get(PART_DATA, number, &v, handle);
      return std::to_string(v);
    }
    case 'L': case 'J': {
      int32_t v = 0;
      field_get(PART_DATA, number, &v, handle);
      return f.type == 'J' ? iso_date_of_day(v) : std::to_string(v);
    }
    case 'D': case 'F': {
      double v = 0;
      field_get(PART_DATA, number, &v, handle);
      // The hour width set when the form was built decides here; without rules it is 0 and the
      // value is written as a plain number.
      return c.hour_width != 0 ? cell_of_hours(v, c.hour_width) : cell_of_number(v);
    }
    default: {
      // A block of reals, as the sources write one: the values up to the last that is not 0.
      uint8_t bytes[256] = {};
      field_get(PART_DATA, number, bytes, handle);
      std::string out;
      int used = 0;
      for (int at = 0; at + 8 <= f.width; at += 8) {
        double v;
        std::memcpy(&v, bytes + at, sizeof v);
        // Remembers the count up to the last value that is not 0, so zeros in between survive: 1,
        // 0, 2.5, 0 gives used = 3 and the cell "1 0 2.5". A block of zeros gives an empty cell.
        if (v != 0) used = at / 8 + 1;
      }
      for (int i = 0; i < used; ++i) {
        double v;
        // Copied out because the byte buffer need not be aligned for a double.
        std::memcpy(&v, bytes + 8 * i, sizeof v);
        out += (i ? " " : "") + cell_of_number(v);
      }
      return out;
    }
  }
}
