// `qpay-admin export FILE --company NN [-o out.csv]`: the live records of a set-up or
// employee file in the CSV form of tools/csv_form.h, read through the record operations
// (a record a station holds is waited for a while), numbered files in number order, keyed
// files in the order of their code, each owner's lines after it in chain order.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>

#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/keyed_file.h"
#include "payroll/line_chain.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "tools/csv_company.h"
#include "tools/csv_text.h"
#include "tools/iso_date.h"

namespace {

const char* const kUsage =
    "usage: qpay-admin export FILE --company NN [-o OUT.csv] [--dir DIR] [--data DIR]\n"
    "  Writes the records of a set-up or employee file of payroll company NN as CSV (to\n"
    "  standard output without -o): pay-types (05), deduction-types (06), deduction-tables\n"
    "  (07, with their brackets), wc-union-codes (09), cost-centers (11, with their lines),\n"
    "  employees (01, with their lines). See qpay-admin(1) for the columns.\n";

struct Exporter {
  CsvCompany& company;
  std::string out;
  std::vector<std::string> row;

  void begin_row() { row.assign(company.form.columns.size(), ""); }
  void end_row() { append_csv_row(out, row); }
  void put(int column, const std::string& cell) {
    if (column >= 0) row[static_cast<size_t>(column)] = cell;
  }
  void put_fields(int file, int16_t handle) {
    for (size_t i = 0; i < company.form.columns.size(); ++i) {
      const CsvColumn& c = company.form.columns[i];
      if (c.role == CsvColumn::FIELD && c.file == file) row[i] = field_cell(c, handle);
    }
  }
  // The owner's key as its line rows name it.
  std::string key_cell(int32_t record, int16_t handle) {
    if (company.form.numbered) return std::to_string(record);
    const int column = company.form.column(CsvColumn::FIELD, company.file, company.form.key_field);
    return field_cell(company.form.columns[static_cast<size_t>(column)], handle);
  }

  // The brackets of the deduction table in area 2, up to the one that ends it.
  void put_brackets(int32_t record, int16_t handle) {
    BracketTable table{};
    if (read_brackets(table, handle) != 0) return;
    const int count = std::min(bracket_count(table, payroll_control().max_amount), kBrackets);
    const std::string owner = key_cell(record, handle);
    for (int r = 1; r <= count; ++r) {
      begin_row();
      put(company.form.column(CsvColumn::LINE), kBracketLines);
      put(company.form.column(CsvColumn::NUMBER), owner);
      put(company.form.column(CsvColumn::BRACKET), std::to_string(r));
      put(company.form.column(CsvColumn::LIMIT), cell_of_number(table.limit[r]));
      put(company.form.column(CsvColumn::PERCENT), cell_of_number(table.percent[r]));
      end_row();
    }
  }

  // The lines of the record in area 2 in the chain of line file `kind.file`, in chain order.
  int16_t put_lines(const CsvLineKind& kind, int32_t record, int16_t handle) {
    const Dictionary& dict = *company.dict;
    ChainFields fields{};
    fields.owner_kind = static_cast<int16_t>(dict.line_file(kind.file)->kind_field);
    for (const ChainDef& chain : dict.chains)
      if (chain.line_file == kind.file && chain.owner_file == company.file) {
        fields.first = static_cast<int16_t>(chain.first_field);
        fields.last = static_cast<int16_t>(chain.last_field);
      }
    const int16_t lines = company.handle(kind.file);
    const LineChain chain = line_chain(lines, fields, handle, record, static_cast<uint8_t>(company.file));
    std::vector<int32_t> numbers;
    int16_t result = chain_lines(chain, &numbers);
    const std::string owner = key_cell(record, handle);
    for (size_t i = 0; result == 0 && i < numbers.size(); ++i) {
      if ((result = read_chain_line(chain, numbers[i])) != 0) break;
      begin_row();
      put(company.form.column(CsvColumn::LINE), kind.name);
      put(company.form.numbered ? company.form.column(CsvColumn::NUMBER)
                                : company.form.column(CsvColumn::FIELD, company.file, company.form.key_field),
          owner);
      put_fields(kind.file, lines);
      end_row();
    }
    return result;
  }

  // One record and what hangs from it. Gives 0 or the failure of a read.
  int16_t put_record(int32_t record) {
    const int16_t handle = company.handle(company.file);
    int16_t result = read_record_waiting(PART_DATA, record, handle);
    if (result != 0) return result;
    begin_row();
    put(company.form.column(CsvColumn::NUMBER), std::to_string(record));
    put_fields(company.file, handle);
    end_row();
    for (const CsvLineKind& kind : company.form.lines) {
      if (kind.file == 0) put_brackets(record, handle);
      else if ((result = put_lines(kind, record, handle)) != 0) return result;
    }
    return 0;
  }
};

// The live records of the file in the order of its form: by number, or by code.
int16_t export_records(Exporter& e, int32_t* failed_record) {
  CsvCompany& c = e.company;
  const int16_t handle = c.handle(c.file);
  if (c.form.numbered) {
    int16_t result = read_record_waiting(PART_HEADER, 0, handle);
    int32_t last_used = 0;
    if (result == 0) field_get(PART_HEADER, 4, &last_used, handle);
    // A slot is looked at without the lock guard: a free slot a clerk holds for an Add is
    // passed by at once, a record a clerk holds for a Change is waited for by the read.
    const int length = open_file(handle)->record_length;
    std::vector<uint8_t> slot(static_cast<size_t>(length));
    for (int32_t n = 1; result == 0 && n <= last_used; ++n) {
      *failed_record = n;
      result = fs_peek(slot.data(), n, static_cast<int16_t>(length), handle);
      if (result == 0 && !is_free_mark(slot.data(), length)) result = e.put_record(n);
    }
    return result;
  }
  KeyedFile keyed = keyed_file(handle, c.handle(c.form.key_index), handle, static_cast<int16_t>(c.form.key_field),
                               nullptr, nullptr, nullptr);
  std::vector<uint8_t> key(static_cast<size_t>(keyed.key_buffer), 0);
  for (;;) {
    const int32_t found = find_next(keyed, key.data());
    if (found == IDX_NOT_FOUND) return 0;
    *failed_record = found;
    if (found < 0) return static_cast<int16_t>(-found);
    if (const int16_t result = e.put_record(found)) return result;
  }
}

}  // namespace

int command_export(Args args) {
  if (asked_for_help(args, kUsage)) return 0;
  std::string dir, data, company, output;
  take_option(args, "--dir", &dir);
  take_option(args, "--data", &data);
  take_option(args, "--company", &company);
  take_option(args, "-o", &output);
  if (args.size() != 1 || company.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  CsvCompany c;
  if (!open_csv_company(dir, data, company, args[0], c)) return 1;
  // The program's screens tell which texts they right-justify, shown without those blanks.
  if (c.rules != nullptr && !prepare_rules(c)) return 1;
  Exporter e{c, {}, {}};
  append_csv_row(e.out, csv_headings(c.form));
  int32_t record = 0;
  if (const int16_t result = export_records(e, &record)) {
    std::cerr << "qpay-admin: record " << record << " of " << data_file_name(c.handle(c.file)) << " cannot be read: "
              << result_text(result) << (result == 6 ? "; a station holds it, export again when it is free" : "") << "\n";
    return 1;
  }
  if (output.empty()) {
    std::cout << e.out << std::flush;
    return std::cout ? 0 : 1;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << e.out;
  file.close();
  if (!file) {
    std::cerr << "qpay-admin: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
