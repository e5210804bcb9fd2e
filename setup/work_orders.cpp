// QPAY04, work orders and cost centers: each kept under an 8-character code with its
// description, kind, general-ledger account and five-character account code (checked
// against the ledger when the company is linked to one), and two ordered lists of lines: pay
// type lines (a pay type, a workers' compensation code, a union and three groups of hours
// with a rate) and deduction lines (a deduction type, a union and an amount). The lines are
// edited after the record in Change and looked at in View; deleting a work order deletes
// its lines.
#include "setup/work_orders.h"

#include <cstring>
#include <iterator>

#include "core/app_state.h"
#include "core/format.h"
#include "core/show_message.h"
#include "payroll/action_bar.h"
#include "payroll/hours.h"
#include "payroll/keyed_file.h"
#include "payroll/ledger_check.h"
#include "payroll/line_editor.h"
#include "payroll/record_rules.h"
#include "payroll/references.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

// Screens of the program: the record's, then those of a pay type line and of a deduction
// line, each kind with its area, its row number, one line's screens and the list.
enum Screen : int16_t {
  SCR_CAPACITY = 1, SCR_KEY = 2, SCR_ACCOUNT = 3, SCR_ACCOUNT_CODE = 29,
  SCR_PAY_AREA = 4, SCR_PAY_NUMBER = 5, SCR_PAY_TYPE = 6, SCR_PAY_TYPE_NAME = 7,
  SCR_WC_CODE = 8, SCR_WC_NAME = 9, SCR_PAY_UNION = 10, SCR_PAY_UNION_NAME = 11,
  SCR_HOURS_1 = 12, SCR_RATE_1 = 13, SCR_PAY_ROWS = 18,
  SCR_DEDUCTION_AREA = 19, SCR_DEDUCTION_NUMBER = 20, SCR_DEDUCTION_TYPE = 21,
  SCR_DEDUCTION_TYPE_NAME = 22, SCR_DEDUCTION_UNION = 23, SCR_DEDUCTION_UNION_NAME = 24,
  SCR_AMOUNT = 25, SCR_MONTH_TO_DATE = 26, SCR_YEAR_TO_DATE = 27, SCR_DEDUCTION_ROWS = 28,
};
// Group g of a pay type line: its hours on screen 12 + 2 g, its rate on 13 + 2 g.
constexpr int16_t hours_screen(int g) { return static_cast<int16_t>(SCR_HOURS_1 + 2 * g); }
constexpr int16_t rate_screen(int g) { return static_cast<int16_t>(SCR_RATE_1 + 2 * g); }
constexpr int16_t hours_field(int g) { return static_cast<int16_t>(LN_PAY_HOURS_1 + kPayGroupFields * g); }
constexpr int16_t rate_field(int g) { return static_cast<int16_t>(LN_PAY_RATE_1 + kPayGroupFields * g); }
constexpr int16_t kHourWidth = 13;
constexpr int16_t kRowHourWidth = 10;
constexpr int16_t kPageRows = 13;
// The limits' number on the item screens.
constexpr int16_t kItemLimits = 1;

enum Message : int16_t {
  MSG_NOT_AUTHORIZED = 22, MSG_WC_NOT_ON_FILE = 104, MSG_PAY_LINE_PRESENT = 176,
  MSG_DEDUCTION_LINE_PRESENT = 177, MSG_ACCOUNT_2_BLANK = 198, MSG_ACCOUNT_1_BLANK = 199,
};

// Ledger accounts: the account padded to seven characters and found whole, the account code
// to five and found as the beginning of an account; a blank one is not looked for.
constexpr int16_t kAccountLength = 7;
constexpr int16_t kAccountCodeLength = 5;
struct AccountRule {
  int16_t field;
  int16_t length;
};
constexpr AccountRule kAccounts[2] = {{CC_ACCOUNT, kAccountLength}, {CC_ACCOUNT_CODE, kAccountCodeLength}};
constexpr size_t kNameLength = 25;

// The line being entered or shown, and the row being shown.
struct LineValues {
  char number_text[4] = {};
  double item = 0;
  char item_name[kNameLength + 1] = {};
  char wc_code[8] = {};
  char wc_name[kNameLength + 1] = {};
  double union_number = 0;
  char union_name[kNameLength + 1] = {};
  char hours_text[kLineGroups][18] = {};
  double hours[kLineGroups] = {};
  double rate[kLineGroups] = {};
  double amount = 0, month_to_date = 0, year_to_date = 0;
  int16_t row_number = 0;
  char row_name[kNameLength + 1] = {};
  char row_hours[18] = {};
};

struct WorkOrderProgram {
  int16_t pay_types = -1;
  int16_t deduction_types = -1;
  int16_t codes = -1;
  int16_t code_index = -1;
  int16_t owners = -1;
  int16_t owner_index = -1;
  int16_t deduction_lines = -1;
  int16_t pay_lines = -1;
  char key_text[10] = {};
  char capacity_text[12] = {};
  char account[kAccountLength + 1] = {};
  char account_code[kAccountCodeLength + 1] = {};
  LineValues line{};
  LedgerLink ledger{};
  KeyedFile file{};
  KeyedFile wc_codes{};   // the workers' compensation and union codes, searched by code
};
WorkOrderProgram program;

const ProgramIdentity kIdentity = {"Work Order/Cost Center", "02.01", 4};

bool blank(const char* text) { return std::strspn(text, " ") == std::strlen(text); }

// ---- The rules the program's steps and qpay-admin import share.

// An account of the record in the ledger: 0 when it is there (padded), or 114.
int16_t check_account(const LedgerLink& ledger, char* text, const AccountRule& rule) {
  return check_ledger_account(ledger, text, rule.length, rule.length, false);
}

// With a ledger, a word when only one of the two accounts is given: 199, 198 or 0.
int16_t accounts_warning(const LedgerLink& ledger, const char* account, const char* code) {
  if (!ledger_linked(ledger)) return 0;
  const bool no_account = blank(account), no_code = blank(code);
  if (no_account && !no_code) return MSG_ACCOUNT_1_BLANK;
  if (!no_account && no_code) return MSG_ACCOUNT_2_BLANK;
  return 0;
}

// The items a line may name run from 1 to the capacity of their files.
void set_item_limits(int32_t pay_types, int32_t deduction_types) {
  char high[12];
  format_string(high, "%ld", static_cast<long>(pay_types));
  set_field_limits(SCR_PAY_TYPE, kItemLimits, "1", high);
  format_string(high, "%ld", static_cast<long>(deduction_types));
  set_field_limits(SCR_DEDUCTION_TYPE, kItemLimits, "1", high);
}

// ---- The work order or cost center record.

void clear_screens() {
  clear_fields(SCR_KEY, 0);
  clear_fields(SCR_ACCOUNT, 0);
  clear_fields(SCR_ACCOUNT_CODE, 0);
}

void display_record() {
  field_get(PART_DATA, CC_ACCOUNT, program.account, program.owners);
  field_get(PART_DATA, CC_ACCOUNT_CODE, program.account_code, program.owners);
  show_fields(SCR_ACCOUNT, 0);
  show_fields(SCR_ACCOUNT_CODE, 0);
}

void new_record() {
  program.account[0] = '\0';
  program.account_code[0] = '\0';
}

// Step 2: description, kind and the ledger account, which a linked ledger must hold; a
// refused account is entered again.
int16_t enter_account(StepWalk& walk) {
  if (enter_screen(SCR_ACCOUNT, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (check_account(program.ledger, program.account, kAccounts[0]) != 0) {
    walk.state = -2;
    return STEP_AGAIN;
  }
  show_fields(SCR_ACCOUNT, 0);
  field_put(PART_DATA, CC_ACCOUNT, program.account, program.owners);
  return STEP_FORWARD;
}

// Step 3: the account code, the beginning of a ledger account; then a word when only one of
// the two is given.
int16_t enter_account_code(StepWalk& walk) {
  if (enter_screen(SCR_ACCOUNT_CODE, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (check_account(program.ledger, program.account_code, kAccounts[1]) != 0) {
    walk.state = 0;
    return STEP_AGAIN;
  }
  show_fields(SCR_ACCOUNT_CODE, 0);
  field_put(PART_DATA, CC_ACCOUNT_CODE, program.account_code, program.owners);
  if (const int16_t warning = accounts_warning(program.ledger, program.account, program.account_code))
    show_message(0, warning, "");
  return STEP_FORWARD;
}

const Step kSteps[] = {
    {SCR_ACCOUNT, enter_account, nullptr},             // 2
    {SCR_ACCOUNT_CODE, enter_account_code, nullptr},   // 3
};
const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_record, nullptr};

// ---- Names of the items and codes a line names, each in a variable of its own.

int16_t name_of_item(int16_t handle, int16_t field, double item, char* name) {
  return numbered_name(handle, field, static_cast<int32_t>(item), name, kNameLength + 1);
}
int16_t name_of_code(const KeyedFile& codes, const char* code, char* name) {
  return code_name(codes, code, WU_DESCRIPTION, name, kNameLength + 1);
}
// A line's union: 0 (none) or a union on file, whose name is given. Gives 0 or 33.
int16_t name_of_union(const KeyedFile& codes, double number, char* name) {
  return union_name(codes, static_cast<int>(number), name, kNameLength + 1);
}

// A pay type line's workers' compensation code: blank, or a code on file that is not a
// union's. Gives 0 (its name given) or 104.
int16_t wc_code_refused(const KeyedFile& codes, const char* code, char* name) {
  name[0] = '\0';
  if (blank(code)) return 0;
  if (is_union_code(code) || name_of_code(codes, code, name) != 0)
    return MSG_WC_NOT_ON_FILE;
  return 0;
}

// ---- The line steps both kinds share.

// The item (a pay type, a deduction type): a slot in use of its file, whose name is shown.
int16_t enter_item(StepWalk& walk, int16_t screen, int16_t handle, int16_t name_field) {
  LineValues& v = program.line;
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  const int16_t result = name_of_item(handle, name_field, v.item, v.item_name);
  if (result != 0) {
    // Another failure of the read was reported by the read.
    if (result == MSG_INVALID_ENTRY || result == MSG_HELD_ELSEWHERE) show_message(0, result, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  show_fields(static_cast<int16_t>(screen + 1), 0);
  return STEP_FORWARD;
}

// The union (0 none, else a union on file, whose name is shown), then the duplicate test.
int16_t enter_union(StepWalk& walk, int16_t screen) {
  LineValues& v = program.line;
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  walk.state = 0;
  if (name_of_union(program.wc_codes, v.union_number, v.union_name) != 0) {
    show_message(0, MSG_INVALID_ENTRY, "");
    return STEP_AGAIN;
  }
  show_fields(static_cast<int16_t>(screen + 1), 0);
  return check_line_key() == 0 ? STEP_FORWARD : STEP_AGAIN;
}

// The line in area 2 of `lines` shown in its row of the list, with its item's name.
void show_row(int16_t row, int16_t screen, int16_t lines, int16_t item_field, int16_t items,
              int16_t name_field) {
  LineValues& v = program.line;
  int16_t item = 0;
  field_get(PART_DATA, item_field, &item, lines);
  v.row_number = row;
  name_of_item(items, name_field, item, v.row_name);
  show_fields(screen, row);
}

// The item and union of the line in area 2 of `lines` into the variables, with their names.
void load_item_and_union(int16_t lines, int16_t item_field, int16_t items, int16_t name_field) {
  LineValues& v = program.line;
  int16_t item = 0;
  uint8_t union_number = 0;
  field_get(PART_DATA, item_field, &item, lines);
  field_get(PART_DATA, LN_UNION, &union_number, lines);
  v.item = item;
  v.union_number = union_number;
  name_of_item(items, name_field, v.item, v.item_name);
  name_of_union(program.wc_codes, v.union_number, v.union_name);
}

void clear_names() {
  LineValues& v = program.line;
  v.item_name[0] = v.wc_name[0] = v.union_name[0] = '\0';
}

// ---- Pay type lines.

void show_pay_row(int16_t row) {
  double hours = 0;
  field_get(PART_DATA, hours_field(0), &hours, program.pay_lines);
  format_hours(program.line.row_hours, hours, kRowHourWidth);
  show_row(row, SCR_PAY_ROWS, program.pay_lines, LN_PAY_TYPE, program.pay_types, PT_DESCRIPTION);
}

void show_pay_line() {
  LineValues& v = program.line;
  const int16_t h = program.pay_lines;
  load_item_and_union(h, LN_PAY_TYPE, program.pay_types, PT_DESCRIPTION);
  field_get(PART_DATA, LN_WC_CODE, v.wc_code, h);
  // A code shows without the blanks its field pads it with.
  for (size_t n = std::strlen(v.wc_code); n > 0 && v.wc_code[n - 1] == ' '; --n) v.wc_code[n - 1] = '\0';
  if (blank(v.wc_code)) v.wc_name[0] = '\0';
  else name_of_code(program.wc_codes, v.wc_code, v.wc_name);
  for (int g = 0; g < kLineGroups; ++g) {
    field_get(PART_DATA, hours_field(g), &v.hours[g], h);
    field_get(PART_DATA, rate_field(g), &v.rate[g], h);
    format_hours(v.hours_text[g], v.hours[g], kHourWidth);
  }
  for (int16_t s = SCR_PAY_TYPE; s <= rate_screen(kLineGroups - 1); ++s) show_fields(s, 0);
}

void clear_pay_line() {
  for (int16_t s = SCR_PAY_TYPE; s <= rate_screen(kLineGroups - 1); ++s) clear_fields(s, 0);
}

void new_line() {
  program.line = LineValues{};
  clear_names();
}

int16_t enter_pay_type(StepWalk& walk) {
  return enter_item(walk, SCR_PAY_TYPE, program.pay_types, PT_DESCRIPTION);
}

// The workers' compensation code: blank, or a code of file 09 that is not a union's.
int16_t enter_wc_code(StepWalk& walk) {
  LineValues& v = program.line;
  if (enter_screen(SCR_WC_CODE, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  walk.state = 0;
  if (const int16_t refused = wc_code_refused(program.wc_codes, v.wc_code, v.wc_name)) {
    show_message(0, refused, "");
    return STEP_AGAIN;
  }
  if (blank(v.wc_code)) v.wc_code[0] = '\0';
  show_fields(SCR_WC_CODE, 0);
  show_fields(SCR_WC_NAME, 0);
  return STEP_FORWARD;
}

int16_t enter_pay_union(StepWalk& walk) { return enter_union(walk, SCR_PAY_UNION); }

template <int g>
int16_t enter_hours(StepWalk& walk) {
  LineValues& v = program.line;
  return enter_hour_screen(hours_screen(g), v.hours_text[g], &v.hours[g], kHourWidth, &walk.state);
}
template <int g>
int16_t enter_rate(StepWalk& walk) {
  return enter_screen_step(rate_screen(g), walk);
}

const Step kPaySteps[] = {
    {0, enter_pay_type, nullptr}, {0, enter_wc_code, nullptr}, {0, enter_pay_union, nullptr},
    {0, enter_hours<0>, nullptr}, {0, enter_rate<0>, nullptr},  {0, enter_hours<1>, nullptr},
    {0, enter_rate<1>, nullptr},  {0, enter_hours<2>, nullptr}, {0, enter_rate<2>, nullptr},
};

void pay_entry_key(uint8_t* key) {
  const LineValues& v = program.line;
  pay_line_key(static_cast<int>(v.item), v.wc_code, static_cast<int>(v.union_number), key);
}

void store_pay_line() {
  const LineValues& v = program.line;
  const int16_t h = program.pay_lines;
  const auto item = static_cast<int16_t>(v.item);
  const auto union_number = static_cast<uint8_t>(v.union_number);
  field_put(PART_DATA, LN_PAY_TYPE, &item, h);
  field_put(PART_DATA, LN_WC_CODE, v.wc_code, h);
  field_put(PART_DATA, LN_UNION, &union_number, h);
  for (int g = 0; g < kLineGroups; ++g) {
    field_put(PART_DATA, hours_field(g), &v.hours[g], h);
    field_put(PART_DATA, rate_field(g), &v.rate[g], h);
  }
}

// ---- Deduction lines.

void show_deduction_row(int16_t row) {
  show_row(row, SCR_DEDUCTION_ROWS, program.deduction_lines, LN_DEDUCTION_TYPE,
           program.deduction_types, DT_DESCRIPTION);
}

void show_deduction_line() {
  LineValues& v = program.line;
  const int16_t h = program.deduction_lines;
  load_item_and_union(h, LN_DEDUCTION_TYPE, program.deduction_types, DT_FULL_NAME);
  field_get(PART_DATA, LN_DEDUCTION_VALUE_1, &v.amount, h);
  field_get(PART_DATA, LN_DEDUCTION_VALUE_2, &v.month_to_date, h);
  field_get(PART_DATA, LN_DEDUCTION_VALUE_3, &v.year_to_date, h);
  for (int16_t s = SCR_DEDUCTION_TYPE; s <= SCR_YEAR_TO_DATE; ++s) show_fields(s, 0);
}

void clear_deduction_line() {
  for (int16_t s = SCR_DEDUCTION_TYPE; s <= SCR_YEAR_TO_DATE; ++s) clear_fields(s, 0);
}

int16_t enter_deduction_type(StepWalk& walk) {
  return enter_item(walk, SCR_DEDUCTION_TYPE, program.deduction_types, DT_FULL_NAME);
}
int16_t enter_deduction_union(StepWalk& walk) { return enter_union(walk, SCR_DEDUCTION_UNION); }
int16_t enter_amount(StepWalk& walk) { return enter_screen_step(SCR_AMOUNT, walk); }

const Step kDeductionSteps[] = {
    {0, enter_deduction_type, nullptr},
    {0, enter_deduction_union, nullptr},
    {0, enter_amount, nullptr},
};

void deduction_entry_key(uint8_t* key) {
  const LineValues& v = program.line;
  deduction_line_key(static_cast<int>(v.item), static_cast<int>(v.union_number), key);
}

void store_deduction_line() {
  const LineValues& v = program.line;
  const int16_t h = program.deduction_lines;
  const auto item = static_cast<int16_t>(v.item);
  const auto union_number = static_cast<uint8_t>(v.union_number);
  field_put(PART_DATA, LN_DEDUCTION_TYPE, &item, h);
  field_put(PART_DATA, LN_UNION, &union_number, h);
  field_put(PART_DATA, LN_DEDUCTION_VALUE_1, &v.amount, h);
}

// ---- The line editor over both kinds.

LineKind kinds[2];

void define_kinds() {
  LineValues& v = program.line;
  kinds[0] = LineKind{"Pay Types", program.pay_lines, kPayLineChain, kPayLineOrder,
                      MSG_PAY_LINE_PRESENT, SCR_PAY_AREA, SCR_PAY_NUMBER, v.number_text,
                      SCR_PAY_ROWS, show_pay_row, show_pay_line, clear_pay_line, new_line,
                      kPaySteps, static_cast<int16_t>(std::size(kPaySteps)), pay_entry_key,
                      store_pay_line};
  kinds[1] = LineKind{"Deduction Types", program.deduction_lines, kDeductionLineChain,
                      kDeductionLineOrder, MSG_DEDUCTION_LINE_PRESENT, SCR_DEDUCTION_AREA,
                      SCR_DEDUCTION_NUMBER, v.number_text, SCR_DEDUCTION_ROWS,
                      show_deduction_row, show_deduction_line, clear_deduction_line,
                      new_line, kDeductionSteps,
                      static_cast<int16_t>(std::size(kDeductionSteps)), deduction_entry_key,
                      store_deduction_line};
}

LineEditor editor() {
  return LineEditor{kinds, 2, kPageRows, program.owners, FILE_COST_CENTERS};
}

void edit_lines(int32_t record) { run_line_editor(editor(), record, false); }
void view_lines(int32_t record) { run_line_editor(editor(), record, true); }

// Before the record goes: its deduction lines, then its pay type lines; both chains are
// walked first, so that a damaged one keeps the record and every line.
int16_t delete_lines(int32_t record) {
  LineChain chains[2] = {
      line_chain(program.deduction_lines, kDeductionLineChain, program.owners, record, FILE_COST_CENTERS),
      line_chain(program.pay_lines, kPayLineChain, program.owners, record, FILE_COST_CENTERS),
  };
  return delete_chains(chains, 2);
}

// ---- Start-up.

void open_files() {
  static FileListEntry files[] = {{FILE_PAY_TYPES, 1, 0, &program.pay_types},
                                  {FILE_DEDUCTION_TYPES, 1, 0, &program.deduction_types},
                                  {FILE_WC_UNION, 1, 0, &program.codes},
                                  {FILE_WC_UNION_INDEX, 1, 0, &program.code_index},
                                  {FILE_COST_CENTERS, 0, 0, &program.owners},
                                  {FILE_COST_CENTER_INDEX, 0, 0, &program.owner_index},
                                  {FILE_DEDUCTION_LINES, 0, 0, &program.deduction_lines},
                                  {FILE_PAY_LINES, 0, 0, &program.pay_lines},
                                  {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, files);
  open_ledger(program.ledger);
  format_capacity(program.capacity_text, read_capacity(program.owners));
  show_fields(SCR_CAPACITY, 0);
  set_item_limits(read_capacity(program.pay_types), read_capacity(program.deduction_types));
  program.file = keyed_file(program.owners, program.owner_index, program.deduction_lines,
                            CC_CODE, program.key_text, clear_screens, display_record);
  program.file.key_screen = SCR_KEY;
  program.file.changed = edit_lines;
  program.file.viewed = view_lines;
  program.file.deleting = delete_lines;
  program.wc_codes = keyed_file(program.codes, program.code_index, -1, WU_CODE, nullptr,
                                nullptr, nullptr);
}

void bind_variables() {
  LineValues& v = program.line;
  bind_value('S', SCR_CAPACITY, 1, program.capacity_text);
  bind_value('S', SCR_KEY, 1, program.key_text);
  bind_value('S', SCR_ACCOUNT, 1, program.account);
  bind_value('S', SCR_ACCOUNT_CODE, 1, program.account_code);
  for (int16_t s : {SCR_PAY_NUMBER, SCR_DEDUCTION_NUMBER}) bind_value('S', s, 1, v.number_text);
  for (int16_t s : {SCR_PAY_TYPE, SCR_DEDUCTION_TYPE}) bind_value('S', s, 1, &v.item);
  for (int16_t s : {SCR_PAY_TYPE_NAME, SCR_DEDUCTION_TYPE_NAME}) bind_value('S', s, 1, v.item_name);
  bind_value('S', SCR_WC_CODE, 1, v.wc_code);
  bind_value('S', SCR_WC_NAME, 1, v.wc_name);
  for (int16_t s : {SCR_PAY_UNION, SCR_DEDUCTION_UNION}) bind_value('S', s, 1, &v.union_number);
  for (int16_t s : {SCR_PAY_UNION_NAME, SCR_DEDUCTION_UNION_NAME}) bind_value('S', s, 1, v.union_name);
  for (int g = 0; g < kLineGroups; ++g) {
    bind_value('S', hours_screen(g), 1, v.hours_text[g]);
    bind_value('S', rate_screen(g), 1, &v.rate[g]);
  }
  bind_value('S', SCR_AMOUNT, 1, &v.amount);
  bind_value('S', SCR_MONTH_TO_DATE, 1, &v.month_to_date);
  bind_value('S', SCR_YEAR_TO_DATE, 1, &v.year_to_date);
  for (int16_t s : {SCR_PAY_ROWS, SCR_DEDUCTION_ROWS}) {
    bind_value('S', s, 1, &v.row_number);
    bind_value('S', s, 2, v.row_name);
  }
  bind_value('S', SCR_PAY_ROWS, 3, v.row_hours);
}

// ---- The rules qpay-admin import applies (payroll/record_rules.h).

void import_limits(int16_t (*handle_of)(int16_t)) {
  set_item_limits(read_capacity(handle_of(FILE_PAY_TYPES)), read_capacity(handle_of(FILE_DEDUCTION_TYPES)));
}

// The accounts in the ledger (padded as the program pads them), and its word on them.
int16_t check_owner(int16_t handle, const LedgerLink& ledger, int16_t* field, void (*warn)(int16_t, int16_t)) {
  char texts[2][kAccountLength + 1] = {};
  for (int k = 0; k < 2; ++k) {
    *field = kAccounts[k].field;
    field_get(PART_DATA, *field, texts[k], handle);
    if (const int16_t refused = check_account(ledger, texts[k], kAccounts[k])) return refused;
    field_put(PART_DATA, *field, texts[k], handle);
  }
  if (const int16_t warning = accounts_warning(ledger, texts[0], texts[1])) warn(warning, CC_ACCOUNT_CODE);
  return 0;
}

KeyedFile open_codes() {
  return rules_keyed_file(FILE_WC_UNION, FILE_WC_UNION_INDEX, WU_CODE);
}

// A line's item, a slot in use of its file; its union, 0 or a union on file.
int16_t item_refused(int16_t line_handle, int16_t item_field, int16_t items, int16_t name_field) {
  int16_t item = 0;
  char name[kNameLength + 1];
  field_get(PART_DATA, item_field, &item, line_handle);
  return name_of_item(rules_handle(items), name_field, item, name);
}
int16_t union_refused(int16_t line_handle) {
  uint8_t union_number = 0;
  char name[kNameLength + 1];
  field_get(PART_DATA, LN_UNION, &union_number, line_handle);
  return name_of_union(open_codes(), union_number, name) == 0 ? 0 : MSG_INVALID_ENTRY;
}

// The pay type, the workers' compensation code and the union, in the order they are entered.
int16_t check_pay_line(int16_t line_handle, int16_t* field) {
  *field = LN_PAY_TYPE;
  if (const int16_t refused = item_refused(line_handle, LN_PAY_TYPE, FILE_PAY_TYPES, PT_DESCRIPTION)) return refused;
  char code[8] = {};
  char name[kNameLength + 1];
  field_get(PART_DATA, LN_WC_CODE, code, line_handle);
  *field = LN_WC_CODE;
  if (const int16_t refused = wc_code_refused(open_codes(), code, name)) return refused;
  *field = LN_UNION;
  return union_refused(line_handle);
}

int16_t check_deduction_line(int16_t line_handle, int16_t* field) {
  *field = LN_DEDUCTION_TYPE;
  if (const int16_t refused = item_refused(line_handle, LN_DEDUCTION_TYPE, FILE_DEDUCTION_TYPES, DT_FULL_NAME))
    return refused;
  *field = LN_UNION;
  return union_refused(line_handle);
}

constexpr VariableField kOwnerVariables[] = {
    {.field = CC_ACCOUNT, .screen = SCR_ACCOUNT, .variable = 1, .stored = true},
    {.field = CC_ACCOUNT_CODE, .screen = SCR_ACCOUNT_CODE, .variable = 1, .stored = true}};
constexpr VariableField kPayLineVariables[] = {
    {.field = LN_PAY_TYPE, .screen = SCR_PAY_TYPE, .variable = 1, .stored = true},
    {.field = LN_WC_CODE, .screen = SCR_WC_CODE, .variable = 1, .stored = true},
    {.field = LN_UNION, .screen = SCR_PAY_UNION, .variable = 1, .stored = true},
    {.field = rate_field(0), .screen = rate_screen(0), .variable = 1, .stored = true},
    {.field = rate_field(1), .screen = rate_screen(1), .variable = 1, .stored = true},
    {.field = rate_field(2), .screen = rate_screen(2), .variable = 1, .stored = true}};
constexpr HourField kPayLineHours[] = {
    {hours_field(0), kHourWidth}, {hours_field(1), kHourWidth}, {hours_field(2), kHourWidth}};
constexpr VariableField kDeductionLineVariables[] = {
    {.field = LN_DEDUCTION_TYPE, .screen = SCR_DEDUCTION_TYPE, .variable = 1, .stored = true},
    {.field = LN_UNION, .screen = SCR_DEDUCTION_UNION, .variable = 1, .stored = true},
    {.field = LN_DEDUCTION_VALUE_1, .screen = SCR_AMOUNT, .variable = 1, .stored = true}};
constexpr LineRules kLineRules[2] = {
    {.file = FILE_PAY_LINES, .chain = kPayLineChain, .order = kPayLineOrder,
     .duplicate_message = MSG_PAY_LINE_PRESENT, .hours = kPayLineHours, .hour_count = 3,
     .variables = kPayLineVariables, .variable_count = static_cast<int16_t>(std::size(kPayLineVariables)),
     .check = check_pay_line},
    {.file = FILE_DEDUCTION_LINES, .chain = kDeductionLineChain, .order = kDeductionLineOrder,
     .duplicate_message = MSG_DEDUCTION_LINE_PRESENT, .variables = kDeductionLineVariables,
     .variable_count = static_cast<int16_t>(std::size(kDeductionLineVariables)), .check = check_deduction_line}};

constexpr int16_t kConsulted[] = {FILE_PAY_TYPES, FILE_DEDUCTION_TYPES, FILE_WC_UNION, FILE_WC_UNION_INDEX, 0};

const RecordRules kRules = {.program = 4,
                            .file = FILE_COST_CENTERS,
                            .serial_file = FILE_DEDUCTION_LINES,
                            .consults = kConsulted,
                            .ledger = true,
                            .set_limits = import_limits,
                            .variables = kOwnerVariables,
                            .variable_count = static_cast<int16_t>(std::size(kOwnerVariables)),
                            .check = check_owner,
                            .lines = kLineRules,
                            .line_kinds = 2};

}  // namespace

const RecordRules& work_order_rules() { return kRules; }

void work_order_maintenance() {
  program = WorkOrderProgram{};
  start_maintenance_program(kIdentity);
  for (int16_t s : {SCR_CAPACITY, SCR_KEY, SCR_ACCOUNT, SCR_ACCOUNT_CODE}) paint_screen(s);
  bind_variables();
  read_control_values(true);
  open_files();
  define_kinds();
  reset_sure_mode();
  run_keyed_maintenance(program.file, kPath, 0, MSG_NOT_AUTHORIZED);
}
