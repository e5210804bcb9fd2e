// QPAY08, the deduction table list: every deduction table of the range with its method, its
// values, one line per bracket up to the bracket that ends it (its limits, percentage and the
// amounts worked out as the deduction table program works them out, payroll/brackets.h) and
// its two bases.
//
// Bands of its report formats and their program fields:
//   5 page heading: 1 processing date, 2 page number, 3 company number, 4 company name
//   1 the page's second heading (no program fields)
//   6 a table of method G, 7 one of method N: 1 the table's number
//   8 the table's values, 2 the heading of its brackets (no program fields)
//   3 one bracket: 1 its number, 2 its upper limit, 3 its percentage, 4 its lower limit, 5 the
//     amount the brackets below it add up to, 6 the amount above which its percentage applies
//   4 the bases: 1 the first's name, 2 the second's
// Bands 6, 7, 8, 2 and 4 may also show any field of the deduction table record (file 07).
//
// Paging: every page begins with bands 5 and 1. A band is printed where it fits on the page's
// usable lines, else on a new page. A table's opening (its method band, band 8 and band 2)
// stays with its first bracket: when they do not fit together, the table begins on a new
// page. A bracket that begins a new page is preceded by the table's method band and band 2
// again, the bases band by the method band, so that every page names the table it shows.
#include "employee/deduction_table_list.h"

#include <initializer_list>

#include "core/app_state.h"
#include "employee/list_frame.h"
#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "report/report.h"
#include "screen/screen_format.h"

namespace {

enum Band : int16_t {
  BAND_TITLE = 1, BAND_BRACKET_HEADING = 2, BAND_BRACKET = 3, BAND_BASES = 4,
  BAND_PAGE_HEADING = 5, BAND_GRADUATED = 6, BAND_FLAT = 7, BAND_VALUES = 8,
};
constexpr int kNameLength = 12;

struct DeductionTableList {
  int16_t employees = -1;
  int16_t deduction_types = -1;
  int16_t deduction_tables = -1;
  FileListEntry files[4] = {{FILE_EMPLOYEES, 1, 0, &employees},
                            {FILE_DEDUCTION_TYPES, 1, 0, &deduction_types},
                            {FILE_DEDUCTION_TABLES, 1, 0, &deduction_tables},
                            {0, 0, 0, nullptr}};
  BracketTable brackets{};
  int16_t method_band = 0;     // the table's band 6 or 7, 0 for another method
  // Bands 6 and 7.
  double table = 0;
  // Band 3.
  double bracket = 0;
  double limit = 0;
  double percent = 0;
  double lower = 0;
  double accumulated = 0;
  double excess_over = 0;
  // Band 4.
  char basis_names[2][kNameLength] = {};
};
DeductionTableList program;

const ProgramIdentity kIdentity = {"Deduction Table", "02.00", 8};

int32_t start() {
  return open_list_files(program.files, &program.employees, &program.deduction_tables);
}

void bind_bands() {
  bind_page_heading(BAND_PAGE_HEADING);
  bind_value('R', BAND_GRADUATED, 1, &program.table);
  bind_value('R', BAND_FLAT, 1, &program.table);
  bind_value('R', BAND_BRACKET, 1, &program.bracket);
  bind_value('R', BAND_BRACKET, 2, &program.limit);
  bind_value('R', BAND_BRACKET, 3, &program.percent);
  bind_value('R', BAND_BRACKET, 4, &program.lower);
  bind_value('R', BAND_BRACKET, 5, &program.accumulated);
  bind_value('R', BAND_BRACKET, 6, &program.excess_over);
  bind_value('R', BAND_BASES, 1, program.basis_names[0]);
  bind_value('R', BAND_BASES, 2, program.basis_names[1]);
}

int16_t lines_of(int16_t band) { return band == 0 ? 0 : list_band(band).band_lines; }

// A new page with the page's headings, then `again` (the bands of the table printed on).
void new_page(std::initializer_list<int16_t> again) {
  begin_page(0);
  print_band(BAND_PAGE_HEADING, 0, 'N');
  print_band(BAND_TITLE, 0, 'N');
  for (int16_t band : again)
    if (band != 0) print_band(band, 0, 'N');
}

// Prints band `band` of the table where it fits, on a new page after `again` otherwise.
void print_in_table(int16_t band, std::initializer_list<int16_t> again) {
  if (!page_takes(lines_of(band))) new_page(again);
  print_band(band, 0, 'N');
}

char method_of_table() {
  char method[2] = {};
  field_get(PART_DATA, TB_METHOD, method, program.deduction_tables);
  return method[0];
}

void print_table(int32_t number) {
  program.table = number;
  const char method = method_of_table();
  program.method_band = method == 'G' ? BAND_GRADUATED : method == 'N' ? BAND_FLAT : 0;
  const double max_amount = payroll_control().max_amount;
  program.brackets = BracketTable{};
  read_brackets(program.brackets, program.deduction_tables);
  for (int k = 0; k < 2; ++k) {
    int16_t basis = 0;
    field_get(PART_DATA, static_cast<int16_t>(TB_BASIS_1 + k), &basis, program.deduction_tables);
    name_basis(basis, program.deduction_types, read_listed_record, program.basis_names[k]);
  }

  const int16_t opening = static_cast<int16_t>(lines_of(program.method_band) + lines_of(BAND_VALUES) +
                                               lines_of(BAND_BRACKET_HEADING) + lines_of(BAND_BRACKET));
  if (!page_takes(opening)) new_page({});
  for (int16_t band : std::initializer_list<int16_t>{program.method_band, BAND_VALUES, BAND_BRACKET_HEADING})
    if (band != 0) print_band(band, 0, 'N');
  BracketTable& b = program.brackets;
  for (int r = 1; r <= kBrackets; ++r) {
    const bool ends = work_out_bracket(b, r, max_amount);
    program.bracket = r;
    program.limit = b.limit[r];
    program.percent = b.percent[r];
    program.lower = b.lower[r];
    program.accumulated = b.accumulated[r];
    program.excess_over = b.excess_over[r];
    print_in_table(BAND_BRACKET, {program.method_band, BAND_BRACKET_HEADING});
    if (ends) break;
  }
  print_in_table(BAND_BASES, {program.method_band});
}

void print() {
  bind_bands();
  for_each_selected_record(program.deduction_tables, print_table);
}

const ListProgram kList = {kIdentity, "Deduction Tables", nullptr, start, 0, nullptr, print};

}  // namespace

void deduction_table_list() { run_list_program(kList); }
