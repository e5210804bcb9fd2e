// Reading and checking the rows of an import. A record is built in area 2 as the program
// builds one: the key, a new record's values, then each cell: an hour quantity through the
// hours editor, a field entered on one of the program's screens through that screen's field
// (its type, rule and conversion: accept_typed), any other field by its dictionary type; then
// the rules of the program's variables, the program's own checks and what it does before a
// write.
#include "tools/import_rows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/app_state.h"
#include "core/numbers.h"
#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/hours.h"
#include "payroll/keyed_file.h"
#include "payroll/maintenance_frame.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "screen/dates.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "tools/code_page.h"
#include "tools/iso_date.h"

namespace {

constexpr int16_t MSG_ALREADY_ENTERED = 177;
constexpr int16_t MSG_FILE_FULL = 31;
constexpr int kTextRoom = 81;   // what the line editor and accept_field work with

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The program's screen fields of each dictionary field of the file, and its variables by
// screen and number, found once in the loaded screen formats.
struct ScreenFields {
  std::map<int, std::vector<ScreenItem*>> of_field;
  std::map<std::pair<int, int>, ScreenItem*> variables;
};

ScreenFields find_screen_fields(int file) {
  ScreenFields out;
  ScreenItem* items = screen_layout().items;
  for (ScreenItem* item = items; item != nullptr && item->screen != kEndScreen; ++item) {
    if (item->type != ITEM_FIELD || !is_entry_field(item)) continue;
    const int number = get_be16(&item->at(kFieldNumber));
    if (item->at(kFieldSource) == 'V') {
      out.variables.emplace(std::make_pair(item->screen, number), item);
      continue;
    }
    if (std::memcmp(&item->at(kFieldApplication), app.application_code, 4) == 0 && item->at(kFieldFile) == file &&
        item->at(kFieldPart) == PART_DATA)
      out.of_field[number].push_back(item);
  }
  return out;
}

// What a screen field's rule asks for, in words, for a refused value.
std::string rule_words(ScreenItem* field) {
  const ScreenItem* rule = nullptr;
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
      std::string values(reinterpret_cast<const char*>(&rule->at(kRuleListValues)), kScreenItemLength - kRuleListValues);
      std::string out;
      size_t at = 0;
      for (int n = 0; n < rule->at(kRuleListCount); ++n) {
        const size_t end = values.find('|', at);
        const std::string value = values.substr(at, end - at);
        out += (n ? ", " : "") + (value.find_first_not_of(' ') == std::string::npos ? "blank" : value);
        if (end == std::string::npos) break;
        at = end + 1;
      }
      return "one of " + out;
    }
    default: {
      const std::string low(reinterpret_cast<const char*>(&rule->at(kRuleLow)), strnlen(reinterpret_cast<const char*>(&rule->at(kRuleLow)), kRuleLimitLength));
      const std::string high(reinterpret_cast<const char*>(&rule->at(kRuleHigh)), strnlen(reinterpret_cast<const char*>(&rule->at(kRuleHigh)), kRuleLimitLength));
      return "from " + trimmed(low) + " to " + trimmed(high);
    }
  }
}

// A number in the spreadsheet's form: a sign, digits with at most one point, or the
// system's own trailing sign. False for anything else.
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
  size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (at == 1 && negative) return false;
  negative = negative || text[0] == '-';
  int digits = 0, points = 0;
  for (size_t i = at; i < text.size(); ++i) {
    if (text[i] == '.') ++points;
    else if (text[i] >= '0' && text[i] <= '9') ++digits;
    else return false;
  }
  if (digits == 0 || points > 1) return false;
  *value = std::strtod(text.c_str() + at, nullptr) * (negative ? -1 : 1);
  return std::isfinite(*value);
}

// The system's date text (MM/DD/YY or MM.DD.YY, "00/00/00" for none) of a cell: YYYY-MM-DD or
// one of the programs' own forms. False for anything else.
bool date_of_cell(const std::string& cell, char* text) {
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

struct Builder {
  ImportPlan& plan;
  const ScreenFields& screens;
  int16_t handle;
  size_t row;
  bool ok = true;

  const CsvCompany& company() const { return plan.company; }
  void refuse(int form_column, int16_t message, const std::string& detail = "") {
    plan.refuse(row, form_column, message, detail);
    ok = false;
  }
  // The form column of a field of the file (for a refusal), -1 when the form has none.
  int column_of_field(int field) const { return company().form.column(CsvColumn::FIELD, company().file, field); }

  bool entered_here(const ScreenItem* item) const {
    const RecordRules* rules = company().rules;
    return rules->entered_on == nullptr || rules->entered_on(item->screen, handle);
  }
  ScreenItem* screen_field(int field) const {
    auto found = screens.of_field.find(field);
    if (found == screens.of_field.end()) return nullptr;
    for (ScreenItem* item : found->second)
      if (entered_here(item)) return item;
    return nullptr;
  }

  // A text cell in the code page, at most `width` characters; false after the refusal.
  bool code_page_text(int column, const std::string& cell, int width, std::string& bytes) {
    std::string problem;
    if (!cp437_of_utf8(cell, bytes, problem)) {
      refuse(column, MSG_INVALID_ENTRY, problem);
      return false;
    }
    if (static_cast<int>(bytes.size()) > width) {
      refuse(column, MSG_INVALID_ENTRY, "at most " + std::to_string(width) + " characters");
      return false;
    }
    return true;
  }

  void put_hours(int column, const FieldDef& f, int16_t width, const std::string& cell) {
    char text[kTextRoom] = {};
    if (cell.size() >= sizeof text) return refuse(column, MSG_INVALID_ENTRY, "an hour quantity");
    std::strcpy(text, cell.c_str());
    double value = 0;
    if (parse_hours(text, &value, width) != 0)
      return refuse(column, MSG_INVALID_ENTRY,
                    payroll_control().hours_as_minutes ? "hours and minutes, as 7:30" : "hours, as 7.5");
    field_put(PART_DATA, static_cast<int16_t>(f.number), &value, handle);
  }

  void put_on_screen(int column, const FieldDef& f, ScreenItem* item, const std::string& cell) {
    char text[kTextRoom] = {};
    std::string bytes = cell;
    if (f.type == 'T' && !code_page_text(column, cell, std::min<int>(f.width, item->at(kFieldWidth)), bytes)) return;
    // A date field of a screen takes the date whatever the dictionary calls the field.
    const bool date = f.type == 'J' || item->at(kFieldType) == 'J';
    if (date && !date_of_cell(cell, text)) return refuse(column, MSG_INVALID_ENTRY, "a date, as 2026-03-14");
    if (!date) {
      if (bytes.size() >= sizeof text) return refuse(column, MSG_INVALID_ENTRY, "a shorter value");
      std::strcpy(text, bytes.c_str());
    }
    const int16_t result = accept_typed(item, text);
    if (result == -1) return refuse(column, MSG_INVALID_ENTRY, rule_words(item));
    if (result != 0) refuse(column, result);
  }

  void put_by_type(int column, const FieldDef& f, const std::string& cell) {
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
        if (!number_of_cell(cell, &value) || value != std::floor(value) || value < low || value > high)
          return refuse(column, MSG_INVALID_ENTRY, "a whole number from " + cell_of_number(low) + " to " + cell_of_number(high));
        const auto whole = static_cast<int32_t>(value);
        const auto small = static_cast<int16_t>(whole);
        const auto byte = static_cast<uint8_t>(whole);
        field_put(PART_DATA, number, f.type == 'L' ? static_cast<const void*>(&whole)
                                     : f.type == 'I' ? static_cast<const void*>(&small) : &byte, handle);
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
          if (!number_of_cell(word, &value) || (count + 1) * sizeof value > bytes.size())
            return refuse(column, MSG_INVALID_ENTRY, "at most " + std::to_string(f.width / 8) + " numbers");
          std::memcpy(&bytes[count++ * sizeof value], &value, sizeof value);
        }
        field_put(PART_DATA, number, bytes.data(), handle);
        return;
      }
    }
  }

  // A cell in two passes: first every field by its type, so that the record holds what
  // decides which screens its fields are entered on; then those entered on a screen
  // through the screen's field. A field of the program's screens is refused only then.
  static std::string cell_text(const FieldDef& f, const std::string& raw) {
    return f.type == 'T' ? raw.substr(0, raw.find_last_not_of(' ') + 1) : trimmed(raw);
  }
  void put_cell(int form_column, const std::string& raw) {
    const CsvColumn& c = company().form.columns[static_cast<size_t>(form_column)];
    const FieldDef& f = *c.field;
    const std::string cell = cell_text(f, raw);
    if (c.hour_width != 0) return put_hours(form_column, f, c.hour_width, cell);
    if (screens.of_field.count(f.number) == 0) return put_by_type(form_column, f, cell);
    const bool was_ok = ok;
    const size_t refused = plan.refusals.size();
    put_by_type(form_column, f, cell);
    plan.refusals.resize(refused);
    ok = was_ok;
  }
  void put_cell_on_screen(int form_column, const std::string& raw) {
    const CsvColumn& c = company().form.columns[static_cast<size_t>(form_column)];
    const FieldDef& f = *c.field;
    if (c.hour_width != 0 || screens.of_field.count(f.number) == 0) return;
    const std::string cell = cell_text(f, raw);
    if (ScreenItem* item = screen_field(f.number)) return put_on_screen(form_column, f, item, cell);
    put_by_type(form_column, f, cell);
  }

  void check_variables() {
    const RecordRules* rules = company().rules;
    for (int16_t i = 0; i < rules->variable_count; ++i) {
      const VariableField& v = rules->variables[i];
      auto found = screens.variables.find({v.screen, v.variable});
      if (found == screens.variables.end()) continue;
      char text[kTextRoom] = {};
      v.text_of(handle, text);
      if (accept_typed(found->second, text) != 0) refuse(column_of_field(v.field), MSG_INVALID_ENTRY, rule_words(found->second));
    }
  }
};

// The warnings of a program's check, for the row being built.
Builder* warning_builder = nullptr;
void warn(int16_t message, int16_t field) {
  if (warning_builder == nullptr) return;
  Refusal w;
  w.line = warning_builder->plan.rows[warning_builder->row].line;
  const int column = warning_builder->column_of_field(field);
  const int cell = column < 0 ? -1 : warning_builder->plan.cell_of(column);
  w.column = cell < 0 ? 0 : cell + 1;
  w.message = message;
  warning_builder->plan.warnings.push_back(w);
}

const ScreenFields& screen_fields(const CsvCompany& c) {
  static ScreenFields fields;
  static bool found = false;
  if (!found) fields = find_screen_fields(c.file);
  found = true;
  return fields;
}

// The cell of a row for a form column: "" for a row shorter than the header.
const std::string& cell_of_row(const ImportPlan& plan, size_t row, int form_column) {
  static const std::string none;
  const int cell = plan.cell_of(form_column);
  const std::vector<std::string>& cells = plan.rows[row].cells;
  return cell < 0 || static_cast<size_t>(cell) >= cells.size() ? none : cells[static_cast<size_t>(cell)];
}

// The brackets of the table in area 2 as its bracket rows give them, each limit and
// percentage through the program's bracket screen: they replace the table's brackets from
// the first on, and the last of them ends the table (unless all 50 are given).
void put_brackets(Builder& b, const std::vector<size_t>& rows) {
  ImportPlan& plan = b.plan;
  const CsvForm& form = b.company().form;
  const RecordRules& rules = *b.company().rules;
  BracketTable table{};
  read_brackets(table, b.handle);
  std::map<int, size_t> by_number;   // bracket -> its row
  for (size_t row : rows) {
    b.row = row;
    double number = 0;
    const std::string& text = cell_of_row(plan, row, form.column(CsvColumn::BRACKET));
    if (!number_of_cell(trimmed(text), &number) || number != std::floor(number) || number < 1 || number > kBrackets) {
      b.refuse(form.column(CsvColumn::BRACKET), MSG_INVALID_ENTRY, "a bracket from 1 to " + std::to_string(kBrackets));
      continue;
    }
    const auto [at, fresh] = by_number.emplace(static_cast<int>(number), row);
    if (!fresh) {
      b.refuse(form.column(CsvColumn::BRACKET), MSG_ALREADY_ENTERED, "line " + std::to_string(plan.rows[at->second].line) + " has the same bracket");
      continue;
    }
    const CsvColumn::Role roles[2] = {CsvColumn::LIMIT, CsvColumn::PERCENT};
    double* values[2] = {&table.limit[at->first], &table.percent[at->first]};
    for (int16_t v = 0; v < 2; ++v) {
      auto item = b.screens.variables.find({rules.bracket_screen, v + 1});
      char text_in[kTextRoom] = {};
      const std::string cell = trimmed(cell_of_row(plan, row, form.column(roles[v])));
      if (item == b.screens.variables.end() || cell.size() >= sizeof text_in) continue;
      std::strcpy(text_in, cell.c_str());
      if (accept_typed(item->second, text_in) != 0) {
        b.refuse(form.column(roles[v]), MSG_INVALID_ENTRY, rule_words(item->second));
        continue;
      }
      std::memcpy(values[v], item->second->value, sizeof(double));
    }
  }
  if (!b.ok || by_number.empty()) return;
  const int count = by_number.rbegin()->first;
  b.row = by_number.rbegin()->second;
  if (static_cast<size_t>(count) != by_number.size())
    return b.refuse(form.column(CsvColumn::BRACKET), MSG_INVALID_ENTRY, "brackets numbered from 1 without a gap");
  if (count < kBrackets && !ends_table(table.limit[count], payroll_control().max_amount))
    return b.refuse(form.column(CsvColumn::LIMIT), MSG_INVALID_ENTRY, "the last bracket ends the table: its limit is 999999999");
  store_brackets(table, payroll_control().max_amount, b.handle);
}

// Builds the record of `r` in area 2: from the record on file for a change (read 'g'), else a
// new one with its key; then its row's cells and its lines. Gives true when every rule held
// (refusals collected otherwise); *read the failure of the read.
bool build_record(ImportPlan& plan, const PlannedRecord& r, int32_t existing, int16_t* read, bool report_warnings) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  *read = 0;
  if (existing > 0) {
    int32_t number = existing;
    *read = record_op(PART_DATA, &number, handle, 'g');
    if (*read != 0) return false;
  } else {
    clear_record_part(PART_DATA, handle);
    if (!c.form.numbered) field_put(PART_DATA, static_cast<int16_t>(c.form.key_field), r.code.c_str(), handle);
    if (c.rules->new_record != nullptr) c.rules->new_record(handle);
  }
  Builder b{plan, screen_fields(c), handle, r.row};
  // Every field passes its rules: a column the file lacks (or a record without a row of its
  // own) stands for the value the record has, a new record's or the one on file, as export
  // would write it.
  std::vector<std::pair<int, std::string>> cells;
  for (size_t column = 0; column < c.form.columns.size(); ++column) {
    const CsvColumn& col = c.form.columns[column];
    if (col.role != CsvColumn::FIELD || col.file != c.file) continue;
    if (!c.form.numbered && col.field->number == c.form.key_field) continue;
    const int at = static_cast<int>(column);
    cells.emplace_back(at, r.own_row && plan.cell_of(at) >= 0 ? cell_of_row(plan, r.row, at) : field_cell(col, handle));
  }
  for (const auto& [column, cell] : cells) b.put_cell(column, cell);
  for (const auto& [column, cell] : cells) b.put_cell_on_screen(column, cell);
  if (!b.ok) return false;
  if (c.rules->bracket_screen != 0 && !r.lines.empty()) put_brackets(b, r.lines);
  b.row = r.row;
  if (!b.ok) return false;
  b.check_variables();
  if (!b.ok) return false;
  if (c.rules->check != nullptr) {
    int16_t field = 0;
    warning_builder = report_warnings ? &b : nullptr;
    const int16_t refused = c.rules->check(handle, c.ledger, &field, warn);
    warning_builder = nullptr;
    if (refused != 0) b.refuse(b.column_of_field(field), refused);
  }
  if (!b.ok) return false;
  if (c.rules->before_write != nullptr) c.rules->before_write(handle);
  return true;
}

// The key of a row: a numbered file's number (*number), a keyed file's code as its field
// holds it. False after the refusal.
bool row_key(ImportPlan& plan, size_t row, int32_t capacity, int32_t* number, std::string* code) {
  CsvCompany& c = plan.company;
  const int key_column = c.form.numbered ? c.form.column(CsvColumn::NUMBER)
                                         : c.form.column(CsvColumn::FIELD, c.file, c.form.key_field);
  const int cell = plan.cell_of(key_column);
  const std::vector<std::string>& cells = plan.rows[row].cells;
  const std::string text = cell >= 0 && static_cast<size_t>(cell) < cells.size() ? cells[cell] : "";
  if (c.form.numbered) {
    double value = 0;
    if (!number_of_cell(trimmed(text), &value) || value != std::floor(value) || value < 1 || value > capacity) {
      plan.refuse(row, key_column, MSG_INVALID_ENTRY, "a number from 1 to " + std::to_string(capacity));
      return false;
    }
    *number = static_cast<int32_t>(value);
    return true;
  }
  const FieldDescriptor* key = find_descriptor(PART_DATA, static_cast<int16_t>(c.form.key_field), c.handle(c.file));
  std::string problem;
  std::string bytes;
  const std::string typed = text.substr(0, text.find_last_not_of(' ') + 1);
  if (!cp437_of_utf8(typed, bytes, problem)) {
    plan.refuse(row, key_column, MSG_INVALID_ENTRY, problem);
    return false;
  }
  if (bytes.empty() || bytes.size() > key->length) {
    plan.refuse(row, key_column, MSG_INVALID_ENTRY, "a code of 1 to " + std::to_string(key->length) + " characters");
    return false;
  }
  bytes.resize(key->length, ' ');
  const int16_t refused = c.rules->check_code != nullptr ? c.rules->check_code(bytes.c_str()) : 0;
  if (refused != 0) {
    plan.refuse(row, key_column, refused);
    return false;
  }
  *code = bytes;
  return true;
}

int32_t header_field(int16_t handle, int16_t field) {
  int32_t value = 0;
  if (read_record_waiting(PART_HEADER, 0, handle) == 0) field_get(PART_HEADER, field, &value, handle);
  return value;
}

}  // namespace

int ImportPlan::cell_of(int form_column) const {
  return form_column < 0 || static_cast<size_t>(form_column) >= cells.size() ? -1 : cells[static_cast<size_t>(form_column)];
}

void ImportPlan::refuse(size_t row, int form_column, int16_t message, const std::string& detail) {
  Refusal r;
  r.line = rows[row].line;
  const int cell = form_column < 0 ? -1 : cell_of(form_column);
  r.column = cell < 0 ? 0 : cell + 1;
  r.message = message;
  r.detail = detail;
  if (form_column >= 0 && cell < 0)
    r.detail = "\"" + company.form.columns[static_cast<size_t>(form_column)].heading + "\", which the file has no column for" +
               (detail.empty() ? "" : ": " + detail);
  refusals.push_back(r);
}

void ImportPlan::refuse_result(size_t row, int16_t result) {
  refuse(row, kWholeRow, result, result == FS_LOCKED ? "a station holds the record" : "");
}

std::string record_bytes(int16_t handle) {
  const OpenFile* file = open_file(handle);
  const FieldDescriptor* first = find_descriptor(PART_DATA, 0, handle);
  return std::string(reinterpret_cast<const char*>(first->place), file->record_length);
}

bool read_header(ImportPlan& plan) {
  const CsvForm& form = plan.company.form;
  if (plan.rows.empty()) {
    plan.refusals.push_back({1, 0, 0, "the file has no header row"});
    return false;
  }
  const CsvRow& header = plan.rows[0];
  plan.cells.assign(form.columns.size(), -1);
  bool ok = true;
  for (size_t i = 0; i < header.cells.size(); ++i) {
    const std::string heading = trimmed(header.cells[i]);
    int column = -1;
    for (size_t k = 0; k < form.columns.size() && column < 0; ++k)
      if (form.columns[k].heading == heading) column = static_cast<int>(k);
    const std::string word = heading.substr(0, heading.find(' '));
    const size_t point = word.find('.');
    const bool numeric = !word.empty() && word.find_first_not_of("0123456789.") == std::string::npos &&
                         word.find('.', point + 1) == std::string::npos && point != 0 && point + 1 != word.size();
    if (column < 0 && numeric) {
      const int file = point == std::string::npos ? plan.company.file : std::atoi(word.substr(0, point).c_str());
      const int field = std::atoi(word.substr(point == std::string::npos ? 0 : point + 1).c_str());
      column = form.column(CsvColumn::FIELD, file, field);
    }
    if (column < 0 && !heading.empty()) {
      plan.refusals.push_back({header.line, static_cast<int>(i) + 1, 0, "\"" + heading + "\" is no column of file " + form.file->name});
      ok = false;
    } else if (column >= 0 && plan.cell_of(column) >= 0) {
      plan.refusals.push_back({header.line, static_cast<int>(i) + 1, 0, "\"" + heading + "\" is a column twice"});
      ok = false;
      column = -1;
    }
    if (column >= 0) plan.cells[static_cast<size_t>(column)] = static_cast<int>(i);
    plan.columns.push_back(column);
  }
  const int key = form.numbered ? form.column(CsvColumn::NUMBER) : form.column(CsvColumn::FIELD, plan.company.file, form.key_field);
  if (ok && plan.cell_of(key) < 0) {
    plan.refusals.push_back({header.line, 0, 0, "the key column \"" + form.columns[static_cast<size_t>(key)].heading + "\" is missing"});
    ok = false;
  }
  return ok;
}

namespace {

// The rows of each record: its own row and the rows of its lines, by its key, in the order
// the records first appear; a row refused on the way (its key, its line kind) is left out.
std::vector<PlannedRecord> group_rows(ImportPlan& plan, int32_t capacity) {
  CsvCompany& c = plan.company;
  const int key_column = c.form.numbered ? c.form.column(CsvColumn::NUMBER) : c.form.column(CsvColumn::FIELD, c.file, c.form.key_field);
  std::vector<PlannedRecord> records;
  std::map<std::string, size_t> by_key;
  for (size_t row = 1; row < plan.rows.size(); ++row) {
    const std::string kind = trimmed(cell_of_row(plan, row, c.form.column(CsvColumn::LINE)));
    const CsvLineKind* line = kind.empty() ? nullptr : c.form.line_kind(kind);
    if (!kind.empty() && line == nullptr) {
      std::string kinds;
      for (const CsvLineKind& k : c.form.lines) kinds += (kinds.empty() ? "" : ", ") + k.name;
      plan.refuse(row, c.form.column(CsvColumn::LINE), MSG_INVALID_ENTRY, "empty, or one of " + kinds);
      continue;
    }
    if (line != nullptr && line->file != 0) {
      plan.refuse(row, c.form.column(CsvColumn::LINE), 0, "lines of file " + c.form.file->name + " are not imported yet");
      continue;
    }
    PlannedRecord r;
    if (!row_key(plan, row, capacity, &r.record, &r.code)) continue;
    const std::string key = c.form.numbered ? std::to_string(r.record) : r.code;
    auto [at, fresh] = by_key.emplace(key, records.size());
    if (fresh) {
      r.row = row;
      r.own_row = line == nullptr;
      records.push_back(r);
    }
    PlannedRecord& to = records[at->second];
    if (line != nullptr) {
      to.lines.push_back(row);
    } else if (!fresh && to.own_row) {
      plan.refuse(row, key_column, MSG_ALREADY_ENTERED, "line " + std::to_string(plan.rows[to.row].line) + " has the same key");
    } else if (!fresh) {
      to.row = row;
      to.own_row = true;
    }
  }
  return records;
}

}  // namespace

void plan_records(ImportPlan& plan) {
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  const int32_t capacity = header_field(handle, FIELD_CAPACITY);
  KeyedFile keyed{};
  if (!c.form.numbered)
    keyed = keyed_file(handle, c.handle(c.form.key_index), c.handle(c.rules->serial_file),
                       static_cast<int16_t>(c.form.key_field), nullptr, nullptr, nullptr);
  std::vector<uint8_t> key(static_cast<size_t>(std::max<int16_t>(keyed.key_buffer, 1)), 0);
  int adds = 0;
  const int32_t room = c.form.numbered ? 0 : capacity - header_field(handle, 2);
  for (PlannedRecord& r : group_rows(plan, capacity)) {
    int32_t existing = 0;
    if (c.form.numbered) {
      const int16_t live = record_is_live(r.record, handle);
      if (live == REC_SLOT_IN_USE) existing = r.record;
      else if (live != 0) {
        plan.refuse_result(r.row, live);
        continue;
      }
    } else {
      const int32_t found = find_exact(keyed, r.code.c_str(), key.data());
      if (found > 0) existing = found;
      else if (found != IDX_NOT_FOUND) {
        plan.refuse_result(r.row, static_cast<int16_t>(-found));
        continue;
      }
    }
    if (existing == 0 && !r.own_row) {
      for (size_t row : r.lines) plan.refuse(row, kWholeRow, MSG_NOT_ON_FILE, "the record the line belongs to");
      continue;
    }
    int16_t read = 0;
    if (existing > 0) {
      int32_t number = existing;
      read = record_op(PART_DATA, &number, handle, 'g');
      if (read != 0) {
        plan.refuse_result(r.row, read);
        continue;
      }
      r.on_file = record_bytes(handle);
      r.record = existing;
    }
    if (!build_record(plan, r, existing, &read, true)) {
      if (read != 0) plan.refuse_result(r.row, read);
      continue;
    }
    if (existing == 0) {
      r.action = PlannedRecord::ADD;
      ++adds;
      if (!c.form.numbered && adds > room) {
        plan.refuse(r.row, kWholeRow, MSG_FILE_FULL, "the file has room for " + std::to_string(room) + " more records");
        continue;
      }
    } else {
      r.action = record_bytes(handle) == r.on_file ? PlannedRecord::ON_FILE : PlannedRecord::CHANGE;
    }
    plan.records.push_back(std::move(r));
  }
}

int16_t build_planned(ImportPlan& plan, const PlannedRecord& r) {
  int16_t read = 0;
  const bool built = build_record(plan, r, r.action == PlannedRecord::CHANGE ? r.record : 0, &read, false);
  if (built) return 0;
  return read != 0 ? read : int16_t{MSG_INVALID_ENTRY};
}
