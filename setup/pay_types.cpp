// QPAY01, pay type maintenance: for each pay type number its kind (optionally mandatory), the
// rate and tips flags with their question, up to sixteen deduction types and three default
// hour quantities, kept in the pay type file.
#include "setup/pay_types.h"

#include <cstring>

#include <array>
#include <iterator>
#include <utility>

#include "core/app_state.h"
#include "core/format.h"
#include "core/show_message.h"
#include "payroll/hours.h"
#include "payroll/ledger_check.h"
#include "payroll/numbered_file.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

// Screens of the program.
enum Screen : int16_t {
  SCR_CAPACITY = 1, SCR_KEY = 2, SCR_DESCRIPTION = 3, SCR_FLAGS = 4, SCR_QUESTION = 5,
  SCR_KIND = 6, SCR_AFTER_DEDUCTIONS = 7, SCR_HOURS_1 = 8, SCR_AFTER_HOURS_1 = 9,
  SCR_HOURS_2 = 10, SCR_AFTER_HOURS_2 = 11, SCR_HOURS_3 = 12, SCR_LAST = 13, SCR_LABEL = 14,
  SCR_DEDUCTIONS = 15,
};
constexpr int16_t kHourScreens[3] = {SCR_HOURS_1, SCR_HOURS_2, SCR_HOURS_3};
constexpr int16_t kHourFields[3] = {PT_HOURS_1, PT_HOURS_2, PT_HOURS_3};
constexpr int16_t kHourWidth = 13;

enum Message : int16_t { MSG_DEDUCTION_TWICE = 177, MSG_BOTH_FLAGS = 182 };

// The rules of a pay type the program's steps and qpay-admin import share.

// A pay type cannot be paid per hour and a tips pay type at once: 0 or 182.
char flag_of(int16_t field, int16_t handle) {
  char text[2] = {};
  field_get(PART_DATA, field, text, handle);
  return text[0];
}
int16_t flags_refused(int16_t handle) {
  return flag_of(PT_RATE_FLAG, handle) == 'Y' && flag_of(PT_TIPS_FLAG, handle) == 'Y' ? MSG_BOTH_FLAGS : 0;
}

// Whether deduction entry `row` (1..16) repeats an earlier row's.
bool entered_before(const int16_t* deductions, int16_t row, int16_t value) {
  for (int16_t earlier = 1; earlier < row; ++earlier)
    if (deductions[earlier - 1] == value) return true;
  return false;
}

// The deduction rows accept 0 up to the capacity of the deduction type file.
void set_deduction_limits(int16_t deduction_types) {
  char high[12];
  format_string(high, "%ld", static_cast<long>(read_capacity(deduction_types)));
  set_field_limits(SCR_DEDUCTIONS, 1, "0", high);
}

// What a new pay type starts with in the record area.
void new_pay_type_record(int16_t handle) {
  const uint8_t one = 1;
  field_put(PART_DATA, PT_ADDED_1, &one, handle);
  field_put(PART_DATA, PT_ADDED_2, &one, handle);
  field_put(PART_DATA, PT_QUESTION_ANSWER, "N", handle);
}

// The kind code holds the kind and, 5 higher, the mandatory flag.
void split_kind(uint8_t code, double* kind, char* mandatory) {
  const bool is_mandatory = code >= kMandatoryKindOffset;
  *kind = is_mandatory ? code - kMandatoryKindOffset : code;
  std::strcpy(mandatory, is_mandatory ? "Y" : "N");
}

struct PayTypeProgram {
  int16_t pay_types = -1;
  int16_t deduction_types = -1;   // only read: their capacity and the rows' look-up list
  LedgerLink ledger{};            // a linked ledger's accounts, listed for the expense
                                  // account (the program checks no account)
  char key_text[6] = {};
  char capacity_text[12] = {};
  double kind = 0;
  char mandatory[2] = "N";
  char question[17] = {};
  double deduction_entry = 0;
  char hours_text[3][14] = {};
  double hours[3] = {};
  int16_t deductions[kPayTypeDeductions] = {};
  int16_t deduction_row = 1;   // where the deduction step starts or resumes
  NumberedFile file{};
};
PayTypeProgram program;

const ProgramIdentity kIdentity = {"Pay Type", "02.00", 1};

// The question's "(Y/N)" stands only beside its label: it goes with it.
void clear_screens() {
  for (int16_t s = SCR_KEY; s <= SCR_LAST; ++s) clear_fields(s, 0);
  clear_screen_area(SCR_QUESTION);
  clear_fields(SCR_LABEL, 0);
  for (int16_t row = 1; row <= kPayTypeDeductions; ++row) clear_fields(SCR_DEDUCTIONS, row);
}

// The question of screen 5 follows the tips flag; its "(Y/N)" comes with the label.
void show_question() {
  clear_fields(SCR_LABEL, 0);
  std::strcpy(program.question,
              flag_of(PT_TIPS_FLAG, program.pay_types) == 'Y' ? "Tips To Be Paid" : "Is Rate Per Hour");
  show_fields(SCR_LABEL, 0);
  paint_screen(SCR_QUESTION);
}

void show_deduction_row(int16_t row) {
  program.deduction_entry = program.deductions[row - 1];
  if (program.deductions[row - 1] != 0) show_fields(SCR_DEDUCTIONS, row);
  else clear_fields(SCR_DEDUCTIONS, row);
}

void display_record() {
  const int16_t h = program.pay_types;
  for (int k = 0; k < 3; ++k) {
    field_get(PART_DATA, kHourFields[k], &program.hours[k], h);
    format_hours(program.hours_text[k], program.hours[k], kHourWidth);
  }
  uint8_t code = 0;
  field_get(PART_DATA, PT_KIND, &code, h);
  split_kind(code, &program.kind, program.mandatory);
  for (int k = 1; k <= kPayTypeDeductions; ++k)
    field_get(PART_DATA, pay_type_deduction_field(k), &program.deductions[k - 1], h);
  for (int16_t s = SCR_KEY; s <= SCR_LAST; ++s) show_fields(s, 0);
  for (int16_t row = 1; row <= kPayTypeDeductions; ++row) show_deduction_row(row);
  show_question();
}

void new_record() {
  clear_record_part(PART_DATA, program.pay_types);
  new_pay_type_record(program.pay_types);
  for (int k = 0; k < 3; ++k) {
    program.hours[k] = 0;
    program.hours_text[k][0] = '\0';
  }
  std::strcpy(program.mandatory, "N");
  program.kind = 0;
  std::memset(program.deductions, 0, sizeof program.deductions);
}

void store_deduction(int16_t row, int16_t value) {
  program.deductions[row - 1] = value;
  field_put(PART_DATA, pay_type_deduction_field(row), &value, program.pay_types);
}

// The deduction rows from `row` on. Gives 45 when the operator backs out before row 1, else 0;
// *resume_row receives the row a back-up into the list resumes at: the last one entered
// before the list ended (row 1 when it ended at once).
int16_t enter_deductions(int16_t row, int16_t* resume_row) {
  while (row <= kPayTypeDeductions) {
    program.deduction_entry = program.deductions[row - 1];
    int16_t state = 0;
    if (enter_screen(SCR_DEDUCTIONS, row, &state) == 45) {
      // What was typed into the row left behind is not taken: show what the record holds.
      show_deduction_row(row);
      if (--row < 1) return 45;
      continue;
    }
    const int16_t value = static_cast<int16_t>(program.deduction_entry);
    if (value == 0) break;
    if (entered_before(program.deductions, row, value)) {
      show_message(0, MSG_DEDUCTION_TWICE, "");
      program.deductions[row - 1] = 0;
      continue;
    }
    store_deduction(row, value);
    ++row;
  }
  *resume_row = row > 1 ? static_cast<int16_t>(row - 1) : int16_t{1};
  for (int16_t rest = row; rest <= kPayTypeDeductions; ++rest) {
    store_deduction(rest, 0);
    clear_fields(SCR_DEDUCTIONS, rest);
  }
  return 0;
}

// Steps 8, 10 and 12: hour quantity k, in the storage form while it is edited.
template <int k>
int16_t enter_hour_step(StepWalk& walk) {
  return enter_hour_screen(kHourScreens[k], program.hours_text[k], &program.hours[k],
                           kHourWidth, &walk.state);
}

// Step 3: the flags, which may not both be Y; the question below follows the tips flag.
int16_t enter_flags(StepWalk& walk) {
  if (enter_screen(SCR_FLAGS, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (const int16_t refused = flags_refused(program.pay_types)) {
    show_message(0, refused, "");
    walk.state = -2;
    return STEP_AGAIN;
  }
  show_question();
  return STEP_FORWARD;
}

// Step 5: the kind; the deduction rows that follow start at row 1.
int16_t enter_kind(StepWalk& walk) {
  if (enter_screen(SCR_KIND, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  program.deduction_row = 1;
  return STEP_FORWARD;
}

// Step 6: the deduction rows, from the row a back-up into them resumes at.
int16_t enter_deduction_rows(StepWalk&) {
  if (enter_deductions(program.deduction_row, &program.deduction_row) == STEP_BACK) {
    program.deduction_row = 1;
    return STEP_BACK;
  }
  return STEP_FORWARD;
}

const Step kSteps[] = {
    {SCR_DESCRIPTION, nullptr, nullptr},                              // 2
    {SCR_FLAGS, enter_flags, nullptr},                                // 3
    {SCR_QUESTION, nullptr, nullptr},                                 // 4
    {SCR_KIND, enter_kind, nullptr},                                  // 5
    {SCR_DEDUCTIONS, enter_deduction_rows, nullptr},                  // 6
    {SCR_AFTER_DEDUCTIONS, nullptr, nullptr},                         // 7
    {SCR_HOURS_1, enter_hour_step<0>, nullptr},                       // 8
    {SCR_AFTER_HOURS_1, nullptr, nullptr},                            // 9
    {SCR_HOURS_2, enter_hour_step<1>, nullptr},                       // 10
    {SCR_AFTER_HOURS_2, nullptr, nullptr},                            // 11
    {SCR_HOURS_3, enter_hour_step<2>, nullptr},                       // 12
    {SCR_LAST, nullptr, nullptr},                                     // 13
};

// After the confirmation: the hour values and the kind code into the record.
void store_record() {
  const int16_t h = program.pay_types;
  for (int k = 0; k < 3; ++k) field_put(PART_DATA, kHourFields[k], &program.hours[k], h);
  uint8_t code = static_cast<uint8_t>(program.kind);
  if (program.mandatory[0] == 'Y') code = static_cast<uint8_t>(code + kMandatoryKindOffset);
  field_put(PART_DATA, PT_KIND, &code, h);
}

void new_pay_type() {
  new_record();
  display_record();
}

const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_pay_type,
                        store_record};

void open_files() {
  static FileListEntry pay_types[] = {{FILE_PAY_TYPES, 0, 0, &program.pay_types},
                                      {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, pay_types);
  program.file =
      numbered_file(program.pay_types, program.key_text, clear_screens, display_record);
  format_capacity(program.capacity_text, program.file.capacity);
  show_fields(SCR_CAPACITY, 0);

  // Kept open, so that F6 on a deduction row lists the deduction types.
  static FileListEntry consulted[] = {{FILE_DEDUCTION_TYPES, 1, 0, &program.deduction_types},
                                      {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, consulted);
  set_deduction_limits(program.deduction_types);
  // Without the linked ledger's files the account has no list; nothing else needs them.
  open_ledger_files(program.ledger);
}

void bind_variables() {
  bind_value('S', SCR_CAPACITY, 1, program.capacity_text);
  bind_value('S', SCR_KEY, 1, program.key_text);
  bind_value('S', SCR_KIND, 1, &program.kind);
  bind_value('S', SCR_KIND, 2, program.mandatory);
  bind_value('S', SCR_LABEL, 1, program.question);
  bind_value('S', SCR_DEDUCTIONS, 1, &program.deduction_entry);
  for (int k = 0; k < 3; ++k) bind_value('S', kHourScreens[k], 1, program.hours_text[k]);
}

// The rules qpay-admin import applies to a pay type (payroll/record_rules.h).

void kind_text(int16_t handle, char* text) {
  uint8_t code = 0;
  double kind = 0;
  char mandatory[2];
  field_get(PART_DATA, PT_KIND, &code, handle);
  split_kind(code, &kind, mandatory);
  format_string(text, 12, "%d", static_cast<int>(kind));
}
void mandatory_text(int16_t handle, char* text) {
  uint8_t code = 0;
  double kind = 0;
  field_get(PART_DATA, PT_KIND, &code, handle);
  split_kind(code, &kind, text);
}

constexpr HourField kHourRules[3] = {{PT_HOURS_1, kHourWidth}, {PT_HOURS_2, kHourWidth}, {PT_HOURS_3, kHourWidth}};

template <int... k>
constexpr std::array<VariableField, sizeof...(k) + 2> variable_rules(std::integer_sequence<int, k...>) {
  return {{{.field = pay_type_deduction_field(k + 1), .screen = SCR_DEDUCTIONS, .variable = 1, .stored = true}...,
           {.field = PT_KIND, .screen = SCR_KIND, .variable = 1, .text_of = kind_text},
           {.field = PT_KIND, .screen = SCR_KIND, .variable = 2, .text_of = mandatory_text}}};
}
constexpr auto kVariableRules = variable_rules(std::make_integer_sequence<int, kPayTypeDeductions>());

void import_limits(int16_t (*handle_of)(int16_t)) { set_deduction_limits(handle_of(FILE_DEDUCTION_TYPES)); }

// The flags, and the deduction list: no type twice, nothing behind the 0 that ends it.
int16_t check_pay_type(int16_t handle, const LedgerLink&, int16_t* field, void (*)(int16_t, int16_t)) {
  if (const int16_t refused = flags_refused(handle)) {
    *field = PT_TIPS_FLAG;
    return refused;
  }
  int16_t deductions[kPayTypeDeductions] = {};
  bool ended = false;
  for (int16_t row = 1; row <= kPayTypeDeductions; ++row) {
    *field = pay_type_deduction_field(row);
    field_get(PART_DATA, *field, &deductions[row - 1], handle);
    const int16_t value = deductions[row - 1];
    if (value != 0 && ended) return MSG_INVALID_ENTRY;
    if (value != 0 && entered_before(deductions, row, value)) return MSG_DEDUCTION_TWICE;
    ended = ended || value == 0;
  }
  return 0;
}

constexpr int16_t kConsulted[] = {FILE_DEDUCTION_TYPES, 0};

const RecordRules kRules = {.program = 1,
                            .file = FILE_PAY_TYPES,
                            .consults = kConsulted,
                            .set_limits = import_limits,
                            .hours = kHourRules,
                            .hour_count = 3,
                            .variables = kVariableRules.data(),
                            .variable_count = static_cast<int16_t>(kVariableRules.size()),
                            .new_record = new_pay_type_record,
                            .check = check_pay_type};

}  // namespace

const RecordRules& pay_type_rules() { return kRules; }

void pay_type_maintenance() {
  program = PayTypeProgram{};
  start_maintenance_program(kIdentity);
  for (int16_t s = SCR_CAPACITY; s <= SCR_LAST; ++s)
    if (s != SCR_QUESTION) paint_screen(s);
  paint_screen(SCR_LABEL);
  paint_screen(SCR_DEDUCTIONS);
  bind_variables();
  read_control_values(true);
  open_files();
  run_numbered_maintenance(program.file, kPath);
}
