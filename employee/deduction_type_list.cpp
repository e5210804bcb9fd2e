// QPAY09, the deduction type list: every deduction type of the range with its six amounts,
// subtotals of the amounts at the chosen points and grand totals at the end; then, when
// the clerk asks for them, the company's summaries: the deduction types it names with their
// values and the pay types it names.
//
// Bands of its report formats and their program fields:
//   1 page heading: 1 processing date, 2 page number, 3 company number, 4 company name
//   2 one deduction type: 1 number, 2..7 amounts 1..6; its other fields are read from the
//     deduction type record (file 06)
//   3 subtotals, 4 grand totals: 1..6 the amounts 1..6
//   5 the summaries' start: 1 whether the company lists deduction types in its summary (Y/N)
//   6 one deduction type of the summary: 1 its number, 2 its value; fields of file 06
//   7 the pay types' summary: 1 whether the company lists pay types in it (Y/N)
//   8 one pay type of the summary: 1 its number; fields of the pay type record (file 05)
#include "employee/deduction_type_list.h"

#include <cstring>

#include "core/app_state.h"
#include "core/numbers.h"
#include "employee/list_frame.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "report/report.h"
#include "screen/screen_format.h"

namespace {

enum Band : int16_t {
  BAND_HEADING = 1, BAND_DEDUCTION_TYPE = 2, BAND_SUBTOTALS = 3, BAND_TOTALS = 4,
  BAND_SUMMARIES = 5, BAND_SUMMARY_DEDUCTION = 6, BAND_PAY_TYPE_SUMMARY = 7,
  BAND_SUMMARY_PAY_TYPE = 8,
};
constexpr int16_t SCR_OPTIONS = 7;   // "Print Summaries (Y/N)"
constexpr int kAmounts = 6;
constexpr int16_t kTotalPlaces = 4;

struct DeductionTypeList {
  int16_t employees = -1;
  int16_t pay_types = -1;
  int16_t deduction_types = -1;
  FileListEntry files[4] = {{FILE_EMPLOYEES, 1, 0, &employees},
                            {FILE_PAY_TYPES, 1, 0, &pay_types},
                            {FILE_DEDUCTION_TYPES, 1, 0, &deduction_types},
                            {0, 0, 0, nullptr}};
  char summaries[2] = "Y";   // the clerk's answer on the options screen
  // Band 2.
  double number = 0;
  double amounts[kAmounts] = {};
  // Bands 3 and 4.
  double subtotals[kAmounts] = {};
  double totals[kAmounts] = {};
  // Bands 5 to 8.
  char deduction_summary[2] = {};
  char pay_type_summary[2] = {};
  double summary_number = 0;
  double summary_value = 0;
};
DeductionTypeList program;

const ProgramIdentity kIdentity = {"Deduction Type Print", "02.01", 9};

int32_t start() {
  bind_value('S', SCR_OPTIONS, 1, program.summaries);
  return open_list_files(program.files, &program.employees, &program.deduction_types);
}

void reset_options() { std::strcpy(program.summaries, "Y"); }

void bind_bands() {
  bind_page_heading(BAND_HEADING);
  bind_value('R', BAND_DEDUCTION_TYPE, 1, &program.number);
  for (int k = 0; k < kAmounts; ++k) {
    const auto field = static_cast<int16_t>(1 + k);
    bind_value('R', BAND_DEDUCTION_TYPE, static_cast<int16_t>(2 + k), &program.amounts[k]);
    bind_value('R', BAND_SUBTOTALS, field, &program.subtotals[k]);
    bind_value('R', BAND_TOTALS, field, &program.totals[k]);
  }
  bind_value('R', BAND_SUMMARIES, 1, program.deduction_summary);
  bind_value('R', BAND_SUMMARY_DEDUCTION, 1, &program.summary_number);
  bind_value('R', BAND_SUMMARY_DEDUCTION, 2, &program.summary_value);
  bind_value('R', BAND_PAY_TYPE_SUMMARY, 1, program.pay_type_summary);
  bind_value('R', BAND_SUMMARY_PAY_TYPE, 1, &program.summary_number);
}

// a + b, to the 4 places an amount is stored with.
double add_amounts(double a, double b) {
  double sum = a + b;
  round_decimal(&sum, kTotalPlaces, 'N');
  return sum;
}

void print_deduction_type(int32_t number) {
  program.number = number;
  for (int k = 0; k < kAmounts; ++k) {
    double amount = 0;
    field_get(PART_DATA, static_cast<int16_t>(DT_AMOUNT_1 + k), &amount, program.deduction_types);
    program.amounts[k] = amount;
    program.subtotals[k] = add_amounts(program.subtotals[k], amount);
    program.totals[k] = add_amounts(program.totals[k], amount);
  }
  print_band_paged(BAND_DEDUCTION_TYPE, 1);
  if (page_number() > 0 && take_subtotal_point(number)) {
    print_band_paged(BAND_SUBTOTALS, 1);
    std::memset(program.subtotals, 0, sizeof program.subtotals);
  }
}

// A Y/N answer of the company header: 'Y', or 'N' for anything else (a blank among them).
char header_answer(int16_t field) {
  char text[2] = {};
  field_get(PART_HEADER, field, text, program.employees);
  return text[0] == 'Y' ? 'Y' : 'N';
}

// The record of a summary entry, read when `number` is one of the file's records in use.
bool read_summary_record(int16_t number, int16_t handle) {
  return number >= 1 && number <= read_capacity(handle) && read_listed_record(number, handle);
}

void print_summaries() {
  int32_t header = 0;
  if (record_op(PART_HEADER, &header, program.employees, 'g') != 0) return;
  program.deduction_summary[0] = header_answer(CTL_DEDUCTION_SUMMARY);
  program.pay_type_summary[0] = header_answer(CTL_PAY_TYPE_SUMMARY);
  // The entries, taken before any record is read: the header's buffer stays as read.
  int16_t deductions[kSummaryDeductions] = {};
  double values[kSummaryDeductions] = {};
  int16_t pay_types[kSummaryPayTypes] = {};
  for (int k = 0; k < kSummaryDeductions && program.deduction_summary[0] == 'Y'; ++k) {
    field_get(PART_HEADER, static_cast<int16_t>(CTL_SUMMARY_DEDUCTION_1 + 2 * k), &deductions[k], program.employees);
    field_get(PART_HEADER, static_cast<int16_t>(CTL_SUMMARY_DEDUCTION_1 + 2 * k + 1), &values[k], program.employees);
  }
  for (int k = 0; k < kSummaryPayTypes && program.pay_type_summary[0] == 'Y'; ++k)
    field_get(PART_HEADER, static_cast<int16_t>(CTL_SUMMARY_PAY_TYPE_1 + k), &pay_types[k], program.employees);

  print_band_paged(BAND_SUMMARIES, 1);
  for (int k = 0; k < kSummaryDeductions; ++k) {
    if (!read_summary_record(deductions[k], program.deduction_types)) continue;
    program.summary_number = deductions[k];
    program.summary_value = values[k];
    print_band_paged(BAND_SUMMARY_DEDUCTION, 1);
  }
  print_band_paged(BAND_PAY_TYPE_SUMMARY, 1);
  for (int16_t number : pay_types) {
    if (!read_summary_record(number, program.pay_types)) continue;
    program.summary_number = number;
    print_band_paged(BAND_SUMMARY_PAY_TYPE, 1);
  }
}

void print() {
  std::memset(program.subtotals, 0, sizeof program.subtotals);
  std::memset(program.totals, 0, sizeof program.totals);
  bind_bands();
  for_each_selected_record(program.deduction_types, print_deduction_type);
  if (page_number() > 0) print_band_paged(BAND_TOTALS, 1);
  if (program.summaries[0] == 'Y') print_summaries();
}

const ListProgram kList = {kIdentity, "Deduction Types", "Deduction Type", start,
                           SCR_OPTIONS, reset_options, print};

}  // namespace

void deduction_type_list() { run_list_program(kList); }
