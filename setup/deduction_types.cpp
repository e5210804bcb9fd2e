// QPAY03, deduction type maintenance: for each deduction type number its names, its kind,
// what an insurance, retirement or other deduction needs, two general-ledger accounts
// (checked against the ledger's account index when the company is linked to a ledger), its
// rate, limit, table and codes, and the amounts listed.
#include "setup/deduction_types.h"

#include <cstring>
#include <iterator>

#include "core/app_state.h"
#include "core/show_message.h"
#include "payroll/control_values.h"
#include "payroll/ledger_check.h"
#include "payroll/numbered_file.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

// Screens of the program; the data screens in the order they are shown.
enum Screen : int16_t {
  SCR_CAPACITY = 1, SCR_KEY = 2, SCR_NAMES = 3, SCR_RATES = 4, SCR_TABLE = 5, SCR_CODES = 6,
  SCR_AMOUNTS = 7, SCR_KIND = 8, SCR_CALCULATION = 9, SCR_ACCOUNT_1 = 10, SCR_ACCOUNT_2 = 11,
  SCR_PLAN = 12,
};
constexpr int16_t kShownScreens[] = {SCR_NAMES, SCR_RATES,  SCR_TABLE,       SCR_CODES,
                                     SCR_AMOUNTS, SCR_KIND, SCR_PLAN, SCR_CALCULATION,
                                     SCR_ACCOUNT_1, SCR_ACCOUNT_2};

enum Message : int16_t { MSG_ALREADY_ENTERED = 177, MSG_ACCOUNT_2_BLANK = 198 };

// Kinds 1 to 3 (taxes and union dues) need nothing of screens 12 and 9; an insurance (kind
// 4) needs its plan number.
constexpr int kLastSimpleKind = 3;
constexpr int kInsurance = 4;
// Ledger accounts: seven characters, the first always checked with a link, the second
// when it is not blank.
constexpr int16_t kAccountLength = 7;
struct AccountRule {
  int16_t field;
  bool check_blank;
};
constexpr AccountRule kAccounts[2] = {{DT_ACCOUNT_1, true}, {DT_ACCOUNT_2, false}};

// The rules of a deduction type the program's steps and qpay-admin import share.

int16_t check_account(const LedgerLink& ledger, char* account, const AccountRule& rule) {
  return check_ledger_account(ledger, account, kAccountLength, kAccountLength, rule.check_blank);
}

// An insurance cannot do without its plan number: 0 or 62.
int16_t plan_refused(int16_t handle) {
  uint8_t kind = 0, plan = 0;
  field_get(PART_DATA, DT_KIND, &kind, handle);
  field_get(PART_DATA, DT_FLAG_331, &plan, handle);
  return kind == kInsurance && plan == 0 ? MSG_INVALID_ENTRY : 0;
}

// Kinds 1 to 3 pass screens 12 and 9 by.
bool kind_needs_more(uint8_t kind) { return kind < 1 || kind > kLastSimpleKind; }

// What a new deduction type starts with in the record area.
void new_deduction_type_record(int16_t handle) {
  field_put(PART_DATA, DT_FLAG_361, "Y", handle);
  field_put(PART_DATA, DT_CODE_362, "W", handle);
  field_put(PART_DATA, DT_CODE_363, "00", handle);
  field_put(PART_DATA, DT_CALCULATION, "P", handle);
}

// A blank text field of the record area is taken as `value`: an older record's, or one that
// never passed the screen of the field.
void default_blank(int16_t field, const char* value, int16_t handle) {
  char text[4] = {};
  field_get(PART_DATA, field, text, handle);
  if (text[0] == ' ' || text[0] == '\0') field_put(PART_DATA, field, value, handle);
}

// A record shown for a change takes these values for its blank fields.
void shown_defaults(int16_t handle) {
  default_blank(DT_FLAG_361, "N", handle);
  default_blank(DT_CODE_362, "W", handle);
  default_blank(DT_CODE_363, "00", handle);
  default_blank(DT_CALCULATION, "P", handle);
}

struct DeductionTypeProgram {
  int16_t employees = -1;
  int16_t deduction_types = -1;
  int16_t deduction_tables = -1;
  char key_text[6] = {};
  char capacity_text[12] = {};
  double kind = 0;
  char account_1[kAccountLength + 1] = {};
  char account_2[kAccountLength + 1] = {};
  LedgerLink ledger{};
  NumberedFile file{};
};
DeductionTypeProgram program;

const ProgramIdentity kIdentity = {"Deduction Type", "02.02", 3};

void clear_screens() {
  clear_fields(SCR_KEY, 0);
  for (int16_t s : kShownScreens) clear_fields(s, 0);
}

void put_text(int16_t field, const char* text) {
  field_put(PART_DATA, field, text, program.deduction_types);
}

void display_record() {
  const int16_t h = program.deduction_types;
  field_get(PART_DATA, DT_ACCOUNT_1, program.account_1, h);
  field_get(PART_DATA, DT_ACCOUNT_2, program.account_2, h);
  uint8_t kind = 0;
  field_get(PART_DATA, DT_KIND, &kind, h);
  program.kind = kind;
  shown_defaults(h);
  for (int16_t s : kShownScreens) show_fields(s, 0);
}

// Add, once the number is taken: a new record's values (a percentage until the clerk says
// otherwise); only its number is shown.
void new_record() {
  program.account_1[0] = '\0';
  program.account_2[0] = '\0';
  program.kind = 0;
  clear_record_part(PART_DATA, program.deduction_types);
  new_deduction_type_record(program.deduction_types);
}

// Step 3: the kind; kinds 1 to 3 go on with the first account.
int16_t enter_kind(StepWalk& walk) {
  if (enter_screen(SCR_KIND, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  const auto kind = static_cast<uint8_t>(program.kind);
  field_put(PART_DATA, DT_KIND, &kind, program.deduction_types);
  if (kind_needs_more(kind)) return STEP_FORWARD;
  walk.target = 6;
  walk.state = 0;
  return STEP_JUMP;
}

// Step 4: the plan number, which an insurance cannot do without.
int16_t enter_plan(StepWalk& walk) {
  if (enter_screen(SCR_PLAN, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  const int16_t refused = plan_refused(program.deduction_types);
  if (refused == 0) return STEP_FORWARD;
  show_message(0, refused, "");
  walk.state = 0;
  return STEP_AGAIN;
}

// Steps 6 and 7: an account, checked in the ledger when the company has one; a refused
// account is entered again from `again_state`. The first account is checked even blank.
int16_t enter_account(StepWalk& walk, int16_t screen, char* account, const AccountRule& rule,
                      int16_t again_state) {
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (check_account(program.ledger, account, rule) != 0) {
    walk.state = again_state;
    return STEP_AGAIN;
  }
  show_fields(screen, 0);
  put_text(rule.field, account);
  return STEP_FORWARD;
}
int16_t enter_account_1(StepWalk& walk) {
  return enter_account(walk, SCR_ACCOUNT_1, program.account_1, kAccounts[0], -2);
}
int16_t enter_account_2(StepWalk& walk) {
  return enter_account(walk, SCR_ACCOUNT_2, program.account_2, kAccounts[1], 0);
}

// Step 8: the rates, after a word that the second account is blank (the ledger then books
// the employer's part nowhere).
int16_t enter_rates(StepWalk& walk) {
  if (ledger_linked(program.ledger) && std::strspn(program.account_2, " ") == std::strlen(program.account_2))
    show_message(0, MSG_ACCOUNT_2_BLANK, "");
  return enter_screen_step(SCR_RATES, walk);
}

// Steps 2 to 11. Backing up goes to the step before by number, also into screens 12 and 9
// that the kind made the forward path pass by.
const Step kSteps[] = {
    {SCR_NAMES, nullptr, nullptr},               // 2
    {SCR_KIND, enter_kind, nullptr},             // 3
    {SCR_PLAN, enter_plan, nullptr},             // 4
    {SCR_CALCULATION, nullptr, nullptr},         // 5
    {SCR_ACCOUNT_1, enter_account_1, nullptr},   // 6
    {SCR_ACCOUNT_2, enter_account_2, nullptr},   // 7
    {SCR_RATES, enter_rates, nullptr},           // 8
    {SCR_TABLE, nullptr, nullptr},               // 9
    {SCR_CODES, nullptr, nullptr},               // 10
    {SCR_AMOUNTS, nullptr, nullptr},             // 11
};

// After the confirmation: the accounts into the record; a blank flag 361 is taken as "N".
void store_record() {
  default_blank(DT_FLAG_361, "N", program.deduction_types);
  put_text(DT_ACCOUNT_1, program.account_1);
  put_text(DT_ACCOUNT_2, program.account_2);
}

const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_record,
                        store_record};

void open_files() {
  static FileListEntry files[] = {{FILE_EMPLOYEES, 0, 0, &program.employees},
                                  {FILE_DEDUCTION_TYPES, 0, 0, &program.deduction_types},
                                  {FILE_DEDUCTION_TABLES, 0, 0, &program.deduction_tables},
                                  {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, files);
  const int16_t result = read_payroll_control(program.employees, true);
  if (result != 0) report_record_error(result, program.employees);
  open_ledger(program.ledger);
  program.file =
      numbered_file(program.deduction_types, program.key_text, clear_screens, display_record);
  program.file.in_use_message = MSG_ALREADY_ENTERED;
  format_capacity(program.capacity_text, program.file.capacity);
  show_fields(SCR_CAPACITY, 0);
}

void bind_variables() {
  bind_value('S', SCR_CAPACITY, 1, program.capacity_text);
  bind_value('S', SCR_KEY, 1, program.key_text);
  bind_value('S', SCR_KIND, 1, &program.kind);
  bind_value('S', SCR_ACCOUNT_1, 1, program.account_1);
  bind_value('S', SCR_ACCOUNT_2, 2, program.account_2);
}

// The rules qpay-admin import applies to a deduction type (payroll/record_rules.h).

constexpr VariableField kVariableRules[] = {
    {.field = DT_KIND, .screen = SCR_KIND, .variable = 1, .stored = true},
    {.field = DT_ACCOUNT_1, .screen = SCR_ACCOUNT_1, .variable = 1, .stored = true},
    {.field = DT_ACCOUNT_2, .screen = SCR_ACCOUNT_2, .variable = 2, .stored = true}};

bool entered_on(int16_t screen, int16_t handle) {
  uint8_t kind = 0;
  field_get(PART_DATA, DT_KIND, &kind, handle);
  return (screen != SCR_PLAN && screen != SCR_CALCULATION) || kind_needs_more(kind);
}

// The plan number of an insurance, and the accounts in the ledger (padded as the program
// pads them); a blank second account is worth a warning.
int16_t check_deduction_type(int16_t handle, const LedgerLink& ledger, int16_t* field,
                             void (*warn)(int16_t, int16_t)) {
  if (const int16_t refused = plan_refused(handle)) {
    *field = DT_FLAG_331;
    return refused;
  }
  for (const AccountRule& rule : kAccounts) {
    char account[kAccountLength + 1] = {};
    field_get(PART_DATA, rule.field, account, handle);
    *field = rule.field;
    if (const int16_t refused = check_account(ledger, account, rule)) return refused;
    field_put(PART_DATA, rule.field, account, handle);
  }
  char account[kAccountLength + 1] = {};
  field_get(PART_DATA, DT_ACCOUNT_2, account, handle);
  if (ledger_linked(ledger) && std::strspn(account, " ") == std::strlen(account))
    warn(MSG_ACCOUNT_2_BLANK, DT_ACCOUNT_2);
  return 0;
}

const RecordRules kRules = {.program = 3,
                            .file = FILE_DEDUCTION_TYPES,
                            .ledger = true,
                            .entered_on = entered_on,
                            .variables = kVariableRules,
                            .variable_count = static_cast<int16_t>(std::size(kVariableRules)),
                            .new_record = new_deduction_type_record,
                            .check = check_deduction_type,
                            .before_write = shown_defaults};

}  // namespace

const RecordRules& deduction_type_rules() { return kRules; }

void deduction_type_maintenance() {
  program = DeductionTypeProgram{};
  start_maintenance_program(kIdentity);
  paint_screen(SCR_CAPACITY);
  paint_screen(SCR_KEY);
  for (int16_t s : kShownScreens) paint_screen(s);
  bind_variables();
  open_files();
  run_numbered_maintenance(program.file, kPath);
}
