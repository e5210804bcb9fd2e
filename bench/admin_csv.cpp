// The reference of the CSV export and import in bench_admin: the same CSV text read and
// written with no checks. It moves the same records and lines between the files and the
// text through the same record operations and the same CSV library, but takes each value as
// it comes (no rules of the programs, no screens, no hour or code-page forms, no plan, no
// locks, no second reading): bench_admin runs it as a process of its own, as it runs
// qpay-admin, through the modes below.
//
//   bench_admin --csv-write INSTALLATION SOURCES NN OUT.csv   the employees of company NN
//   bench_admin --csv-read INSTALLATION SOURCES NN IN.csv     into (empty) company NN
#include "bench/admin_csv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/app_state.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "shell/shell_seams.h"
#include "tools/admin.h"
#include "tools/company_files.h"
#include "tools/csv_form.h"
#include "tools/csv_text.h"

namespace {

// Filled in order by open_reference: the form is built from the dictionary and the company's files
// are opened with it, so dict must be loaded first and stay alive as long as the rest.
struct Reference {
  Dictionary dict;
  CsvForm form;
  CompanyFiles files;
};

// Gives false at the first step that fails, and both callers then return exit status 1 before any
// record is touched.
bool open_reference(const std::string& installation, const std::string& sources, const std::string& company,
                    Reference& r) {
  install_shell_seams();
  if (!select_installation(installation)) return false;
  quiet_runtime();
  Diagnostics diag;
  std::string problem, failed;
  if (!load_dictionary(sources + "/dictionary/qpay.dict", r.dict, diag) ||
      !csv_form(r.dict, FILE_EMPLOYEES, nullptr, r.form, problem))
    return false;
  // The lengths count the ending zero: five bytes for "QPAY", three for the company number, which
  // must therefore be exactly two characters, such as "50".
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, company.c_str(), 3);
  return r.files.open(r.dict, "QPAY", company, failed) == 0;
}

// A field's stored value as plain text.
std::string plain_cell(const FieldDef& f, int16_t handle) {
  // The type letter decides the width of the variable handed to field_get by address, so each case
  // must match the stored size: 16 bits signed, 8 unsigned, 32 signed, or a double.
  const auto number = static_cast<int16_t>(f.number);
  char text[256] = {};
  switch (f.type) {
    case 'T': {
      field_get(PART_DATA, number, text, handle);
      std::string s(text);
      // Drops the padding at the end; a value of spaces alone finds no other character, npos + 1
      // wraps to 0, and the whole text is erased.
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    }
    case 'I': { int16_t v = 0; field_get(PART_DATA, number, &v, handle); return std::to_string(v); }
    case 'Y': { uint8_t v = 0; field_get(PART_DATA, number, &v, handle); return std::to_string(v); }
    case 'L': case 'J': { int32_t v = 0; field_get(PART_DATA, number, &v, handle); return std::to_string(v); }
    default: {
      double v = 0;
      field_get(PART_DATA, number, &v, handle);
      // %g drops trailing zeros, so a stored 20.50 is written as 20.5.
      std::snprintf(text, sizeof text, "%g", v);
      return text;
    }
  }
}

// A cell as the field's stored value.
void put_plain(const FieldDef& f, const std::string& cell, int16_t handle) {
  // The inverse of plain_cell, with the same widths per type letter. An empty numeric cell becomes
  // 0, and a number too large for its field is cut to its width: 300 in an 8-bit field is stored
  // as 44.
  const auto number = static_cast<int16_t>(f.number);
  switch (f.type) {
    case 'T': field_put(PART_DATA, number, cell.c_str(), handle); return;
    case 'I': { const auto v = static_cast<int16_t>(std::atoi(cell.c_str())); field_put(PART_DATA, number, &v, handle); return; }
    case 'Y': { const auto v = static_cast<uint8_t>(std::atoi(cell.c_str())); field_put(PART_DATA, number, &v, handle); return; }
    case 'L': case 'J': { const auto v = static_cast<int32_t>(std::atol(cell.c_str())); field_put(PART_DATA, number, &v, handle); return; }
    default: { const double v = std::atof(cell.c_str()); field_put(PART_DATA, number, &v, handle); return; }
  }
}

// Reads from the record the handle currently holds, so the record_op that loads it must come
// first.
int32_t get_long(int16_t field, int16_t handle) {
  int32_t v = 0;
  field_get(PART_DATA, field, &v, handle);
  return v;
}
void put_long(int16_t field, int32_t v, int16_t handle) { field_put(PART_DATA, field, &v, handle); }

}  // namespace

// Walks the employee index and writes one row per employee, followed by a row for each of its
// lines. The text is gathered in memory, so a failing record read returns 1 before the output file
// is opened.
int reference_write(const std::string& installation, const std::string& sources, const std::string& company,
                    const std::string& path) {
  Reference r;
  if (!open_reference(installation, sources, company, r)) return 1;
  const int16_t employees = r.files.handle(FILE_EMPLOYEES);
  const int16_t index = r.files.handle(FILE_EMPLOYEE_NUMBER_INDEX);
  std::string out;
  append_csv_row(out, csv_headings(r.form));
  std::vector<uint8_t> key(static_cast<size_t>(open_file(index)->record_length), 0);
  std::vector<std::string> row;
  // The same key buffer goes into every search and is not refilled here; the walk ends at the
  // first result that is not above zero.
  for (int32_t record; (record = index_search(key.data(), open_file(index)->record_length, 1, index)) > 0;) {
    if (record_op(PART_DATA, &record, employees, 'g') != 0) return 1;
    // Cells of other files' columns stay empty, the line column among them; that empty cell is how
    // reference_read recognises an employee row.
    row.assign(r.form.columns.size(), "");
    for (size_t i = 0; i < r.form.columns.size(); ++i)
      if (r.form.columns[i].role == CsvColumn::FIELD && r.form.columns[i].file == FILE_EMPLOYEES)
        row[i] = plain_cell(*r.form.columns[i].field, employees);
    append_csv_row(out, row);
    // Copied out now, because row is reused for the lines below.
    const std::string owner = row[static_cast<size_t>(r.form.column(CsvColumn::FIELD, FILE_EMPLOYEES, r.form.key_field))];
    for (const CsvLineKind& kind : r.form.lines) {
      const int16_t lines = r.files.handle(kind.file);
      for (const ChainDef& chain : r.dict.chains) {
        if (chain.owner_file != FILE_EMPLOYEES || chain.line_file != kind.file) continue;
        // Follows the chain from the employee's first line until a link of 0. The next link is
        // read from the line record still held after the body has run, so the body must not load
        // another record into lines.
        for (int32_t line = get_long(static_cast<int16_t>(chain.first_field), employees); line != 0;
             line = get_long(static_cast<int16_t>(r.dict.line_file(kind.file)->next_field), lines)) {
          if (record_op(PART_DATA, &line, lines, 'g') != 0) return 1;
          row.assign(r.form.columns.size(), "");
          row[static_cast<size_t>(r.form.column(CsvColumn::LINE))] = kind.name;
          row[static_cast<size_t>(r.form.column(CsvColumn::FIELD, FILE_EMPLOYEES, r.form.key_field))] = owner;
          for (size_t i = 0; i < r.form.columns.size(); ++i)
            if (r.form.columns[i].role == CsvColumn::FIELD && r.form.columns[i].file == kind.file)
              row[i] = plain_cell(*r.form.columns[i].field, lines);
          append_csv_row(out, row);
        }
      }
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  return 0;
}

// Adds records in row order: a line belongs to the nearest employee row above it, and the employee
// number in its own row is not consulted.
int reference_read(const std::string& installation, const std::string& sources, const std::string& company,
                   const std::string& path) {
  Reference r;
  if (!open_reference(installation, sources, company, r)) return 1;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<CsvRow> rows;
  std::string problem;
  int line_number = 0;
  if (!read_csv(text.str(), rows, problem, &line_number)) return 1;
  const int16_t employees = r.files.handle(FILE_EMPLOYEES);
  const int line_column = r.form.column(CsvColumn::LINE);
  int32_t owner = 0;
  std::map<int, std::pair<int32_t, int32_t>> ends;   // line file -> first, last of the owner
  // The owner's chain ends, once its lines are in.
  auto close_owner = [&]() -> bool {
    // Nothing to write before the first employee, or for an employee without lines, whose record
    // stays as it was added.
    if (owner == 0 || ends.empty()) return true;
    if (record_op(PART_DATA, &owner, employees, 'G') != 0) return false;
    for (const auto& [file, range] : ends)
      for (const ChainDef& chain : r.dict.chains)
        if (chain.owner_file == FILE_EMPLOYEES && chain.line_file == file) {
          put_long(static_cast<int16_t>(chain.first_field), range.first, employees);
          put_long(static_cast<int16_t>(chain.last_field), range.second, employees);
        }
    // Without this the next employee's first line would be chained behind the last line of this
    // one.
    ends.clear();
    return record_op(PART_DATA, &owner, employees, 'P') == 0;
  };
  // Row 0 holds the headings, which are skipped and not compared: cells are matched to the form's
  // columns by position.
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& cells = rows[i].cells;
    const std::string kind = line_column >= 0 ? cells[static_cast<size_t>(line_column)] : "";
    const CsvLineKind* line = kind.empty() ? nullptr : r.form.line_kind(kind);
    const int file = line == nullptr ? FILE_EMPLOYEES : line->file;
    const int16_t handle = r.files.handle(file);
    // Must come before the new employee is filled in: close_owner loads the previous one through
    // the same handle, and needs its number still in owner.
    if (line == nullptr && !close_owner()) return 1;
    // Removes what the previous row left, including the next link set in an earlier line; a short
    // row leaves its remaining fields cleared.
    clear_record_part(PART_DATA, handle);
    for (size_t c = 0; c < r.form.columns.size() && c < cells.size(); ++c)
      if (r.form.columns[c].role == CsvColumn::FIELD && r.form.columns[c].file == file)
        put_plain(*r.form.columns[c].field, cells[c], handle);
    int32_t added = 0;
    if (line == nullptr) {
      if (record_op(PART_DATA, &owner, handle, 'A') != 0) return 1;
      continue;
    }
    const LinesDef& def = *r.dict.line_file(file);
    // References into the map, so the updates below persist; a kind's first line for this owner
    // starts with both at 0.
    auto& [first, last] = ends[file];
    const auto owner_kind = static_cast<uint8_t>(FILE_EMPLOYEES);
    field_put(PART_DATA, static_cast<int16_t>(def.kind_field), &owner_kind, handle);
    put_long(static_cast<int16_t>(def.owner_field), owner, handle);
    put_long(static_cast<int16_t>(def.previous_field), last, handle);
    // The line is added before its predecessor is linked, since only the add gives its number, and
    // loading the predecessor replaces it in the handle. If lines become records 7 and 8, record 8
    // stores previous 7, then 7 is read again and rewritten with next 8, leaving first 7 and last
    // 8.
    if (record_op(PART_DATA, &added, handle, 'A') != 0) return 1;
    if (last != 0) {
      int32_t previous = last;
      if (record_op(PART_DATA, &previous, handle, 'G') != 0) return 1;
      put_long(static_cast<int16_t>(def.next_field), added, handle);
      if (record_op(PART_DATA, &previous, handle, 'P') != 0) return 1;
    }
    if (first == 0) first = added;
    last = added;
  }
  // No employee row follows the last one, so its chain ends are written here.
  return close_owner() ? 0 : 1;
}
