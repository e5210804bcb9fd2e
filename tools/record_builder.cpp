// A record built from its row by the rules of its program.
#include "tools/record_builder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/app_state.h"
#include "payroll/control_values.h"
#include "payroll/hours.h"
#include "payroll/maintenance_frame.h"
#include "payroll/setup_records.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "screen/dates.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "tools/code_page.h"
#include "tools/iso_date.h"

namespace {

// Fills one record's area from CSV cells or from the values already in it, and refuses what the
// fields do not accept. put_fields gathers the cells, then runs put_cell over them twice, first by
// dictionary type and then through a screen's entry field, and check_variables follows if nothing
// was refused. The second pass depends on the first, because the choice of screen may look at the
// values just put. Refusals gather in the shared plan without stopping the pass. The screen lookup
// is built once, so the formats must be loaded before its first use.
constexpr int kTextRoom = 81;   // what the line editor and accept_field work with

// The program's entry fields of each dictionary field (by file and number), and its
// variables (by screen and number), found once in the loaded screen formats.
struct ScreenFields {
  // The same field can stand on several screens; the list keeps layout order, and screen_field
  // takes the first that suits. The pointers lead into the loaded layout, so they are good only
  // while it stays in place.
  std::map<std::pair<int, int>, std::vector<ScreenItem*>> of_field;
  std::map<std::pair<int, int>, ScreenItem*> variables;
};

const ScreenFields& screen_fields() {
  static const ScreenFields fields = [] {
    ScreenFields out;
    for (ScreenItem* item = screen_layout().items; item != nullptr && item->screen != kEndScreen; ++item) {
      if (item->type != ITEM_FIELD || !is_entry_field(item)) continue;
      const int number = get_be16(&item->at(kFieldNumber));
      if (item->at(kFieldSource) == 'V') out.variables.emplace(std::make_pair(item->screen, number), item);
      else if (std::memcmp(&item->at(kFieldApplication), app.application_code, 4) == 0 && item->at(kFieldPart) == PART_DATA)
        out.of_field[{item->at(kFieldFile), number}].push_back(item);
    }
    return out;
  }();
  return fields;
}

// The system's date text (MM/DD/YY or MM.DD.YY, "00/00/00" for none) of a cell: YYYY-MM-DD or
// one of the programs' own forms. False for anything else.
bool date_of_cell(const std::string& cell, char* text) {
  // An absent date has to be answered here, since "00/00/00" after validate_date_text below means
  // a refused one.
  if (cell.empty() || cell == "00/00/00" || cell == "0") {
    std::strcpy(text, "00/00/00");
    return true;
  }
  int32_t day = 0;
  if (day_of_iso_date(cell, &day)) {
    format_date(day, text);
    return true;
  }
  if (cell.size() != 8) return false;
  char checked[16];
  std::strcpy(checked, cell.c_str());
  validate_date_text(checked, "01/01/00");
  if (std::strcmp(checked, "00/00/00") == 0) return false;
  std::strcpy(text, checked);
  return true;
}

std::string limit_text(const ScreenItem* rule, int at) {
  const auto* text = reinterpret_cast<const char*>(&rule->at(at));
  return trimmed(std::string(text, strnlen(text, kRuleLimitLength)));
}

// Where a variable the import checks takes its value: a text, or a number of the
// variable's type at its start.
alignas(double) char variable_value[kTextRoom];

// The number the variable holds, by its type.
double variable_number(char type) {
  // Types without a case, such as 'D' and 'F', are read as a double; 'Y' is one unsigned byte, so
  // 200 stays 200.
  switch (type) {
    case 'I': { int16_t v; std::memcpy(&v, variable_value, sizeof v); return v; }
    case 'L': case 'J': { int32_t v; std::memcpy(&v, variable_value, sizeof v); return v; }
    case 'Y': return static_cast<uint8_t>(variable_value[0]);
    default: { double v; std::memcpy(&v, variable_value, sizeof v); return v; }
  }
}

}  // namespace

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "12.50-" gives -12.5 and an empty cell gives 0, but a lone "-" is refused. *value may be written
// even when the result is false.
bool number_of_cell(const std::string& cell, double* value) {
  std::string text = cell;
  bool negative = false;
  if (!text.empty() && text.back() == '-') {
    negative = true;
    text.pop_back();
  }
  if (text.empty()) {
    *value = 0;
    return !negative;
  }
  const size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (at == 1 && negative) return false;
  negative = negative || text[0] == '-';
  int digits = 0, points = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '.') ++points;
    else if (text[i] >= '0' && text[i] <= '9') ++digits;
    else return false;
  }
  // The loop lets only digits and points through, so strtod meets no exponent, separator or blank;
  // "." alone fails for want of a digit.
  if (digits == 0 || points > 1) return false;
  *value = std::strtod(text.c_str() + at, nullptr) * (negative ? -1 : 1);
  // A string of digits too long for a double becomes infinite and is refused here.
  return std::isfinite(*value);
}

// Gives a reference into plan.rows or to the static empty string, so it must not outlive a change
// to those rows. row must be a valid index.
const std::string& cell_of_row(const ImportPlan& plan, size_t row, int form_column) {
  static const std::string none;
  const int cell = plan.cell_of(form_column);
  const std::vector<std::string>& cells = plan.rows[row].cells;
  return cell < 0 || static_cast<size_t>(cell) >= cells.size() ? none : cells[static_cast<size_t>(cell)];
}

ScreenItem* screen_variable(int16_t screen, int16_t variable) {
  auto found = screen_fields().variables.find({screen, variable});
  return found == screen_fields().variables.end() ? nullptr : found->second;
}

std::string rule_words(const ScreenItem* field) {
  const ScreenItem* rule = nullptr;
  // A field's rule is a later item of the same screen at the same row and column; if several
  // match, the last one is used.
  if (field->at(kFieldHasRule) == 'Y')
    for (const ScreenItem* item = field + 1; item->screen == field->screen && item->screen != kEndScreen; ++item)
      if (item->type == ITEM_RULE && item->row == field->row && item->col == field->col) rule = item;
  if (rule == nullptr) {
    switch (field->at(kFieldType)) {
      case 'I': case 'L': case 'Y': return "a whole number that fits the field";
      case 'D': case 'F': return "a number that fits the field";
      case 'J': return "a date";
      default: return "";
    }
  }
  char file[8];
  std::snprintf(file, sizeof file, "%02d", rule->at(kRuleFile));
  switch (rule->at(kRuleKind)) {
    case '1': case 'V': return std::string("a code on file ") + file;
    case 'D': case '2': return std::string("the number of a record of file ") + file;
    case '3': case 'S': {
      const std::string values(reinterpret_cast<const char*>(&rule->at(kRuleListValues)),
                               kScreenItemLength - kRuleListValues);
      std::string out;
      bool blank_named = false;   // a blank and an empty value are both "blank"
      size_t at = 0;
      // A list "H|S| ||" with a count of 4 gives "one of H, S, blank": the third value is a blank,
      // the fourth is empty and is not named again.
      for (int n = 0; n < rule->at(kRuleListCount); ++n) {
        const size_t end = values.find('|', at);
        const std::string value = values.substr(at, end - at);
        const bool blank = value.find_first_not_of(' ') == std::string::npos;
        if (!blank || !blank_named) out += (out.empty() ? "" : ", ") + (blank ? std::string("blank") : value);
        blank_named = blank_named || blank;
        if (end == std::string::npos) break;
        at = end + 1;
      }
      return "one of " + out;
    }
    default: return "from " + limit_text(rule, kRuleLow) + " to " + limit_text(rule, kRuleHigh);
  }
}

BuildRules record_build_rules(const RecordRules& r) {
  return BuildRules{r.file, r.hours, r.hour_count, r.variables, r.variable_count, r.entered_on};
}

// Lines have no test of screens, so screen_field takes the first screen listed for a line's field.
BuildRules line_build_rules(const LineRules& r) {
  return BuildRules{r.file, r.hours, r.hour_count, r.variables, r.variable_count, nullptr};
}

// warn is static and reaches the row being built only through this pointer, which does not own the
// builder; it must be null or point at a living one.
RecordBuilder* RecordBuilder::warned = nullptr;

RecordBuilder::RecordBuilder(ImportPlan& p, const BuildRules& r, int16_t h, size_t at)
    : plan(p), rules(r), handle(h), row(at) {}

// Records the refusal and lets the work go on, so one row can gather several; put_cell may take
// one back.
void RecordBuilder::refuse(int form_column, int16_t message, const std::string& detail) {
  plan.refuse(row, form_column, message, detail);
  ok = false;
}

int RecordBuilder::column_of_field(int field) const {
  return plan.company.form.column(CsvColumn::FIELD, rules.file, field);
}

void RecordBuilder::warn(int16_t message, int16_t field) {
  if (warned == nullptr) return;
  Refusal w;
  w.line = warned->plan.rows[warned->row].line;
  const int cell = warned->plan.cell_of(warned->column_of_field(field));
  // Columns in a warning count from 1; 0 says the CSV has no column for the field.
  w.column = cell < 0 ? 0 : cell + 1;
  w.message = message;
  warned->plan.warnings.push_back(w);
}

// entered_on gets the record's handle, so the answer can change as fields are put; it is asked in
// the second pass, when the area has been filled by type.
ScreenItem* RecordBuilder::screen_field(int field) const {
  auto found = screen_fields().of_field.find({rules.file, field});
  if (found == screen_fields().of_field.end()) return nullptr;
  for (ScreenItem* item : found->second)
    if (rules.entered_on == nullptr || rules.entered_on(item->screen, handle)) return item;
  return nullptr;
}

bool RecordBuilder::code_page_text(int column, const std::string& cell, int width, std::string& bytes) {
  std::string problem;
  if (!cp437_of_utf8(cell, bytes, problem)) {
    refuse(column, MSG_INVALID_ENTRY, problem);
    return false;
  }
  // Width counts code page bytes, not those of the CSV: "é" is two bytes in UTF-8 and one here.
  if (static_cast<int>(bytes.size()) > width) {
    refuse(column, MSG_INVALID_ENTRY, "at most " + std::to_string(width) + " characters");
    return false;
  }
  return true;
}

void RecordBuilder::put_hours(int column, int field, int16_t width, const std::string& cell) {
  char text[kTextRoom] = {};
  if (cell.size() >= sizeof text) return refuse(column, MSG_INVALID_ENTRY, "an hour quantity");
  std::strcpy(text, cell.c_str());
  double value = 0;
  if (parse_hours(text, &value, width) != 0)
    return refuse(column, MSG_INVALID_ENTRY, payroll_control().hours_as_minutes ? "hours and minutes, as 7:30" : "hours, as 7.5");
  field_put(PART_DATA, static_cast<int16_t>(field), &value, handle);
}

void RecordBuilder::put_on_screen(int column, const FieldDef& f, ScreenItem* item, const std::string& cell) {
  char text[kTextRoom] = {};
  std::string bytes = cell;
  // The text must fit both the dictionary's width and the screen field's, so the smaller one
  // counts.
  if (f.type == 'T' && !code_page_text(column, cell, std::min<int>(f.width, item->at(kFieldWidth)), bytes)) return;
  // A date field of a screen takes the date whatever the dictionary calls the field.
  const bool date = f.type == 'J' || item->at(kFieldType) == 'J';
  if (date && !date_of_cell(cell, text)) return refuse(column, MSG_INVALID_ENTRY, "a date, as 2026-03-14");
  if (!date) {
    if (bytes.size() >= sizeof text) return refuse(column, MSG_INVALID_ENTRY, "a shorter value");
    std::strcpy(text, bytes.c_str());
  }
  const int16_t result = accept_typed(item, text);
  // -1 is a refusal explained with the field's rule; another nonzero result is passed on as the
  // message number.
  if (result == -1) return refuse(column, MSG_INVALID_ENTRY, rule_words(item));
  if (result != 0) refuse(column, result);
}

void RecordBuilder::put_by_type(int column, const FieldDef& f, const std::string& cell) {
  const auto number = static_cast<int16_t>(f.number);
  switch (f.type) {
    case 'T': {
      std::string bytes;
      if (code_page_text(column, cell, f.width, bytes)) field_put(PART_DATA, number, bytes.c_str(), handle);
      return;
    }
    case 'J': {
      char text[16];
      if (!date_of_cell(cell, text)) return refuse(column, MSG_INVALID_ENTRY, "a date, as 2026-03-14");
      const int32_t day = date_serial(text);
      field_put(PART_DATA, number, &day, handle);
      return;
    }
    case 'I': case 'Y': case 'L': {
      const double low = f.type == 'Y' ? 0 : f.type == 'I' ? -32768 : -2147483648.0;
      const double high = f.type == 'Y' ? 255 : f.type == 'I' ? 32767 : 2147483647.0;
      double value = 0;
      // The range is tested before the casts below, which would be undefined for a double beyond
      // int32 and would turn 300 into 44 in a one-byte field.
      if (!number_of_cell(cell, &value) || value != std::floor(value) || value < low || value > high)
        return refuse(column, MSG_INVALID_ENTRY, "a whole number from " + cell_of_number(low) + " to " + cell_of_number(high));
      const auto whole = static_cast<int32_t>(value);
      const auto small = static_cast<int16_t>(whole);
      const auto byte = static_cast<uint8_t>(whole);
      field_put(PART_DATA, number,
                f.type == 'L' ? static_cast<const void*>(&whole) : f.type == 'I' ? static_cast<const void*>(&small) : &byte,
                handle);
      return;
    }
    case 'D': case 'F': {
      double value = 0;
      if (!number_of_cell(cell, &value)) return refuse(column, MSG_INVALID_ENTRY, "a number, as -1234.5");
      field_put(PART_DATA, number, &value, handle);
      return;
    }
    default: {
      // A block of reals, one after another separated by blanks.
      std::string bytes(static_cast<size_t>(f.width), '\0');
      size_t count = 0;
      for (size_t at = 0; at < cell.size();) {
        const size_t end = std::min(cell.find(' ', at), cell.size());
        const std::string word = cell.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        double value = 0;
        // A field 16 bytes wide holds two numbers: at the third, (2 + 1) * 8 is 24 and the cell is
        // refused. Fewer numbers leave zero bytes behind them.
        if (!number_of_cell(word, &value) || (count + 1) * sizeof value > bytes.size())
          return refuse(column, MSG_INVALID_ENTRY, "at most " + std::to_string(f.width / 8) + " numbers");
        std::memcpy(&bytes[count++ * sizeof value], &value, sizeof value);
      }
      field_put(PART_DATA, number, bytes.data(), handle);
      return;
    }
  }
}

void RecordBuilder::put_cell(int form_column, const std::string& raw, bool on_screen) {
  const CsvColumn& c = plan.company.form.columns[static_cast<size_t>(form_column)];
  const FieldDef& f = *c.field;
  // Leading blanks of a text are kept as part of it; other types lose blanks at both ends. A text
  // of blanks alone becomes empty, as npos + 1 is 0.
  const std::string cell = f.type == 'T' ? raw.substr(0, raw.find_last_not_of(' ') + 1) : trimmed(raw);
  const bool of_screens = screen_fields().of_field.count({rules.file, f.number}) != 0;
  if (!on_screen) {
    if (c.hour_width != 0) return put_hours(form_column, f.number, c.hour_width, cell);
    if (!of_screens) return put_by_type(form_column, f, cell);
    // A field of the program's screens is refused only by the second pass.
    const bool was_ok = ok;
    // put_by_type is called for what it leaves in the area; cutting the list back to its old
    // length and restoring ok takes back just its own refusals.
    const size_t refused = plan.refusals.size();
    put_by_type(form_column, f, cell);
    plan.refusals.resize(refused);
    ok = was_ok;
    return;
  }
  if (c.hour_width != 0 || !of_screens) return;
  if (ScreenItem* item = screen_field(f.number)) return put_on_screen(form_column, f, item, cell);
  // None of the field's screens suits this record, so the type's own check decides, and this time
  // its refusal stands.
  put_by_type(form_column, f, cell);
}

void RecordBuilder::put_fields(bool from_row) {
  const CsvCompany& c = plan.company;
  // field_cell reads the area that put_cell changes, so all cells are taken before the first is
  // put.
  std::vector<std::pair<int, std::string>> cells;
  for (size_t column = 0; column < c.form.columns.size(); ++column) {
    const CsvColumn& col = c.form.columns[column];
    if (col.role != CsvColumn::FIELD || col.file != rules.file) continue;
    // The key of a form that is not numbered is left out: neither pass puts or checks it.
    if (rules.file == c.file && !c.form.numbered && col.field->number == c.form.key_field) continue;
    const int at = static_cast<int>(column);
    // A short row gives an empty cell for a column the CSV has, not the value in the area.
    cells.emplace_back(at, from_row && plan.cell_of(at) >= 0 ? cell_of_row(plan, row, at) : field_cell(col, handle));
  }
  for (const auto& [column, cell] : cells) put_cell(column, cell, false);
  // Starts only after the first pass is through every column, since the screens that apply may
  // hang on a field in a later column.
  for (const auto& [column, cell] : cells) put_cell(column, cell, true);
  if (ok) check_variables();
}

void RecordBuilder::check_variables() {
  const FileDef* file = plan.company.dict->file(rules.file);
  for (int16_t i = 0; i < rules.variable_count; ++i) {
    const VariableField& v = rules.variables[i];
    ScreenItem* item = screen_variable(v.screen, v.variable);
    const FieldDef* f = nullptr;
    for (const FieldDef& d : file->fields)
      if (d.part == PART_DATA && d.number == v.field) f = &d;
    if (item == nullptr || f == nullptr) continue;
    char text[kTextRoom] = {};
    if (v.text_of != nullptr) {
      v.text_of(handle, text);
    } else {
      const int column = column_of_field(v.field);
      const std::string cell = column < 0 ? "" : field_cell(plan.company.form.columns[static_cast<size_t>(column)], handle);
      std::string bytes, problem;
      if (!cp437_of_utf8(cell, bytes, problem) || bytes.size() >= sizeof text) continue;
      std::strcpy(text, bytes.c_str());
    }
    // Cleared so nothing of the previous variable remains, then bound so that accept_typed leaves
    // its result in this buffer; the binding must come before the call.
    std::memset(variable_value, 0, sizeof variable_value);
    bind_value('S', v.screen, v.variable, variable_value);
    if (accept_typed(item, text) != 0) {
      refuse(column_of_field(v.field), MSG_INVALID_ENTRY, rule_words(item));
      continue;
    }
    if (!v.stored) continue;
    const auto number = static_cast<int16_t>(v.field);
    // The variable's type says how to read the buffer and the dictionary's type how to store it:
    // an 'I' variable holding 5 goes into a 'D' field as 5.0.
    const auto type = static_cast<char>(item->at(kFieldType));
    if (type == 'T') {
      field_put(PART_DATA, number, variable_value, handle);
    } else if (f->type == 'D' || f->type == 'F') {
      const double real = variable_number(type);
      field_put(PART_DATA, number, &real, handle);
    } else {
      const auto whole = static_cast<int32_t>(variable_number(type));
      const auto small = static_cast<int16_t>(whole);
      const auto byte = static_cast<uint8_t>(whole);
      field_put(PART_DATA, number,
                f->type == 'I' ? static_cast<const void*>(&small) : f->type == 'Y' ? static_cast<const void*>(&byte) : &whole,
                handle);
    }
  }
}
