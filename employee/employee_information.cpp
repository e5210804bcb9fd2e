// QPAY06, employee information: the employee file of the company, each employee found by
// number or by name. Add and Change walk the record's screens (name, address and person, pay
// periods, dates and status, work order / cost center, workers' compensation code, union,
// taxes, salary); after the write the operator may go on to the pay screen and to the
// employee's pay type and deduction lines. Delete takes the employee with all its lines,
// unless it has checks this year; View shows an employee, its pay screen and its lines.
// Repeat Add Deds. copies marked deduction lines of one employee to a range of others.
#include "employee/employee_information.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "core/app_state.h"
#include "core/format.h"
#include "core/show_message.h"
#include "employee/employee_lines.h"
#include "employee/employee_program.h"
#include "employee/pay_screen.h"
#include "employee/repeat_deductions.h"
#include "payroll/action_bar.h"
#include "payroll/control_values.h"
#include "payroll/record_rules.h"
#include "payroll/references.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "screen/dates.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

enum Screen : int16_t {
  SCR_CAPACITY = 1, SCR_NUMBER = 2, SCR_NAME = 3, SCR_PERSON = 4, SCR_PAY_PERIODS = 83,
  SCR_DATES = 84, SCR_WORK_ORDER = 5, SCR_WC_CODE = 77, SCR_UNION = 78, SCR_TAXES = 6,
  SCR_SALARY = 7, SCR_PAY_QUESTION = 8, SCR_LINES_QUESTION = 9,
};
// The record's screens below the employee's row, top to bottom; the salary's only for a
// salaried employee.
constexpr int16_t kRecordScreens[] = {SCR_PERSON, SCR_PAY_PERIODS, SCR_DATES, SCR_WORK_ORDER,
                                      SCR_WC_CODE, SCR_UNION, SCR_TAXES, SCR_SALARY,
                                      SCR_PAY_QUESTION, SCR_LINES_QUESTION};

enum Message : int16_t {
  MSG_NOT_AUTHORIZED = 22, MSG_HAS_CHECKS = 113, MSG_NOT_A_UNION = 222,
};

constexpr int16_t kPayPeriodChoices[] = {0, 12, 24, 26, 52, 365};
constexpr size_t kNameLength = 31;

struct EmployeeProgram {
  EmployeeFiles files{};
  char number_text[8] = {};
  char name_text[28] = {};
  char capacity_text[12] = {};
  char work_order_name[kNameLength] = {};
  char wc_name[kNameLength] = {};
  char union_name[kNameLength] = {};
  char pay_answer[2] = {};
  char lines_answer[2] = {};
};
EmployeeProgram program;

const ProgramIdentity kIdentity = {"Employee Information", "02.02", 6};

EmployeeFiles& files() { return program.files; }

bool blank(const char* text) { return std::strspn(text, " ") == std::strlen(text); }

void get_text(int16_t field, char* text) { field_get(PART_DATA, field, text, files().employees); }
void put_text(int16_t field, const char* text) {
  field_put(PART_DATA, field, text, files().employees);
}
uint8_t salaried() {
  uint8_t flag = 0;
  field_get(PART_DATA, EM_SALARIED, &flag, files().employees);
  return flag;
}

// ---- The rules the program's steps and qpay-admin import share.

// Every employee has a name: it is the key of the name index. 0 or 62.
int16_t name_refused(const char* name) { return blank(name) ? MSG_INVALID_ENTRY : 0; }

// The pay periods a year, one of the usual counts: 0 or 62.
int16_t pay_periods_refused(int16_t periods) {
  for (int16_t choice : kPayPeriodChoices)
    if (periods == choice) return 0;
  return MSG_INVALID_ENTRY;
}

// A code that names a record of a keyed file (the work order / cost center, the workers'
// compensation code): blank, or one on file, whose name is given; a union's code is no
// workers' compensation code. Gives 0 or 62.
int16_t code_refused(const KeyedFile& codes, int16_t field, const char* code, int16_t name_field, char* name) {
  name[0] = '\0';
  if (blank(code)) return 0;
  if (field == EM_WC_CODE && is_union_code(code)) return MSG_INVALID_ENTRY;
  return code_name(codes, code, name_field, name, kNameLength) == 0 ? 0 : MSG_INVALID_ENTRY;
}

// The union, none or one on file that is marked as a union: 0, 62 or 222.
int16_t union_refused(const KeyedFile& codes, uint8_t number, char* name) {
  if (union_name(codes, number, name, kNameLength) != 0) return MSG_INVALID_ENTRY;
  if (number == 0) return 0;
  uint8_t mark = 0;
  field_get(PART_DATA, WU_UNION_MARK, &mark, codes.handle);
  return mark == 1 ? 0 : int16_t{MSG_NOT_A_UNION};
}

// A new employee is hired on the working date, single, active, with no exemptions and
// outside the pension plan.
void new_employee_record(int16_t handle, int32_t hired) {
  field_put(PART_DATA, EM_HIRE_DATE, &hired, handle);
  field_put(PART_DATA, EM_FEDERAL_EXEMPTIONS, "0", handle);
  field_put(PART_DATA, EM_PENSION_PLAN, "N", handle);
  field_put(PART_DATA, EM_MARITAL_STATUS, "S", handle);
  field_put(PART_DATA, EM_STATUS, "A", handle);
}

// ---- The record's screens.

// The names beside the work order, the workers' compensation code and the union of the
// employee in area 2 (each read leaves area 2 of the employee file as it is).
void load_names() {
  char code[12] = {};
  get_text(EM_WORK_ORDER, code);
  code_name(files().work_orders, code, CC_DESCRIPTION, program.work_order_name, kNameLength);
  get_text(EM_WC_CODE, code);
  if (blank(code) || is_union_code(code)) program.wc_name[0] = '\0';
  else code_name(files().wc_codes, code, WU_DESCRIPTION, program.wc_name, kNameLength);
  uint8_t number = 0;
  field_get(PART_DATA, EM_UNION, &number, files().employees);
  union_name(files().wc_codes, number, program.union_name, kNameLength);
}

void show_record_fields() {
  load_names();
  format_string(program.pay_answer, "N");
  format_string(program.lines_answer, "N");
  for (int16_t s : kRecordScreens) {
    if (s == SCR_SALARY && salaried() == 0) clear_fields(s, 0);
    else show_fields(s, 0);
  }
}

void paint_record_screens() {
  draw_header(kWorkArea);
  for (int16_t s : kRecordScreens) paint_screen(s);
}

void display_record() { show_record_fields(); }

}  // namespace

EmployeeFiles& employee_files() { return program.files; }

FileListEntry* employee_file_list() {
  EmployeeFiles& f = program.files;
  static FileListEntry list[] = {{FILE_EMPLOYEES, 0, 0, &f.employees},
                                 {FILE_EMPLOYEE_NUMBER_INDEX, 0, 0, &f.number_index},
                                 {FILE_EMPLOYEE_NAME_INDEX, 0, 0, &f.name_index},
                                 {FILE_EMPLOYEE_THIRD_INDEX, 0, 0, &f.third_index},
                                 {FILE_PAY_TYPES, 1, 0, &f.pay_types},
                                 {FILE_DEDUCTION_TYPES, 1, 0, &f.deduction_types},
                                 {FILE_WC_UNION, 1, 0, &f.codes},
                                 {FILE_WC_UNION_INDEX, 1, 0, &f.code_index},
                                 {FILE_COST_CENTERS, 1, 0, &f.cost_centers},
                                 {FILE_COST_CENTER_INDEX, 1, 0, &f.cost_center_index},
                                 {FILE_DEDUCTION_LINES, 0, 0, &f.deduction_lines},
                                 {FILE_PAY_LINES, 0, 0, &f.pay_lines},
                                 {FILE_THIRD_LINES, 0, 0, &f.note_lines},
                                 {0, 0, 0, nullptr}};
  return list;
}

void show_employee() {
  paint_record_screens();
  show_record_fields();
}

void clear_employee() {
  clear_fields(SCR_NUMBER, 0);
  clear_fields(SCR_NAME, 0);
  for (int16_t s : kRecordScreens) clear_fields(s, 0);
}

namespace {

// ---- Add and Change: the steps after the number.

// Add, once the number is accepted: a new employee is hired on the working date, single,
// active, with no exemptions and outside the pension plan.
void new_record() {
  new_employee_record(files().employees, files().processing_day);
  program.name_text[0] = '\0';
  show_record_fields();
}

// Step 2: the name, which every employee has (it is the key of the name index).
int16_t enter_name(StepWalk& walk) {
  if (enter_screen(SCR_NAME, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (const int16_t refused = name_refused(program.name_text)) {
    show_message(0, refused, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  put_text(EM_NAME, program.name_text);
  return STEP_FORWARD;
}

// Step 4: the pay periods a year, one of the usual counts.
int16_t enter_pay_periods(StepWalk& walk) {
  if (enter_screen(SCR_PAY_PERIODS, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  int16_t periods = 0;
  field_get(PART_DATA, EM_PAY_PERIODS, &periods, files().employees);
  const int16_t refused = pay_periods_refused(periods);
  if (refused == 0) return STEP_FORWARD;
  show_message(0, refused, "");
  walk.state = 0;
  return STEP_AGAIN;
}

// Steps 6 and 7: a code that names a record of a keyed file (the work order / cost center,
// the workers' compensation code): blank, or one on file, whose name is shown beside it; a
// union's code is no workers' compensation code. A refused code is entered again.
int16_t enter_code(StepWalk& walk, int16_t screen, int16_t field, const KeyedFile& codes,
                   int16_t name_field, char* name) {
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  char code[12] = {};
  get_text(field, code);
  if (const int16_t refused = code_refused(codes, field, code, name_field, name)) {
    show_message(0, refused, "");
    walk.state = -2;
    return STEP_AGAIN;
  }
  show_fields(screen, 0);
  return STEP_FORWARD;
}
int16_t enter_work_order(StepWalk& walk) {
  return enter_code(walk, SCR_WORK_ORDER, EM_WORK_ORDER, files().work_orders, CC_DESCRIPTION,
                    program.work_order_name);
}
int16_t enter_wc_code(StepWalk& walk) {
  return enter_code(walk, SCR_WC_CODE, EM_WC_CODE, files().wc_codes, WU_DESCRIPTION,
                    program.wc_name);
}

// Step 8: the union, none or one on file that is marked as a union.
int16_t enter_union(StepWalk& walk) {
  if (enter_screen(SCR_UNION, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  uint8_t number = 0;
  field_get(PART_DATA, EM_UNION, &number, files().employees);
  if (const int16_t refused = union_refused(files().wc_codes, number, program.union_name)) {
    program.union_name[0] = '\0';
    show_message(0, refused, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  show_fields(SCR_UNION, 0);
  return STEP_FORWARD;
}

// Step 9: taxes and whether the employee is salaried; the salary screen goes blank for one
// who is not.
int16_t enter_taxes(StepWalk& walk) {
  const int16_t move = enter_screen_step(SCR_TAXES, walk);
  if (move == STEP_FORWARD && salaried() == 0) clear_fields(SCR_SALARY, 0);
  return move;
}

bool not_salaried() { return salaried() == 0; }

const Step kSteps[] = {
    {SCR_NAME, enter_name, nullptr},                 // 2
    {SCR_PERSON, nullptr, nullptr},                  // 3
    {SCR_PAY_PERIODS, enter_pay_periods, nullptr},   // 4
    {SCR_DATES, nullptr, nullptr},                   // 5
    {SCR_WORK_ORDER, enter_work_order, nullptr},     // 6
    {SCR_WC_CODE, enter_wc_code, nullptr},           // 7
    {SCR_UNION, enter_union, nullptr},               // 8
    {SCR_TAXES, enter_taxes, nullptr},               // 9
    {SCR_SALARY, nullptr, not_salaried},             // 10
};
const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_record, nullptr};

// ---- After the write: the pay screen and the lines, the record still locked.

int32_t written_record = 0;

// A question of screen 8 or 9: true when the operator answered Y.
bool answered_yes(int16_t screen, const char* answer, StepWalk& walk, int16_t* move) {
  *move = enter_screen_step(screen, walk);
  return *move == STEP_FORWARD && answer[0] == 'Y';
}

int16_t ask_pay_screen(StepWalk& walk) {
  int16_t move;
  if (answered_yes(SCR_PAY_QUESTION, program.pay_answer, walk, &move)) {
    run_pay_screen(written_record);
    show_employee();
  }
  return move;
}

int16_t ask_lines(StepWalk& walk) {
  int16_t move;
  if (answered_yes(SCR_LINES_QUESTION, program.lines_answer, walk, &move)) {
    run_employee_lines(written_record, false);
    show_employee();
  }
  return move;
}

const Step kAfterWrite[] = {
    {SCR_PAY_QUESTION, ask_pay_screen, nullptr},
    {SCR_LINES_QUESTION, ask_lines, nullptr},
};

void after_write(int32_t record) {
  written_record = record;
  format_string(program.pay_answer, "N");
  format_string(program.lines_answer, "N");
  show_fields(SCR_PAY_QUESTION, 0);
  show_fields(SCR_LINES_QUESTION, 0);
  StepWalk walk = step_walk(kAfterWrite, 1, static_cast<int16_t>(std::size(kAfterWrite)));
  walk_steps(walk);
}

// ---- View and Delete.

// View of a selected employee: Y shows its pay screen, then its lines may be looked at;
// backing out of the question goes on with the next employee.
void view_employee(int32_t record) {
  int16_t state = 0;
  format_string(program.pay_answer, "N");
  show_fields(SCR_PAY_QUESTION, 0);
  if (enter_screen(SCR_PAY_QUESTION, 0, &state) == STEP_BACK) return;
  if (program.pay_answer[0] == 'Y') show_pay_screen();
  run_employee_lines(record, true);
  show_employee();
}

// An employee with checks this year stays: its history belongs to the payroll.
int16_t undeletable(int32_t) {
  int32_t checks = 0;
  field_get(PART_DATA, EM_CHECKS_THIS_YEAR, &checks, files().employees);
  return checks != 0 ? int16_t{MSG_HAS_CHECKS} : int16_t{0};
}

// ---- Start-up.

void open_files() {
  EmployeeFiles& f = files();
  open_file_list(app.application_code, app.company_number, employee_file_list());
  const int16_t result = read_payroll_control(f.employees, true);
  if (result != 0) report_record_error(result, f.employees);
  format_capacity(program.capacity_text, read_capacity(f.employees));
  show_fields(SCR_CAPACITY, 0);
  f.processing_day = date_serial(working_date());

  f.numbers = keyed_file(f.employees, f.number_index, f.deduction_lines, EM_NUMBER,
                         program.number_text, clear_employee, display_record);
  f.numbers.key_screen = SCR_NUMBER;
  f.names = keyed_file(f.employees, f.name_index, f.deduction_lines, EM_NAME, program.name_text,
                       clear_employee, display_record);
  f.names.key_screen = SCR_NAME;
  f.numbers.other_key = &f.names;
  f.numbers.changed = after_write;
  f.numbers.added = after_write;
  f.numbers.viewed = view_employee;
  f.numbers.undeletable = undeletable;
  f.numbers.deleting = delete_employee_lines;
  f.wc_codes = keyed_file(f.codes, f.code_index, -1, WU_CODE, nullptr, nullptr, nullptr);
  f.work_orders = keyed_file(f.cost_centers, f.cost_center_index, -1, CC_CODE, nullptr, nullptr,
                             nullptr);
}

void bind_variables() {
  bind_value('S', SCR_CAPACITY, 1, program.capacity_text);
  bind_value('S', SCR_NUMBER, 1, program.number_text);
  bind_value('S', SCR_NAME, 1, program.name_text);
  bind_value('S', SCR_WORK_ORDER, 1, program.work_order_name);
  bind_value('S', SCR_WC_CODE, 1, program.wc_name);
  bind_value('S', SCR_UNION, 1, program.union_name);
  bind_value('S', SCR_PAY_QUESTION, 1, program.pay_answer);
  bind_value('S', SCR_LINES_QUESTION, 1, program.lines_answer);
}

ActionBar employee_bar() {
  const char* const actions[] = {"Add",  "Change",   "Delete",
                                 "View", "Sure Off", "Repeat Add Deds."};
  ActionBar bar = choice_bar(actions, 6, 0);
  bar.sure_item = 5;
  bar.sure_on = "Sure Off";
  bar.sure_off = "Sure On";
  bar.delete_item = ACTION_DELETE;
  bar.delete_refusal = MSG_NOT_AUTHORIZED;
  return bar;
}

constexpr int16_t ACTION_REPEAT_DEDUCTIONS = 6;

// ---- The rules qpay-admin import applies to an employee (payroll/record_rules.h).

void import_limits(int16_t (*handle_of)(int16_t)) {
  const int32_t pay_types = read_capacity(handle_of(FILE_PAY_TYPES));
  set_pay_type_limits(pay_types);
  set_line_item_limits(pay_types, read_capacity(handle_of(FILE_DEDUCTION_TYPES)));
}

// The salary of a salaried employee; the rates of the pay types given.
bool entered_on(int16_t screen, int16_t handle) {
  if (screen == SCR_SALARY) {
    uint8_t flag = 0;
    field_get(PART_DATA, EM_SALARIED, &flag, handle);
    return flag != 0;
  }
  return pay_screen_entered(screen, handle);
}

void new_employee(int16_t handle) {
  // The working date of the station, else today's.
  int32_t hired = date_serial(working_date());
  if (hired == 0) {
    char today[9] = {};
    char time[6] = {};
    fs_date_time(today, time);
    hired = date_serial(today);
  }
  new_employee_record(handle, hired);
}

// The name, the pay periods, the work order, the workers' compensation code and the union of
// the record's screens, then the pay types of the pay screen.
int16_t check_employee(int16_t handle, const LedgerLink&, int16_t* field, void (*)(int16_t, int16_t)) {
  char text[32] = {};
  char name[kNameLength];
  field_get(PART_DATA, EM_NAME, text, handle);
  *field = EM_NAME;
  if (const int16_t refused = name_refused(text)) return refused;
  int16_t periods = 0;
  field_get(PART_DATA, EM_PAY_PERIODS, &periods, handle);
  *field = EM_PAY_PERIODS;
  if (const int16_t refused = pay_periods_refused(periods)) return refused;
  const KeyedFile codes = rules_keyed_file(FILE_WC_UNION, FILE_WC_UNION_INDEX, WU_CODE);
  const struct {
    int16_t field;
    KeyedFile codes;
    int16_t name_field;
  } kCodes[] = {{EM_WORK_ORDER, rules_keyed_file(FILE_COST_CENTERS, FILE_COST_CENTER_INDEX, CC_CODE), CC_DESCRIPTION},
                {EM_WC_CODE, codes, WU_DESCRIPTION}};
  for (const auto& c : kCodes) {
    field_get(PART_DATA, c.field, text, handle);
    *field = c.field;
    if (const int16_t refused = code_refused(c.codes, c.field, text, c.name_field, name)) return refused;
  }
  uint8_t number = 0;
  field_get(PART_DATA, EM_UNION, &number, handle);
  *field = EM_UNION;
  if (const int16_t refused = union_refused(codes, number, name)) return refused;
  return check_pay_types(rules_handle(FILE_PAY_TYPES), handle, field);
}

constexpr int16_t kConsulted[] = {FILE_PAY_TYPES, FILE_DEDUCTION_TYPES, FILE_WC_UNION, FILE_WC_UNION_INDEX,
                                  FILE_COST_CENTERS, FILE_COST_CENTER_INDEX, 0};

const RecordRules& rules() {
  static const RecordRules made = [] {
    static std::vector<VariableField> variables = {
        {.field = EM_NAME, .screen = SCR_NAME, .variable = 1, .stored = true}};
    int16_t count = 0;
    const VariableField* pay_variables = pay_screen_variables(&count);
    variables.insert(variables.end(), pay_variables, pay_variables + count);
    RecordRules r;
    r.program = kIdentity.number;
    r.file = FILE_EMPLOYEES;
    r.serial_file = FILE_DEDUCTION_LINES;
    r.consults = kConsulted;
    r.set_limits = import_limits;
    r.entered_on = entered_on;
    r.hours = pay_screen_hours(&r.hour_count);
    r.variables = variables.data();
    r.variable_count = static_cast<int16_t>(variables.size());
    r.new_record = new_employee;
    r.check = check_employee;
    r.lines = employee_line_rules();
    r.line_kinds = kEmployeeLineKinds;
    return r;
  }();
  return made;
}

}  // namespace

const RecordRules& employee_rules() { return rules(); }

void employee_information() {
  program = EmployeeProgram{};
  start_maintenance_program(kIdentity);
  for (int16_t s : {SCR_CAPACITY, SCR_NUMBER, SCR_NAME}) paint_screen(s);
  paint_record_screens();
  bind_variables();
  open_files();
  bind_pay_screen();
  define_employee_lines();
  bind_repeat_deductions();
  reset_sure_mode();
  ActionBar bar = employee_bar();
  KeyedFile& employees = files().numbers;
  for (;;) {
    switch (read_action_bar(bar)) {
      case ACTION_ADD: edit_keyed(employees, kPath, true); break;
      case ACTION_CHANGE: edit_keyed(employees, kPath, false); break;
      case ACTION_DELETE: delete_keyed(employees); break;
      case ACTION_VIEW: view_keyed(employees); break;
      case ACTION_REPEAT_DEDUCTIONS:
        repeat_add_deductions();
        paint_record_screens();
        clear_employee();
        break;
    }
  }
}
