// QPAY07, the pay type list: every pay type of the range with its paid leave, rate label,
// kind and three default hour quantities, subtotals of the hours at the chosen points and
// grand totals at the end.
//
// Bands of its report formats and their program fields:
//   1 page heading: 1 processing date, 2 page number, 3 company number, 4 company name
//   2 one pay type: 1 number, 2 paid leave, 3 rate label, 4 kind, 5..7 hours 1..3 (width
//     12), 8 legend; its other fields are read from the pay type record (file 05)
//   3 subtotals, 4 grand totals: 1..3 hours 1..3 (width 13)
#include "employee/pay_type_list.h"

#include <cstring>

#include "employee/list_frame.h"
#include "payroll/control_values.h"
#include "payroll/hours.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "report/report.h"
#include "screen/screen_format.h"
#include "core/app_state.h"

namespace {

// Prints one band for each selected pay type and carries two sets of hour sums along the way. The
// list program gets start and print through kList; start opens the files and yields the handles
// that every field read needs. print binds the bands to the members of program once, and from then
// on a band shows whatever those members hold when it is printed. So each step fills its texts
// first and prints its band after.
enum Band : int16_t { BAND_HEADING = 1, BAND_PAY_TYPE = 2, BAND_SUBTOTALS = 3, BAND_TOTALS = 4 };
constexpr int kHourGroups = 3;
constexpr int16_t kHourFields[kHourGroups] = {PT_HOURS_1, PT_HOURS_2, PT_HOURS_3};
constexpr int16_t kPayTypeHoursWidth = 12;
constexpr int16_t kTotalHoursWidth = 13;

// Indexed by the stored kind, so the order is fixed: 0 is Regular, 5 Mandatory Regular. The
// longest name has 18 characters and just fits kind with its zero.
const char* const kKindNames[] = {
    "Regular", "Overtime", "Premium", "Other 1", "Other 2", "Mandatory Regular",
    "Mandatory Overtime", "Mandatory Premium", "Mandatory Other 1", "Mandatory Other 2",
};

// files holds the addresses of this object's own handles, so a copy would still fill those of the
// original.
struct PayTypeList {
  int16_t employees = -1;
  int16_t pay_types = -1;
  FileListEntry files[3] = {{FILE_EMPLOYEES, 1, 0, &employees},
                            {FILE_PAY_TYPES, 1, 0, &pay_types},
                            {0, 0, 0, nullptr}};
  // Band 2.
  double number = 0;
  // The texts are copied in without a length check. Each array fits its longest one exactly, here
  // Vacation with 8 characters and a zero, so a longer wording needs a larger array.
  char leave[9] = {};
  char rate_label[14] = {};
  char kind[19] = {};
  char hours_text[kHourGroups][14] = {};
  char legend[23] = {};
  // Bands 3 and 4.
  double subtotals[kHourGroups] = {};
  double totals[kHourGroups] = {};
  char subtotal_text[kHourGroups][14] = {};
  char total_text[kHourGroups][14] = {};
};
PayTypeList program;

const ProgramIdentity kIdentity = {"Pay Type Print", "02.00", 7};

int32_t start() { return open_list_files(program.files, &program.employees, &program.pay_types); }

// The buffer has room for one character and its zero, so use it only for fields of that length.
char flag_of(int16_t field) {
  char text[2] = {};
  field_get(PART_DATA, field, text, program.pay_types);
  return text[0];
}

const char* leave_text(char code) {
  switch (code) {
    case 'S': return "Sick";
    case 'V': return "Vacation";
    case 'O': return "Other";
    default: return "None";
  }
}

// The first match wins: with all three flags Y the label is Rate/Hour, but with the answer N it is
// Tips Reported.
const char* rate_label(char per_hour, char tips, char answer) {
  if (per_hour == 'Y' && answer == 'Y') return "Rate/Hour";
  if (tips == 'Y' && answer == 'N') return "Tips Reported";
  if (tips == 'Y' && answer == 'Y') return "Tips Paid";
  return "";
}

void bind_bands() {
  bind_page_heading(BAND_HEADING);
  bind_value('R', BAND_PAY_TYPE, 1, &program.number);
  bind_value('R', BAND_PAY_TYPE, 2, program.leave);
  bind_value('R', BAND_PAY_TYPE, 3, program.rate_label);
  bind_value('R', BAND_PAY_TYPE, 4, program.kind);
  for (int k = 0; k < kHourGroups; ++k) {
    bind_value('R', BAND_PAY_TYPE, static_cast<int16_t>(5 + k), program.hours_text[k]);
    bind_value('R', BAND_SUBTOTALS, static_cast<int16_t>(1 + k), program.subtotal_text[k]);
    bind_value('R', BAND_TOTALS, static_cast<int16_t>(1 + k), program.total_text[k]);
  }
  bind_value('R', BAND_PAY_TYPE, 8, program.legend);
}

// Also adds the hours to both sums, so it must run exactly once for each listed pay type.
void take_record(int32_t number) {
  program.number = number;
  std::strcpy(program.leave, leave_text(flag_of(PT_ABSENCE_KIND)));
  std::strcpy(program.rate_label,
              rate_label(flag_of(PT_RATE_FLAG), flag_of(PT_TIPS_FLAG), flag_of(PT_QUESTION_ANSWER)));
  std::strcpy(program.legend, flag_of(PT_CODE_LETTER) == 'T' ? "T = Total Hours Posted" : "");
  // A kind of 10 or more has no name and prints blank.
  uint8_t kind = 0;
  field_get(PART_DATA, PT_KIND, &kind, program.pay_types);
  std::strcpy(program.kind, kind < sizeof kKindNames / sizeof kKindNames[0] ? kKindNames[kind] : "");
  for (int k = 0; k < kHourGroups; ++k) {
    double hours = 0;
    field_get(PART_DATA, kHourFields[k], &hours, program.pay_types);
    program.subtotals[k] = add_hours(program.subtotals[k], hours);
    program.totals[k] = add_hours(program.totals[k], hours);
    format_hours(program.hours_text[k], hours, kPayTypeHoursWidth);
  }
}

void print_pay_type(int32_t number) {
  take_record(number);
  print_band_paged(BAND_PAY_TYPE, 1);
  // The record's hours are already added, so a subtotal includes the pay type it follows: 8 and
  // then 4 hours give 12. The page test comes first, so no subtotal point is taken before a page
  // exists.
  if (page_number() > 0 && take_subtotal_point(number)) {
    for (int k = 0; k < kHourGroups; ++k) {
      format_hours(program.subtotal_text[k], program.subtotals[k], kTotalHoursWidth);
      // Only the subtotals restart; the grand totals run on.
      program.subtotals[k] = 0;
    }
    print_band_paged(BAND_SUBTOTALS, 1);
  }
}

void print() {
  std::memset(program.subtotals, 0, sizeof program.subtotals);
  std::memset(program.totals, 0, sizeof program.totals);
  bind_bands();
  for_each_selected_record(program.pay_types, print_pay_type);
  // With no page begun there is no totals band either.
  if (page_number() > 0) {
    for (int k = 0; k < kHourGroups; ++k)
      format_hours(program.total_text[k], program.totals[k], kTotalHoursWidth);
    print_band_paged(BAND_TOTALS, 1);
  }
}

const ListProgram kList = {kIdentity, "Pay Types", "Pay Type", start, 0, nullptr, print};

}  // namespace

void pay_type_list() { run_list_program(kList); }
