// Reading and checking the rows of an import: the header, the rows grouped by their
// record's key, each record built by the rules of its program (tools/record_builder.h) with
// its brackets or the lines of its chains, and planned against what is on file.
#include "tools/import_rows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/app_state.h"
#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/keyed_file.h"
#include "payroll/maintenance_frame.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "tools/code_page.h"
#include "tools/record_builder.h"

namespace {

constexpr int16_t MSG_ALREADY_ENTERED = 177;
constexpr int16_t MSG_FILE_FULL = 31;
constexpr int kTextRoom = 81;   // what the line editor and accept_field work with

// Gives null when the program has no rules for lines kept in `file`; group_rows relies on that to
// turn such rows away before any line is built.
const LineRules* line_rules_of(const CsvCompany& c, int file) {
  for (int16_t k = 0; k < c.rules->line_kinds; ++k)
    if (c.rules->lines[k].file == file) return &c.rules->lines[k];
  return nullptr;
}

// The key of a row: a numbered file's number (*number), a keyed file's code as its field
// holds it. False after the refusal.
bool row_key(ImportPlan& plan, size_t row, int32_t capacity, int32_t* number, std::string* code) {
  CsvCompany& c = plan.company;
  // Exactly one of the two outputs is filled: `number` for a numbered file, `code` for a keyed
  // one. The caller picks by the same form.numbered flag.
  const int key_column = c.form.numbered ? c.form.column(CsvColumn::NUMBER)
                                         : c.form.column(CsvColumn::FIELD, c.file, c.form.key_field);
  const int cell = plan.cell_of(key_column);
  const std::vector<std::string>& cells = plan.rows[row].cells;
  // A row may be shorter than the header, so a cell beyond its end reads as empty and is then
  // refused as a bad key rather than read out of bounds.
  const std::string text = cell >= 0 && static_cast<size_t>(cell) < cells.size() ? cells[cell] : "";
  if (c.form.numbered) {
    double value = 0;
    // The floor test refuses fractions: 12.5 is refused, 12.0 passes as record 12. The range is
    // checked while the value is still a double, so the later cast to int32_t cannot overflow.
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
  // Only trailing blanks go; leading ones stay part of the code. For an empty or all-blank cell
  // find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an empty string for the
  // length check below.
  const std::string typed = text.substr(0, text.find_last_not_of(' ') + 1);
  if (!cp437_of_utf8(typed, bytes, problem)) {
    plan.refuse(row, key_column, MSG_INVALID_ENTRY, problem);
    return false;
  }
  // The length is measured after conversion, because one character may take several bytes in UTF-8
  // but takes one in the code page of the field.
  if (bytes.empty() || bytes.size() > key->length) {
    plan.refuse(row, key_column, MSG_INVALID_ENTRY, "a code of 1 to " + std::to_string(key->length) + " characters");
    return false;
  }
  // Padded with blanks to the field's full length, so "AB" and "AB " give the same code and
  // group_rows puts their rows under one key.
  bytes.resize(key->length, ' ');
  const int16_t refused = c.rules->check_code != nullptr ? c.rules->check_code(bytes.c_str()) : 0;
  if (refused != 0) {
    plan.refuse(row, key_column, refused);
    return false;
  }
  *code = bytes;
  return true;
}

// A header that can't be read gives 0. For a numbered file a capacity of 0 leaves no valid number,
// so row_key then refuses each row.
int32_t header_field(int16_t handle, int16_t field) {
  int32_t value = 0;
  if (read_record_waiting(PART_HEADER, 0, handle) == 0) field_get(PART_HEADER, field, &value, handle);
  return value;
}

// The brackets of the table in area 2 as its bracket rows give them, each limit and
// percentage through the program's bracket screen: they replace the table's brackets from
// the first on, and the last of them ends the table (unless all 50 are given).
void put_brackets(RecordBuilder& b, const std::vector<size_t>& rows) {
  ImportPlan& plan = b.plan;
  const CsvForm& form = plan.company.form;
  const RecordRules& rules = *plan.company.rules;
  BracketTable table{};
  // Starts from the table already in the record, so a limit or percentage that no row sets keeps
  // its value.
  read_brackets(table, b.handle);
  // The map is ordered, so its last entry is the highest bracket given; the gap check and the
  // refusals after the loop use it.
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
      // Variable 1 of the bracket screen is the limit and variable 2 the percentage, in the same
      // order as `roles` and `values`.
      ScreenItem* item = screen_variable(rules.bracket_screen, static_cast<int16_t>(v + 1));
      char text_in[kTextRoom] = {};
      const std::string cell = trimmed(cell_of_row(plan, row, form.column(roles[v])));
      if (item == nullptr || cell.size() >= sizeof text_in) continue;
      std::strcpy(text_in, cell.c_str());
      // The screen variable is bound to this bracket's place in the table before the text is
      // accepted, so that the accepted value lands there. Without a new binding for each row the
      // values would go to the bracket before.
      bind_value('S', rules.bracket_screen, static_cast<int16_t>(v + 1), values[v]);
      if (accept_typed(item, text_in) != 0) b.refuse(form.column(roles[v]), MSG_INVALID_ENTRY, rule_words(item));
    }
  }
  // One refused bracket keeps the whole table from being stored, and with no brackets given the
  // record's table stays as it is.
  if (!b.ok || by_number.empty()) return;
  const int count = by_number.rbegin()->first;
  b.row = by_number.rbegin()->second;
  // The numbers are distinct and start from 1 at the lowest, so the highest equals their count
  // only when none is missing. Brackets 1, 2 and 4 give a highest of 4 but a count of 3, and are
  // refused.
  if (static_cast<size_t>(count) != by_number.size())
    return b.refuse(form.column(CsvColumn::BRACKET), MSG_INVALID_ENTRY, "brackets numbered from 1 without a gap");
  if (count < kBrackets && !ends_table(table.limit[count], payroll_control().max_amount))
    return b.refuse(form.column(CsvColumn::LIMIT), MSG_INVALID_ENTRY, "the last bracket ends the table: its limit is 999999999");
  store_brackets(table, payroll_control().max_amount, b.handle);
}

// Builds the record of `r` in area 2: from the record on file for a change (read 'g'), else a
// new one with its key; then its row's cells and its brackets. Gives true when every rule
// held (refusals collected otherwise); *read the failure of the read.
bool build_record(ImportPlan& plan, const PlannedRecord& r, int32_t existing, int16_t* read, bool report_warnings) {
  // The caller tells two failures apart by *read: nonzero means the record could not be read and
  // nothing has been refused yet, while zero with a false result means the refusals are already in
  // the plan.
  CsvCompany& c = plan.company;
  const int16_t handle = c.handle(c.file);
  *read = 0;
  if (existing > 0) {
    int32_t number = existing;
    *read = record_op(PART_DATA, &number, handle, 'g');
    if (*read != 0) return false;
  } else {
    // The area still holds whatever record was built before; without clearing it, fields that the
    // rows don't give would carry over into the new record.
    clear_record_part(PART_DATA, handle);
    if (!c.form.numbered) field_put(PART_DATA, static_cast<int16_t>(c.form.key_field), r.code.c_str(), handle);
    if (c.rules->new_record != nullptr) c.rules->new_record(handle);
  }
  RecordBuilder b(plan, record_build_rules(*c.rules), handle, r.row);
  b.put_fields(r.own_row);
  if (!b.ok) return false;
  if (c.rules->bracket_screen != 0 && !r.lines.empty()) put_brackets(b, r.lines);
  // put_brackets leaves b.row at a bracket row. It is set back so that a refusal by the record
  // check below points at the record's own row.
  b.row = r.row;
  if (!b.ok) return false;
  if (c.rules->check != nullptr) {
    int16_t field = 0;
    // The check takes a plain function for its warnings, so the builder they belong to is handed
    // over in a static, set only around the call. It stays null when build_planned builds again,
    // so the same warnings aren't collected twice.
    RecordBuilder::warned = report_warnings ? &b : nullptr;
    const int16_t refused = c.rules->check(handle, c.ledger, &field, RecordBuilder::warn);
    RecordBuilder::warned = nullptr;
    if (refused != 0) b.refuse(b.column_of_field(field), refused);
  }
  if (!b.ok) return false;
  // Runs after every check has passed and before the callers take the record's bytes, so what it
  // changes is part of both the comparison with the file and the bytes kept for an addition.
  if (c.rules->before_write != nullptr) c.rules->before_write(handle);
  return true;
}

// Builds line `l` in area 2 of its line file and checks it; true when its rules held.
bool build_line(ImportPlan& plan, const PlannedLine& l, bool from_area) {
  const int16_t handle = plan.company.handle(l.rules->file);
  // With from_area the caller has already read the line on file into the area, and the row's cells
  // go on top of it; otherwise the line starts from a cleared area.
  if (!from_area) clear_record_part(PART_DATA, handle);
  RecordBuilder b(plan, line_build_rules(*l.rules), handle, l.row);
  b.put_fields(true);
  if (b.ok && l.rules->check != nullptr) {
    int16_t field = 0;
    if (const int16_t refused = l.rules->check(handle, &field)) b.refuse(b.column_of_field(field), refused);
  }
  return b.ok;
}

std::string line_key(const PlannedLine& l, int16_t handle) {
  // The key is taken from area 2, so the line must be there when this is called. The string is
  // made with an explicit length because a key may contain zero bytes, which would otherwise cut
  // it short.
  uint8_t key[kMaxLineKeyLength] = {};
  l.rules->order.key_of(handle, key);
  return std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(l.rules->order.length));
}

// Whether the record or line built in area 2 of file `file` is the one on file (`on_file`, its
// bytes): the same bytes but in fields whose cells are the same, as a text on file that the
// program would justify otherwise reads. A row that reads as its record is no change, so
// that the same file imported again leaves every record as it is.
bool reads_as_on_file(const CsvForm& form, int file, int16_t handle, const std::string& on_file) {
  // Copied first, since the area is about to be overwritten with the record on file and has to be
  // put back at the end.
  const std::string built = record_bytes(handle);
  if (built == on_file) return true;
  std::vector<std::string> cells;
  for (const CsvColumn& column : form.columns)
    if (column.role == CsvColumn::FIELD && column.file == file) cells.push_back(field_cell(column, handle));
  // The same cell routine now reads the fields on file, so both sides are compared as the text an
  // import file would show.
  restore_area(handle, on_file);
  const uint8_t* area = find_descriptor(PART_DATA, 0, handle)->place;
  std::string merged = built;
  size_t at = 0;
  for (const CsvColumn& column : form.columns) {
    // The order of the tests matters: `at` moves on only for field columns of this file, the same
    // ones that filled `cells`, so the two stay in step.
    if (column.role != CsvColumn::FIELD || column.file != file || field_cell(column, handle) != cells[at++]) continue;
    const FieldDescriptor* d = find_descriptor(PART_DATA, static_cast<int16_t>(column.field->number), handle);
    const auto offset = static_cast<size_t>(d->place - area);
    // Where both read alike, the bytes on file are taken. If a field holds "7 " on file and " 7"
    // as built and both read "7", the difference vanishes. The lengths are equal, so the offsets
    // of later fields still hold.
    merged.replace(offset, d->length, on_file, offset, d->length);
  }
  restore_area(handle, built);
  // A difference left over lies in a field whose cell changed or in bytes that no column shows,
  // and either counts as a change.
  return merged == on_file;
}

// The lines of record `r`'s chains that its rows give: each built and checked, found on
// file by its key (unchanged, or to be changed) or to be added. `record` is the record on
// file (0: a new one), its area 2 holding it. Gives the lines to add by line file.
std::map<int, int> plan_lines(ImportPlan& plan, PlannedRecord& r, int32_t record) {
  CsvCompany& c = plan.company;
  std::map<int, int> adds;
  std::map<std::pair<int, std::string>, std::pair<int32_t, std::string>> on_file;   // (file, key) -> line, bytes
  std::map<std::pair<int, std::string>, size_t> seen;                               // (file, key) -> its row
  if (record > 0) {
    for (int16_t k = 0; k < c.rules->line_kinds; ++k) {
      const LineRules& rules = c.rules->lines[k];
      const int16_t handle = c.handle(rules.file);
      LineChain chain = line_chain(handle, rules.chain, c.handle(c.file), record, static_cast<uint8_t>(c.file));
      std::vector<int32_t> lines;
      int16_t result = chain_lines(chain, &lines);
      for (size_t i = 0; result == 0 && i < lines.size(); ++i) {
        // The break keeps the failing result, so the test after the loop refuses the record's row
        // and no lines are planned against a half-read chain.
        if ((result = read_chain_line(chain, lines[i])) != 0) break;
        // line_key uses only the rules of the line, so a probe without a row is enough to get the
        // key of the line just read into the area.
        PlannedLine probe;
        probe.rules = &rules;
        on_file[{rules.file, line_key(probe, handle)}] = {lines[i], record_bytes(handle)};
      }
      if (result != 0) {
        plan.refuse_result(r.row, result);
        return adds;
      }
    }
  }
  for (size_t row : r.lines) {
    PlannedLine l;
    l.row = row;
    l.rules = line_rules_of(c, c.form.line_kind(trimmed(cell_of_row(plan, row, c.form.column(CsvColumn::LINE))))->file);
    const int16_t handle = c.handle(l.rules->file);
    // The first build starts from a cleared area and serves to get the key. A line found on file
    // is built a second time over its stored bytes, so that fields the import has no column for
    // keep their values.
    if (!build_line(plan, l, false)) continue;
    const std::string key = line_key(l, handle);
    // Keys are compared within one line file only; lines of different kinds may share a key. The
    // first row with a key stands and later ones are refused, naming the first row's line.
    const auto [at, fresh] = seen.emplace(std::make_pair(l.rules->file, key), row);
    if (!fresh) {
      plan.refuse(row, kWholeRow, l.rules->duplicate_message, "line " + std::to_string(plan.rows[at->second].line) + " has the same key");
      continue;
    }
    const auto found = on_file.find({l.rules->file, key});
    if (found == on_file.end()) {
      l.action = Planned::ADD;
      l.built = record_bytes(handle);
      ++adds[l.rules->file];
    } else {
      // The line on file, with the row's values.
      int32_t line = found->second.first;
      if (record_op(PART_DATA, &line, handle, 'g') != 0 || !build_line(plan, l, true)) continue;
      l.record = line;
      l.on_file = found->second.second;
      // The comparison puts the built line back in the area, so it can be made without losing what
      // was built.
      l.action = reads_as_on_file(c.form, l.rules->file, handle, l.on_file) ? Planned::ON_FILE : Planned::CHANGE;
    }
    r.chain_lines.push_back(l);
  }
  return adds;
}


}  // namespace

bool PlannedRecord::changes() const {
  // A record that is itself unchanged still counts as a change when one of its lines is to be
  // added or changed.
  if (action != Planned::ON_FILE) return true;
  for (const PlannedLine& l : chain_lines)
    if (l.action != Planned::ON_FILE) return true;
  return false;
}

// Translates a column of the form to its position in the file's rows; -1 when there is no such
// form column or the file doesn't have it.
int ImportPlan::cell_of(int form_column) const {
  return form_column < 0 || static_cast<size_t>(form_column) >= cells.size() ? -1 : cells[static_cast<size_t>(form_column)];
}

void ImportPlan::refuse(size_t row, int form_column, int16_t message, const std::string& detail) {
  Refusal r;
  r.line = rows[row].line;
  const int cell = form_column < 0 ? -1 : cell_of(form_column);
  // Refusals count columns from 1, with 0 for the row as a whole: cell 2 is reported as column 3.
  // A form column the file lacks also gives 0, and its heading goes into the detail instead.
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
  // Descriptor 0 marks the start of the data area, so this copies one full record from there. The
  // copy stays valid when the area is reused.
  return std::string(reinterpret_cast<const char*>(first->place), file->record_length);
}

bool read_header(ImportPlan& plan) {
  const CsvForm& form = plan.company.form;
  if (plan.rows.empty()) {
    plan.refusals.push_back({1, 0, 0, "the file has no header row"});
    return false;
  }
  const CsvRow& header = plan.rows[0];
  // Two maps are filled here: plan.cells leads from a form column to its cell, plan.columns from a
  // cell to its form column. Both use -1 for none.
  plan.cells.assign(form.columns.size(), -1);
  bool ok = true;
  for (size_t i = 0; i < header.cells.size(); ++i) {
    const std::string heading = trimmed(header.cells[i]);
    int column = -1;
    for (size_t k = 0; k < form.columns.size() && column < 0; ++k)
      if (form.columns[k].heading == heading) column = static_cast<int>(k);
    // A heading that matches no name may still begin with a field number: "12 Rate" is field 12 of
    // the import's own file, "3.12 Rate" field 12 of file 3. Only the part before the first blank
    // counts.
    const std::string word = heading.substr(0, heading.find(' '));
    const size_t point = word.find('.');
    // Accepts digits with at most one point, which may be neither first nor last: "3.12" passes,
    // ".5", "5." and "1.2.3" don't. Without a point, npos + 1 wraps to 0, and the tests still hold
    // for a word that isn't empty.
    const bool numeric = !word.empty() && word.find_first_not_of("0123456789.") == std::string::npos &&
                         word.find('.', point + 1) == std::string::npos && point != 0 && point + 1 != word.size();
    if (column < 0 && numeric) {
      const int file = point == std::string::npos ? plan.company.file : std::atoi(word.substr(0, point).c_str());
      const int field = std::atoi(word.substr(point == std::string::npos ? 0 : point + 1).c_str());
      column = form.column(CsvColumn::FIELD, file, field);
    }
    // A column with an empty heading is let through and ignored; only a heading with text that
    // matches nothing is refused. The loop goes on after a refusal, so one pass reports every bad
    // heading.
    if (column < 0 && !heading.empty()) {
      plan.refusals.push_back({header.line, static_cast<int>(i) + 1, 0, "\"" + heading + "\" is no column of file " + form.file->name});
      ok = false;
    } else if (column >= 0 && plan.cell_of(column) >= 0) {
      plan.refusals.push_back({header.line, static_cast<int>(i) + 1, 0, "\"" + heading + "\" is a column twice"});
      ok = false;
      // The first column with the heading keeps its place in plan.cells; the second is entered as
      // no column.
      column = -1;
    }
    if (column >= 0) plan.cells[static_cast<size_t>(column)] = static_cast<int>(i);
    // Added for ignored and refused headings too, so that the index into plan.columns stays equal
    // to the cell's index.
    plan.columns.push_back(column);
  }
  const int key = form.numbered ? form.column(CsvColumn::NUMBER) : form.column(CsvColumn::FIELD, plan.company.file, form.key_field);
  // Looked for only when the headings were all accepted, as a misspelt key heading would otherwise
  // be reported twice.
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
  // Row 0 is the header, already read by read_header.
  for (size_t row = 1; row < plan.rows.size(); ++row) {
    const std::string kind = trimmed(cell_of_row(plan, row, c.form.column(CsvColumn::LINE)));
    const CsvLineKind* line = kind.empty() ? nullptr : c.form.line_kind(kind);
    if (!kind.empty() && line == nullptr) {
      std::string kinds;
      for (const CsvLineKind& k : c.form.lines) kinds += (kinds.empty() ? "" : ", ") + k.name;
      plan.refuse(row, c.form.column(CsvColumn::LINE), MSG_INVALID_ENTRY, "empty, or one of " + kinds);
      continue;
    }
    // A kind with file 0 has no line file of its own and passes here without line rules.
    if (line != nullptr && line->file != 0 && line_rules_of(c, line->file) == nullptr) {
      plan.refuse(row, c.form.column(CsvColumn::LINE), 0, line->name + " are kept by no program and are not imported");
      continue;
    }
    PlannedRecord r;
    if (!row_key(plan, row, capacity, &r.record, &r.code)) continue;
    const std::string key = c.form.numbered ? std::to_string(r.record) : r.code;
    // Maps the key to an index in `records` rather than to a pointer, because the vector may move
    // its elements as it grows.
    auto [at, fresh] = by_key.emplace(key, records.size());
    if (fresh) {
      // When a line row comes first, r.row is only provisional, so that refusals have a row to
      // name until the record's own row turns up.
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
      // The record's own row came after some of its lines. It takes over as the row to report,
      // while the record keeps its place in the order.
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
  // For a numbered file `keyed` stays zeroed, so the minimum of 1 keeps the buffer from being
  // empty.
  std::vector<uint8_t> key(static_cast<size_t>(std::max<int16_t>(keyed.key_buffer, 1)), 0);
  int adds = 0;
  const int32_t room = c.form.numbered ? 0 : capacity - header_field(handle, 2);
  std::map<int, int> line_adds;   // by line file
  for (PlannedRecord& r : group_rows(plan, capacity)) {
    int32_t existing = 0;
    if (c.form.numbered) {
      const int16_t live = record_is_live(r.record, handle);
      // Three outcomes: the slot is in use and the record is changed, 0 means the slot is free and
      // a record is added, and anything else is a failure that is refused.
      if (live == REC_SLOT_IN_USE) existing = r.record;
      else if (live != 0) {
        plan.refuse_result(r.row, live);
        continue;
      }
    } else {
      // A positive result is the record's number. A negative one other than IDX_NOT_FOUND carries
      // a failure code, whose sign is turned for the refusal.
      const int32_t found = find_exact(keyed, r.code.c_str(), key.data());
      if (found > 0) existing = found;
      else if (found != IDX_NOT_FOUND) {
        plan.refuse_result(r.row, static_cast<int16_t>(-found));
        continue;
      }
    }
    if (existing == 0 && !r.own_row) {
      // Line rows alone can't create a record. Each of them is refused, so that every row affected
      // shows up in the report.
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
      // Taken before build_record overwrites the area, because the comparison further down needs
      // the bytes as they were on file.
      r.on_file = record_bytes(handle);
      r.record = existing;
      if (c.rules->line_kinds > 0 && !r.lines.empty() && (read = read_chains(plan, r, existing, &r.chains)) != 0) {
        plan.refuse_result(r.row, read);
        continue;
      }
    }
    if (!build_record(plan, r, existing, &read, true)) {
      if (read != 0) plan.refuse_result(r.row, read);
      continue;
    }
    if (existing == 0) {
      r.action = Planned::ADD;
      r.built = record_bytes(handle);
      ++adds;
      // With room for 2 records, the third addition and those after it are refused. A numbered
      // file needs no such test, since row_key has already held the number within the capacity.
      if (!c.form.numbered && adds > room) {
        plan.refuse(r.row, kWholeRow, MSG_FILE_FULL, "the file has room for " + std::to_string(room) + " more records");
        continue;
      }
    } else {
      r.action = reads_as_on_file(c.form, c.file, handle, r.on_file) ? Planned::ON_FILE : Planned::CHANGE;
    }
    if (c.rules->line_kinds > 0 && !r.lines.empty()) {
      // The finished record is saved before its lines are planned and put back after them.
      const std::string owner = record_bytes(handle);
      for (const auto& [file, count] : plan_lines(plan, r, existing)) line_adds[file] += count;
      // Reading the chains on file may have used the record's area: it holds the record again.
      restore_area(handle, owner);
    }
    // Records that were turned away above don't reach this point, so plan.records leaves them out;
    // their refusals stay in plan.refusals.
    plan.records.push_back(std::move(r));
  }
  // The line files must have room for the lines to add.
  for (const auto& [file, count] : line_adds) {
    const int16_t lines = c.handle(file);
    const int32_t line_room = header_field(lines, FIELD_CAPACITY) - header_field(lines, 2);
    if (count <= line_room) continue;
    int over = count - line_room;
    // Goes backwards so that the lines given first keep their room. With 5 lines to add and room
    // for 3, `over` is 2 and the last two additions are refused; changed lines take no room and
    // are passed over.
    for (auto r = plan.records.rbegin(); r != plan.records.rend() && over > 0; ++r)
      for (auto l = r->chain_lines.rbegin(); l != r->chain_lines.rend() && over > 0; ++l)
        if (l->action == Planned::ADD && l->rules->file == file) {
          plan.refuse(l->row, kWholeRow, MSG_FILE_FULL, "the line file has room for " + std::to_string(line_room) + " more lines");
          // refuse doesn't know about line files, so the file is set on the refusal it has just
          // appended.
          plan.refusals.back().file = file;
          --over;
        }
  }
}

int16_t build_planned(ImportPlan& plan, const PlannedRecord& r) {
  const int16_t handle = plan.company.handle(plan.company.file);
  if (r.action == Planned::ADD) {
    // An addition is restored from the bytes kept while planning. A change is instead read and
    // built again, so it rests on the record as it is on file now.
    restore_area(handle, r.built);
    return 0;
  }
  int16_t read = 0;
  const bool built = build_record(plan, r, r.record, &read, false);
  if (built) return 0;
  // A failed read returns its own code. When a rule refused the record instead, the details are in
  // plan.refusals and this general code only signals that the build failed.
  return read != 0 ? read : int16_t{MSG_INVALID_ENTRY};
}

void build_planned_line(ImportPlan& plan, const PlannedLine& l) {
  // For a line already on file, area 2 must hold that line before the call, since build_line then
  // starts from the area instead of clearing it.
  if (l.action == Planned::ADD) restore_area(plan.company.handle(l.rules->file), l.built);
  else build_line(plan, l, true);
}

void restore_area(int16_t handle, const std::string& bytes) {
  // Writes as many bytes as it is given, so `bytes` must come from record_bytes of the same file;
  // a longer string would run past the record.
  std::memcpy(find_descriptor(PART_DATA, 0, handle)->place, bytes.data(), bytes.size());
}

int16_t read_chains(ImportPlan& plan, const PlannedRecord&, int32_t record, std::string* chains) {
  CsvCompany& c = plan.company;
  // The result is one string of "number:bytes" for each line, in chain order and kind by kind. A
  // line added, removed, moved or altered therefore gives a different string, and a record without
  // lines gives an empty one.
  chains->clear();
  for (int16_t k = 0; k < c.rules->line_kinds; ++k) {
    const LineRules& rules = c.rules->lines[k];
    LineChain chain = line_chain(c.handle(rules.file), rules.chain, c.handle(c.file), record, static_cast<uint8_t>(c.file));
    std::vector<int32_t> lines;
    int16_t result = chain_lines(chain, &lines);
    for (size_t i = 0; result == 0 && i < lines.size(); ++i) {
      result = read_chain_line(chain, lines[i]);
      *chains += std::to_string(lines[i]) + ":" + record_bytes(c.handle(rules.file));
    }
    // The first failure ends the reading, and `chains` is then incomplete, so callers must look at
    // the result before using it.
    if (result != 0) return result;
  }
  return 0;
}
