// The lines of an employee: the key that orders them, the screens and steps of a pay type
// line and of a deduction line in the line editor, and the deletion of every chain.
#include "employee/employee_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/format.h"
#include "core/show_message.h"
#include "employee/employee_program.h"
#include "payroll/hours.h"
#include "payroll/line_editor.h"
#include "payroll/maintenance_frame.h"
#include "payroll/record_rules.h"
#include "payroll/references.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

// Where the codes and the union stand in the key.
constexpr size_t kWorkOrderAt = 2, kWorkOrderLength = 8;
// The work order fills bytes 2-9 and this code bytes 11-16, so bytes 10 and 17 stay 0 and end even
// a full-length code. A short code therefore sorts before a longer one that starts with it: "AB"
// before "AB1".
constexpr size_t kWcCodeAt = 11, kWcCodeLength = 6;
constexpr size_t kUnionAt = 18;

// Some of these numbers start a run that is reached by adding an index: rates take 33-35, hours
// 68-70 and amounts 42-44. A new screen number must stay out of those runs.
enum Screen : int16_t {
  SCR_PAY_AREA = 28, SCR_PAY_NUMBER = 29, SCR_PAY_TYPE = 30, SCR_PAY_CODES = 31,
  SCR_PAY_UNION = 32, SCR_RATE_1 = 33, SCR_PAY_ROWS = 36, SCR_HOURS_1 = 68,
  SCR_DEDUCTION_AREA = 37, SCR_DEDUCTION_NUMBER = 38, SCR_DEDUCTION_TYPE = 39,
  SCR_DEDUCTION_WORK_ORDER = 40, SCR_DEDUCTION_UNION = 41, SCR_AMOUNTS = 42,
  SCR_DEDUCTION_ROWS = 45,
};
constexpr int16_t hours_screen(int g) { return static_cast<int16_t>(SCR_HOURS_1 + g); }
constexpr int16_t rate_screen(int g) { return static_cast<int16_t>(SCR_RATE_1 + g); }
// The hours and the rate of a group lie a fixed distance from those of the next group, so the
// field number is the first group's plus `kPayGroupFields` for each group passed.
constexpr int16_t hours_field(int g) { return static_cast<int16_t>(LN_PAY_HOURS_1 + kPayGroupFields * g); }
constexpr int16_t rate_field(int g) { return static_cast<int16_t>(LN_PAY_RATE_1 + kPayGroupFields * g); }
// The deduction values 295..300 in pairs of an employee's and an employer's value.
constexpr int kDeductionValues = 6;
// Each amount screen shows one pair, so this times two must equal `kDeductionValues`;
// `bind_variables` indexes `line.value` on that footing.
constexpr int16_t kAmountScreens = 3;
constexpr int16_t kHourWidth = 13;
constexpr int16_t kRowHourWidth = 10;
constexpr int16_t kPageRows = 17;
constexpr int16_t kItemLimits = 1;
constexpr size_t kNameLength = 26;

enum Message : int16_t { MSG_WC_NOT_ON_FILE = 104, MSG_LINE_PRESENT = 176 };

// The working copy of one line, used for both kinds. Item and union are doubles here but an
// int16_t and a uint8_t in the record, so `load_common` and `store_common` convert between them.
// Hours are held twice, as the text on the screen and as the number that is stored.
struct LineValues {
  char number_text[4] = {};
  double item = 0;
  char item_name[kNameLength] = {};
  char work_order[10] = {};
  char wc_code[8] = {};
  double union_number = 0;
  char union_name[kNameLength] = {};
  char hours_text[kLineGroups][18] = {};
  double hours[kLineGroups] = {};
  double rate[kLineGroups] = {};
  char repeat_mark[2] = {};
  double value[kDeductionValues] = {};
  int16_t row_number = 0;
  char row_name[kNameLength] = {};
  char row_hours[18] = {};
};
// The screens are bound to the addresses of these members, so the object must stay in place and be
// changed by assignment only. The `row_` members serve the list rows and are separate from the
// line being entered.
LineValues line;

EmployeeFiles& files() { return employee_files(); }

// An empty string counts as blank too, since both lengths are then 0.
bool blank(const char* text) { return std::strspn(text, " ") == std::strlen(text); }

// Works backwards from the end and stops at the first character that is not a blank: "A B  "
// becomes "A B", and a text of blanks only becomes empty.
void trim(char* text) {
  for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
}

// A code into the key without the blanks that pad it, at most `length` characters; the
// bytes behind it stay 0.
void put_code(const char* code, size_t at, size_t length, uint8_t* key) {
  // The length is counted without changing `code`, which may be the caller's constant text. "AB  "
  // gives 2, so two bytes are copied.
  size_t end = std::strlen(code);
  while (end > 0 && code[end - 1] == ' ') --end;
  // No terminator is written: the end of the code is marked by the zeros that `employee_line_key`
  // has put there beforehand.
  std::memcpy(key + at, code, std::min(end, length));
}

}  // namespace

void employee_line_key(int item, const char* work_order, const char* wc_code, int union_number,
                       uint8_t* key) {
  // Must come first. The parts below write only the bytes they need, and leftovers in the others
  // would make equal lines compare as different.
  std::memset(key, 0, kEmployeeLineKeyLength);
  // High byte first makes a bytewise comparison follow the numeric order: item 255 gives 0, 255
  // and item 256 gives 1, 0, so 255 sorts first.
  key[0] = static_cast<uint8_t>((item >> 8) & 0xFF);
  key[1] = static_cast<uint8_t>(item & 0xFF);
  if (work_order != nullptr) put_code(work_order, kWorkOrderAt, kWorkOrderLength, key);
  if (wc_code != nullptr) put_code(wc_code, kWcCodeAt, kWcCodeLength, key);
  // One byte holds the union, so only 0 to 255 are kept apart; a larger number would be cut to its
  // low eight bits.
  key[kUnionAt] = static_cast<uint8_t>(union_number);
}

void employee_pay_line_key_of(int16_t line_file, uint8_t* key) {
  int16_t item = 0;
  uint8_t union_number = 0;
  // Local buffers are used instead of `line`, so keys of stored lines can be computed while an
  // entry is in progress without disturbing what was typed.
  char work_order[10] = {}, wc_code[8] = {};
  field_get(PART_DATA, LN_PAY_TYPE, &item, line_file);
  field_get(PART_DATA, LN_WORK_ORDER, work_order, line_file);
  field_get(PART_DATA, LN_WC_CODE, wc_code, line_file);
  field_get(PART_DATA, LN_UNION, &union_number, line_file);
  employee_line_key(item, work_order, wc_code, union_number, key);
}

void employee_deduction_line_key_of(int16_t line_file, uint8_t* key) {
  int16_t item = 0;
  uint8_t union_number = 0;
  char work_order[10] = {};
  field_get(PART_DATA, LN_DEDUCTION_TYPE, &item, line_file);
  field_get(PART_DATA, LN_WORK_ORDER, work_order, line_file);
  field_get(PART_DATA, LN_UNION, &union_number, line_file);
  // The null leaves bytes 11-16 at 0, as `deduction_entry_key` does. Both must pass the same
  // parts, or a typed line would not match its stored duplicate.
  employee_line_key(item, work_order, nullptr, union_number, key);
}

namespace {

// ---- The rules the steps and qpay-admin import share.

// The work order / cost center of a line: blank, or one on file (`code` trimmed in place).
bool work_order_known(const KeyedFile& work_orders, char* code) {
  // The trimmed text stays in the caller's buffer, so on the screen path this is also the form
  // that is later stored.
  trim(code);
  char name[kNameLength];
  // A blank code is accepted without a search. For the rest, any nonzero result of the search
  // counts as not known, and the name found is discarded.
  return blank(code) || code_name(work_orders, code, CC_DESCRIPTION, name, sizeof name) == 0;
}

// The workers' compensation code of a pay type line: blank, or a code on file that is not a
// union's (`code` trimmed in place). Gives 0 or 104.
int16_t wc_code_refused(const KeyedFile& codes, char* code) {
  trim(code);
  char name[kNameLength];
  if (blank(code)) return 0;
  // Unions and compensation codes share one file, so finding the code there is not enough: a
  // union's entry would be found as well and has to be ruled out by its form.
  if (is_union_code(code) || code_name(codes, code, WU_DESCRIPTION, name, sizeof name) != 0) return MSG_WC_NOT_ON_FILE;
  return 0;
}

// ---- What both kinds share.

// The item of the line (a pay type, a deduction type): a slot in use of its file.
int16_t enter_item(StepWalk& walk, int16_t screen, int16_t items, int16_t name_field) {
  // Going back returns before the item is tested, so the operator can leave the step even with an
  // item that would be refused.
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  const int16_t result = numbered_name(items, name_field, static_cast<int32_t>(line.item),
                                       line.item_name, kNameLength);
  if (result != 0) {
    // Another failure of the read was reported by the read.
    if (result == MSG_INVALID_ENTRY || result == MSG_HELD_ELSEWHERE) show_message(0, result, "");
    // The state is reset so that the repeated step enters the screen from its start and not from
    // where the last entry ended.
    walk.state = 0;
    return STEP_AGAIN;
  }
  // Shown again after the lookup, because only now does `line.item_name` hold the name that
  // belongs to the number.
  show_fields(screen, 0);
  return STEP_FORWARD;
}

bool work_order_known() { return work_order_known(files().work_orders, line.work_order); }

// The union (0 none, else one on file), then the duplicate test of the whole key.
int16_t enter_union(StepWalk& walk, int16_t screen) {
  if (enter_screen(screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  // Reset before both tests below, so a union that is not on file and a duplicate key each lead
  // back to the start of this screen.
  walk.state = 0;
  if (union_name(files().wc_codes, static_cast<int>(line.union_number), line.union_name,
                 kNameLength) != 0) {
    show_message(0, MSG_INVALID_ENTRY, "");
    return STEP_AGAIN;
  }
  show_fields(screen, 0);
  // The union is the last part of the key to be entered, so the duplicate test belongs here: item,
  // work order and, for pay lines, the compensation code are already accepted. A duplicate repeats
  // the union step; to change another part the operator goes back.
  return check_line_key() == 0 ? STEP_FORWARD : STEP_AGAIN;
}

// The item, work order and union of the line in area 2 of `lines`, with their names.
void load_common(int16_t lines, int16_t item_field, int16_t items, int16_t name_field) {
  // The record's item and union are read into variables of their own width and then assigned.
  // Reading them straight into the doubles of `line` would put integer bytes into a floating-point
  // value.
  int16_t item = 0;
  uint8_t union_number = 0;
  field_get(PART_DATA, item_field, &item, lines);
  field_get(PART_DATA, LN_WORK_ORDER, line.work_order, lines);
  field_get(PART_DATA, LN_UNION, &union_number, lines);
  trim(line.work_order);
  line.item = item;
  line.union_number = union_number;
  // The result is not tested: a stored line whose item cannot be read is still displayed.
  numbered_name(items, name_field, item, line.item_name, kNameLength);
  union_name(files().wc_codes, union_number, line.union_name, kNameLength);
}

// Writes the parts common to both kinds into the record area of `lines`. The casts cut to the
// record's widths, so the values must have passed the entry steps first.
void store_common(int16_t lines, int16_t item_field) {
  const auto item = static_cast<int16_t>(line.item);
  const auto union_number = static_cast<uint8_t>(line.union_number);
  field_put(PART_DATA, item_field, &item, lines);
  field_put(PART_DATA, LN_WORK_ORDER, line.work_order, lines);
  field_put(PART_DATA, LN_UNION, &union_number, lines);
}

void show_row(int16_t row, int16_t screen, int16_t lines, int16_t item_field, int16_t items,
              int16_t name_field) {
  int16_t item = 0;
  field_get(PART_DATA, item_field, &item, lines);
  // Only the `row_` members are set, so painting a page of rows leaves the line being entered
  // untouched.
  line.row_number = row;
  numbered_name(items, name_field, item, line.row_name, kNameLength);
  show_fields(screen, row);
}

// Assigns over the existing object, which empties the fields and leaves the addresses bound to the
// screens valid. It also clears the number text and the row members.
void new_line() { line = LineValues{}; }

// ---- Pay type lines.

void show_pay_row(int16_t row) {
  double hours = 0;
  field_get(PART_DATA, hours_field(0), &hours, files().pay_lines);
  // Formatted before `show_row`, which displays the row at its end. Only the hours of the first
  // group appear in the list.
  format_hours(line.row_hours, hours, kRowHourWidth);
  show_row(row, SCR_PAY_ROWS, files().pay_lines, LN_PAY_TYPE, files().pay_types, PT_DESCRIPTION);
}

// One list of screens serves both showing and clearing, so a screen added here is handled by both
// and cannot be left standing when the line is cleared.
void for_pay_screens(void (*act)(int16_t screen, int16_t occurrence)) {
  for (int16_t s : {SCR_PAY_TYPE, SCR_PAY_CODES, SCR_PAY_UNION}) act(s, 0);
  for (int g = 0; g < kLineGroups; ++g) {
    act(hours_screen(g), 0);
    act(rate_screen(g), 0);
  }
}

void show_pay_line() {
  const int16_t h = files().pay_lines;
  load_common(h, LN_PAY_TYPE, files().pay_types, PT_DESCRIPTION);
  field_get(PART_DATA, LN_WC_CODE, line.wc_code, h);
  trim(line.wc_code);
  for (int g = 0; g < kLineGroups; ++g) {
    field_get(PART_DATA, hours_field(g), &line.hours[g], h);
    field_get(PART_DATA, rate_field(g), &line.rate[g], h);
    // The screen is bound to the text and not to the number, so the text has to be rebuilt here
    // before the screens are shown.
    format_hours(line.hours_text[g], line.hours[g], kHourWidth);
  }
  for_pay_screens(show_fields);
}

void clear_pay_line() { for_pay_screens(clear_fields); }

int16_t enter_pay_type(StepWalk& walk) {
  return enter_item(walk, SCR_PAY_TYPE, files().pay_types, PT_DESCRIPTION);
}

// The work order / cost center (blank, or on file) and the workers' compensation code
// (blank, or a code on file that is not a union's); a refused code is entered again.
int16_t enter_pay_codes(StepWalk& walk) {
  // Both codes are on one screen and are tested after it is left, the work order first. If both
  // are wrong, only the work order is reported in this pass.
  if (enter_screen(SCR_PAY_CODES, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (!work_order_known()) {
    show_message(0, MSG_INVALID_ENTRY, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  if (const int16_t refused = wc_code_refused(files().wc_codes, line.wc_code)) {
    show_message(0, refused, "");
    // This differs from the 0 set for a refused work order: the state goes into the next
    // `enter_screen`, so the two refusals do not resume the screen in the same way.
    walk.state = -2;
    return STEP_AGAIN;
  }
  show_fields(SCR_PAY_CODES, 0);
  return STEP_FORWARD;
}

int16_t enter_pay_union(StepWalk& walk) { return enter_union(walk, SCR_PAY_UNION); }

// The group is a template argument because a step is a plain function pointer without room for an
// index; each group thus gets a function of its own for `kPaySteps`.
template <int g>
int16_t enter_hours(StepWalk& walk) {
  return enter_hour_screen(hours_screen(g), line.hours_text[g], &line.hours[g], kHourWidth,
                           &walk.state);
}
template <int g>
int16_t enter_rate(StepWalk& walk) {
  return enter_screen_step(rate_screen(g), walk);
}

// The first three steps complete and test the key before hours and rates are asked for, so a
// duplicate is refused before the rest is typed. The three groups are written out, so a change of
// `kLineGroups` needs a change here too.
const Step kPaySteps[] = {
    {0, enter_pay_type, nullptr}, {0, enter_pay_codes, nullptr}, {0, enter_pay_union, nullptr},
    {0, enter_hours<0>, nullptr}, {0, enter_rate<0>, nullptr},   {0, enter_hours<1>, nullptr},
    {0, enter_rate<1>, nullptr},  {0, enter_hours<2>, nullptr},  {0, enter_rate<2>, nullptr},
};

// The key of the line as typed, built by the same function as the keys of stored lines, so that
// the two can be compared byte for byte.
void pay_entry_key(uint8_t* key) {
  employee_line_key(static_cast<int>(line.item), line.work_order, line.wc_code,
                    static_cast<int>(line.union_number), key);
}

// Moves the entered line into the record area of the pay line file. Hours are stored from the
// number, which `enter_hours` fills along with the text; the text itself is not stored.
void store_pay_line() {
  const int16_t h = files().pay_lines;
  store_common(h, LN_PAY_TYPE);
  field_put(PART_DATA, LN_WC_CODE, line.wc_code, h);
  for (int g = 0; g < kLineGroups; ++g) {
    field_put(PART_DATA, hours_field(g), &line.hours[g], h);
    field_put(PART_DATA, rate_field(g), &line.rate[g], h);
  }
}

// ---- Deduction lines.

void show_deduction_row(int16_t row) {
  show_row(row, SCR_DEDUCTION_ROWS, files().deduction_lines, LN_DEDUCTION_TYPE,
           files().deduction_types, DT_DESCRIPTION);
}

// As with the pay screens, showing and clearing go through this one list. The amount screens are
// 42, 43 and 44.
void for_deduction_screens(void (*act)(int16_t screen, int16_t occurrence)) {
  for (int16_t s : {SCR_DEDUCTION_TYPE, SCR_DEDUCTION_WORK_ORDER, SCR_DEDUCTION_UNION}) act(s, 0);
  for (int16_t k = 0; k < kAmountScreens; ++k) act(static_cast<int16_t>(SCR_AMOUNTS + k), 0);
}

void show_deduction_line() {
  const int16_t h = files().deduction_lines;
  load_common(h, LN_DEDUCTION_TYPE, files().deduction_types, DT_DESCRIPTION);
  // The repeat mark has no step of its own: it is variable 3 of the deduction union screen and is
  // entered there.
  field_get(PART_DATA, LN_REPEAT_MARK, line.repeat_mark, h);
  for (int k = 0; k < kDeductionValues; ++k)
    field_get(PART_DATA, static_cast<int16_t>(LN_DEDUCTION_VALUE_1 + k), &line.value[k], h);
  for_deduction_screens(show_fields);
}

void clear_deduction_line() { for_deduction_screens(clear_fields); }

int16_t enter_deduction_type(StepWalk& walk) {
  return enter_item(walk, SCR_DEDUCTION_TYPE, files().deduction_types, DT_DESCRIPTION);
}

int16_t enter_deduction_work_order(StepWalk& walk) {
  if (enter_screen(SCR_DEDUCTION_WORK_ORDER, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  if (!work_order_known()) {
    show_message(0, MSG_INVALID_ENTRY, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  show_fields(SCR_DEDUCTION_WORK_ORDER, 0);
  return STEP_FORWARD;
}

int16_t enter_deduction_union(StepWalk& walk) { return enter_union(walk, SCR_DEDUCTION_UNION); }

template <int16_t k>
int16_t enter_amounts(StepWalk& walk) {
  return enter_screen_step(static_cast<int16_t>(SCR_AMOUNTS + k), walk);
}

// As for pay lines, the key is complete and tested after the third step. Each of the last three
// steps then enters one pair of values.
const Step kDeductionSteps[] = {
    {0, enter_deduction_type, nullptr}, {0, enter_deduction_work_order, nullptr},
    {0, enter_deduction_union, nullptr}, {0, enter_amounts<0>, nullptr},
    {0, enter_amounts<1>, nullptr},     {0, enter_amounts<2>, nullptr},
};

// Has no compensation code, so lines that agree in item, work order and union are duplicates.
void deduction_entry_key(uint8_t* key) {
  employee_line_key(static_cast<int>(line.item), line.work_order, nullptr,
                    static_cast<int>(line.union_number), key);
}

void store_deduction_line() {
  const int16_t h = files().deduction_lines;
  store_common(h, LN_DEDUCTION_TYPE);
  field_put(PART_DATA, LN_REPEAT_MARK, line.repeat_mark, h);
  for (int k = 0; k < kDeductionValues; ++k)
    field_put(PART_DATA, static_cast<int16_t>(LN_DEDUCTION_VALUE_1 + k), &line.value[k], h);
}

// ---- The editor over both kinds.

LineKind kinds[2];

// Ties each screen variable to a member of `line`. Both kinds bind to the same members, which
// works because one line is handled at a time and `new_line` or a load replaces its contents.
void bind_variables() {
  for (int16_t s : {SCR_PAY_NUMBER, SCR_DEDUCTION_NUMBER}) bind_value('S', s, 1, line.number_text);
  for (int16_t s : {SCR_PAY_TYPE, SCR_DEDUCTION_TYPE}) {
    bind_value('S', s, 1, &line.item);
    bind_value('S', s, 2, line.item_name);
  }
  bind_value('S', SCR_PAY_CODES, 1, line.work_order);
  bind_value('S', SCR_PAY_CODES, 2, line.wc_code);
  bind_value('S', SCR_DEDUCTION_WORK_ORDER, 1, line.work_order);
  for (int16_t s : {SCR_PAY_UNION, SCR_DEDUCTION_UNION}) {
    bind_value('S', s, 1, &line.union_number);
    bind_value('S', s, 2, line.union_name);
  }
  bind_value('S', SCR_DEDUCTION_UNION, 3, line.repeat_mark);
  for (int g = 0; g < kLineGroups; ++g) {
    bind_value('S', hours_screen(g), 1, line.hours_text[g]);
    bind_value('S', rate_screen(g), 1, &line.rate[g]);
  }
  for (int16_t k = 0; k < kAmountScreens; ++k) {
    // Screen k takes values 2k and 2k+1: the second screen (k = 1) shows `value[2]` and
    // `value[3]`, an employee's value followed by the employer's.
    bind_value('S', static_cast<int16_t>(SCR_AMOUNTS + k), 1, &line.value[2 * k]);
    bind_value('S', static_cast<int16_t>(SCR_AMOUNTS + k), 2, &line.value[2 * k + 1]);
  }
  for (int16_t s : {SCR_PAY_ROWS, SCR_DEDUCTION_ROWS}) {
    bind_value('S', s, 1, &line.row_number);
    bind_value('S', s, 2, line.row_name);
  }
  bind_value('S', SCR_PAY_ROWS, 3, line.row_hours);
}

void set_item_limits(int16_t screen, int32_t capacity) {
  // Twelve characters hold the longest int32_t text, a sign and ten digits, with its ending 0.
  char high[12];
  format_string(high, "%ld", static_cast<long>(capacity));
  set_field_limits(screen, kItemLimits, "1", high);
}

// ---- The rules qpay-admin import applies to the lines (payroll/record_rules.h).

int16_t item_refused(int16_t line_handle, int16_t item_field, int16_t items, int16_t name_field) {
  int16_t item = 0;
  char name[kNameLength];
  field_get(PART_DATA, item_field, &item, line_handle);
  // Here `items` is a file number that `rules_handle` turns into a handle, whereas `enter_item` is
  // given the handle itself.
  return numbered_name(rules_handle(items), name_field, item, name, sizeof name);
}

// The item, the work order, for a pay type line the workers' compensation code, and the
// union, in the order they are entered.
int16_t check_line(int16_t line_handle, int16_t item_field, int16_t items, int16_t name_field, bool pay_line,
                   int16_t* field) {
  *field = item_field;
  // `*field` is set ahead of each test, so on a refusal it names the field at fault. After a line
  // that passes it is left at the union, so it has a meaning only with a nonzero result.
  if (const int16_t refused = item_refused(line_handle, item_field, items, name_field)) return refused;
  char code[12] = {};
  field_get(PART_DATA, LN_WORK_ORDER, code, line_handle);
  *field = LN_WORK_ORDER;
  if (!work_order_known(rules_keyed_file(FILE_COST_CENTERS, FILE_COST_CENTER_INDEX, CC_CODE), code)) return MSG_INVALID_ENTRY;
  if (pay_line) {
    // The buffer of the work order is used again; that code has been tested and is not needed any
    // more.
    field_get(PART_DATA, LN_WC_CODE, code, line_handle);
    *field = LN_WC_CODE;
    if (const int16_t refused = wc_code_refused(rules_keyed_file(FILE_WC_UNION, FILE_WC_UNION_INDEX, WU_CODE), code))
      return refused;
  }
  uint8_t union_number = 0;
  char name[kNameLength];
  field_get(PART_DATA, LN_UNION, &union_number, line_handle);
  *field = LN_UNION;
  // Any failure of the lookup becomes the one message that `enter_union` shows for it as well.
  return union_name(rules_keyed_file(FILE_WC_UNION, FILE_WC_UNION_INDEX, WU_CODE), union_number, name, sizeof name) == 0
             ? 0
             : int16_t{MSG_INVALID_ENTRY};
}
int16_t check_pay_line(int16_t line_handle, int16_t* field) {
  return check_line(line_handle, LN_PAY_TYPE, FILE_PAY_TYPES, PT_DESCRIPTION, true, field);
}
int16_t check_deduction_line(int16_t line_handle, int16_t* field) {
  return check_line(line_handle, LN_DEDUCTION_TYPE, FILE_DEDUCTION_TYPES, DT_DESCRIPTION, false, field);
}

constexpr VariableField stored(int16_t field, int16_t screen, int16_t variable) {
  return {.field = field, .screen = screen, .variable = variable, .stored = true};
}
// The hours are absent because their screen variable is text and not the stored number; they are
// described in `kPayLineHours` with their width.
constexpr VariableField kPayLineVariables[] = {
    stored(LN_PAY_TYPE, SCR_PAY_TYPE, 1), stored(LN_WORK_ORDER, SCR_PAY_CODES, 1), stored(LN_WC_CODE, SCR_PAY_CODES, 2),
    stored(LN_UNION, SCR_PAY_UNION, 1),   stored(rate_field(0), rate_screen(0), 1), stored(rate_field(1), rate_screen(1), 1),
    stored(rate_field(2), rate_screen(2), 1)};
constexpr HourField kPayLineHours[] = {
    {hours_field(0), kHourWidth}, {hours_field(1), kHourWidth}, {hours_field(2), kHourWidth}};
constexpr int16_t value_field(int k) { return static_cast<int16_t>(LN_DEDUCTION_VALUE_1 + k); }
// Two values share a screen, so the index is halved: values 2 and 3 both give screen 43, as
// variables 1 and 2. This must agree with the binding in `bind_variables`.
constexpr int16_t amount_screen(int k) { return static_cast<int16_t>(SCR_AMOUNTS + k / 2); }
constexpr VariableField kDeductionLineVariables[] = {
    stored(LN_DEDUCTION_TYPE, SCR_DEDUCTION_TYPE, 1), stored(LN_WORK_ORDER, SCR_DEDUCTION_WORK_ORDER, 1),
    stored(LN_UNION, SCR_DEDUCTION_UNION, 1),        stored(LN_REPEAT_MARK, SCR_DEDUCTION_UNION, 3),
    stored(value_field(0), amount_screen(0), 1),     stored(value_field(1), amount_screen(1), 2),
    stored(value_field(2), amount_screen(2), 1),     stored(value_field(3), amount_screen(3), 2),
    stored(value_field(4), amount_screen(4), 1),     stored(value_field(5), amount_screen(5), 2)};
// Pay lines come first and deduction lines second, as in `kinds`. The table has to keep
// `kEmployeeLineKinds` entries, since callers get only a pointer to it. Deduction lines name no
// hours, which leaves those members at their defaults.
constexpr LineRules kLineRules[2] = {
    {.file = FILE_PAY_LINES, .chain = kPayLineChain, .order = kEmployeePayLineOrder, .duplicate_message = MSG_LINE_PRESENT,
     .hours = kPayLineHours, .hour_count = 3, .variables = kPayLineVariables,
     .variable_count = static_cast<int16_t>(std::size(kPayLineVariables)), .check = check_pay_line},
    {.file = FILE_DEDUCTION_LINES, .chain = kDeductionLineChain, .order = kEmployeeDeductionLineOrder,
     .duplicate_message = MSG_LINE_PRESENT, .variables = kDeductionLineVariables,
     .variable_count = static_cast<int16_t>(std::size(kDeductionLineVariables)), .check = check_deduction_line}};

}  // namespace

const LineRules* employee_line_rules() { return kLineRules; }

// Takes the capacities as arguments instead of reading them, so it does not depend on the handles
// in `files()`.
void set_line_item_limits(int32_t pay_types, int32_t deduction_types) {
  set_item_limits(SCR_PAY_TYPE, pay_types);
  set_item_limits(SCR_DEDUCTION_TYPE, deduction_types);
}

void define_employee_lines() {
  bind_variables();
  set_line_item_limits(read_capacity(files().pay_types), read_capacity(files().deduction_types));
  // Filled at run time because the handles are known only once the files are open. Both entries
  // hold copies of those handles, so this has to run again if the files are reopened under others.
  kinds[0] = LineKind{"Pay Types", files().pay_lines, kPayLineChain, kEmployeePayLineOrder,
                      MSG_LINE_PRESENT, SCR_PAY_AREA, SCR_PAY_NUMBER, line.number_text,
                      SCR_PAY_ROWS, show_pay_row, show_pay_line, clear_pay_line, new_line,
                      kPaySteps, static_cast<int16_t>(std::size(kPaySteps)), pay_entry_key,
                      store_pay_line};
  kinds[1] = LineKind{"Deduction Types", files().deduction_lines, kDeductionLineChain,
                      kEmployeeDeductionLineOrder, MSG_LINE_PRESENT, SCR_DEDUCTION_AREA,
                      SCR_DEDUCTION_NUMBER, line.number_text, SCR_DEDUCTION_ROWS,
                      show_deduction_row, show_deduction_line, clear_deduction_line, new_line,
                      kDeductionSteps, static_cast<int16_t>(std::size(kDeductionSteps)),
                      deduction_entry_key, store_deduction_line};
}

void run_employee_lines(int32_t record, bool view) {
  // Relies on `define_employee_lines` having filled `kinds`; before that the entries have no
  // functions to call.
  const LineEditor editor{kinds, 2, kPageRows, files().employees, FILE_EMPLOYEES};
  run_line_editor(editor, record, view);
}

int16_t delete_employee_lines(int32_t record) {
  // The three chains go to `delete_chains` in one call. With a call for each, the lines of the
  // first chain would be gone before damage in a later one was found.
  const EmployeeFiles& f = files();
  LineChain chains[] = {
      line_chain(f.deduction_lines, kDeductionLineChain, f.employees, record, FILE_EMPLOYEES),
      line_chain(f.pay_lines, kPayLineChain, f.employees, record, FILE_EMPLOYEES),
      line_chain(f.note_lines, kNoteLineChain, f.employees, record, FILE_EMPLOYEES),
  };
  return delete_chains(chains, static_cast<int>(std::size(chains)));
}
