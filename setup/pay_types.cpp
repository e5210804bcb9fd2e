// QPAY01, pay type maintenance: for each pay type number its kind (optionally mandatory), the
// rate and tips flags with their question, up to sixteen deduction types and three default
// hour quantities, kept in the pay type file.
#include "setup/pay_types.h"

#include <cstring>

#include <iterator>

#include "core/app_state.h"
#include "core/format.h"
#include "core/show_message.h"
#include "payroll/hours.h"
#include "payroll/numbered_file.h"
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

struct PayTypeProgram {
  int16_t pay_types = -1;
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

char flag_of(int16_t field) {
  char text[2] = {};
  field_get(PART_DATA, field, text, program.pay_types);
  return text[0];
}

// The question of screen 5 follows the tips flag; its "(Y/N)" comes with the label.
void show_question() {
  clear_fields(SCR_LABEL, 0);
  std::strcpy(program.question,
              flag_of(PT_TIPS_FLAG) == 'Y' ? "Tips To Be Paid" : "Is Rate Per Hour");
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
  const bool mandatory = code >= kMandatoryKindOffset;
  program.kind = mandatory ? code - kMandatoryKindOffset : code;
  std::strcpy(program.mandatory, mandatory ? "Y" : "N");
  for (int k = 1; k <= kPayTypeDeductions; ++k)
    field_get(PART_DATA, pay_type_deduction_field(k), &program.deductions[k - 1], h);
  for (int16_t s = SCR_KEY; s <= SCR_LAST; ++s) show_fields(s, 0);
  for (int16_t row = 1; row <= kPayTypeDeductions; ++row) show_deduction_row(row);
  show_question();
}

void new_record() {
  clear_record_part(PART_DATA, program.pay_types);
  const uint8_t one = 1;
  field_put(PART_DATA, PT_ADDED_1, &one, program.pay_types);
  field_put(PART_DATA, PT_ADDED_2, &one, program.pay_types);
  field_put(PART_DATA, PT_QUESTION_ANSWER, "N", program.pay_types);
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
    bool twice = false;
    for (int16_t earlier = 1; earlier < row; ++earlier)
      twice = twice || program.deductions[earlier - 1] == value;
    if (twice) {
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
  if (flag_of(PT_RATE_FLAG) == 'Y' && flag_of(PT_TIPS_FLAG) == 'Y') {
    show_message(0, MSG_BOTH_FLAGS, "");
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

  int16_t deduction_types = -1;
  FileListEntry consulted[] = {{FILE_DEDUCTION_TYPES, 1, 0, &deduction_types},
                               {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, consulted);
  char high[12];
  format_string(high, "%ld", static_cast<long>(read_capacity(deduction_types)));
  set_field_limits(SCR_DEDUCTIONS, 1, "0", high);
  close_file_list(consulted);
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

}  // namespace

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
