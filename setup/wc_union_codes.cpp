// QPAY05, workers' compensation and union codes: the two kinds of code share one keyed file
// (file 09, index 10). A workers' compensation code is a free text of up to six characters;
// a union is known by its number 1..255 and kept under the code "~~~" and three digits, so
// that all unions sort behind all workers' compensation codes. Each names a deduction type
// and holds three hour values. The operator first chooses the kind, then works on its bar.
#include "setup/wc_union_codes.h"

#include <cstring>
#include <iterator>

#include "core/app_state.h"
#include "core/format.h"
#include "payroll/action_bar.h"
#include "payroll/hours.h"
#include "payroll/keyed_file.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

enum Kind : int16_t { KIND_WC = 0, KIND_UNION = 1 };

// The screens of each kind, by their role in the record.
struct KindScreens {
  int16_t capacity, key, deduction_type;
  int16_t value[3];        // the hour values
  int16_t after[3];        // the screen after each
  int16_t extra[3];        // workers' compensation only: the screen after that (0: none)
  int16_t text;            // the second text screen, painted with the key screen
  int16_t heading;         // the heading painted with the header (0: the key screen has it)
};
constexpr KindScreens kScreens[2] = {
    {1, 2, 3, {4, 6, 8}, {5, 7, 9}, {11, 12, 13}, 11, 1},
    {21, 10, 14, {15, 17, 19}, {16, 18, 20}, {0, 0, 0}, 12, 0},
};
constexpr int16_t kHourFields[3] = {WU_HOURS_1, WU_HOURS_2, WU_HOURS_3};
constexpr int16_t kHourWidth = 12;
constexpr int16_t kDeductionTypeLimits = 1;   // the limits' number on the screen with field 259
constexpr int kUnionMax = 255;
constexpr char kUnionMark[] = "~~~";
constexpr size_t kMarkLength = 3;

struct CodeProgram {
  int16_t deduction_types = -1;
  int16_t codes = -1;
  int16_t index = -1;
  Kind kind = KIND_WC;
  char key_text[12] = {};
  char capacity_text[12] = {};
  char hours_text[3][18] = {};
  double hours[3] = {};
  KeyedFile file{};
};
CodeProgram program;

const ProgramIdentity kIdentity = {"Workers' Comp./Union", "02.01", 5};

const KindScreens& screens() { return kScreens[program.kind]; }

bool union_key(const void* key) { return std::memcmp(key, kUnionMark, kMarkLength) == 0; }

// Workers' compensation codes: as typed; a new one may not begin with the union mark.
int16_t wc_code(const char* text, bool adding, char* code, bool* whole) {
  if (adding && union_key(text)) return MSG_INVALID_ENTRY;
  format_string(code, 7, "%.6s", text);
  *whole = adding;
  return 0;
}
bool is_wc(const uint8_t* key) { return !union_key(key); }

// Unions: the number 1..255, found and kept as "~~~" and three digits.
int16_t union_code(const char* text, bool, char* code, bool* whole) {
  while (*text == ' ') ++text;
  int number = 0;
  size_t digits = 0;
  for (; text[digits] >= '0' && text[digits] <= '9' && digits < 4; ++digits)
    number = number * 10 + (text[digits] - '0');
  for (size_t rest = digits; text[rest] != '\0'; ++rest)
    if (text[rest] != ' ') return MSG_INVALID_ENTRY;
  if (digits == 0 || number < 1 || number > kUnionMax) return MSG_INVALID_ENTRY;
  format_string(code, 7, "%s%03d", kUnionMark, number);
  *whole = true;
  return 0;
}
bool is_union(const uint8_t* key) { return union_key(key); }
void union_shown(const char* code, char* key_text) {
  int number = 0;
  for (const char* c = code + kMarkLength; *c >= '0' && *c <= '9'; ++c) number = number * 10 + (*c - '0');
  format_string(key_text, 4, "%3d", number);
}

const KeyForm kForms[2] = {
    {wc_code, is_wc, nullptr, nullptr},
    {union_code, is_union, union_shown, kUnionMark},
};

void clear_screens() {
  const KindScreens& s = screens();
  clear_fields(s.key, 0);
  clear_fields(s.deduction_type, 0);
  for (int k = 0; k < 3; ++k) {
    clear_fields(s.value[k], 0);
    clear_fields(s.after[k], 0);
    if (s.extra[k] != 0) clear_fields(s.extra[k], 0);
  }
}

void display_record() {
  const KindScreens& s = screens();
  show_fields(s.key, 0);
  if (program.kind == KIND_UNION) show_fields(s.capacity, 0);
  show_fields(s.deduction_type, 0);
  for (int k = 0; k < 3; ++k) {
    field_get(PART_DATA, kHourFields[k], &program.hours[k], program.codes);
    format_hours(program.hours_text[k], program.hours[k], kHourWidth);
    show_fields(s.value[k], 0);
    show_fields(s.after[k], 0);
    if (s.extra[k] != 0) show_fields(s.extra[k], 0);
  }
}

// The kind of the code in area 2.
Kind kind_of(int16_t handle) {
  char code[8] = {};
  field_get(PART_DATA, WU_CODE, code, handle);
  return union_key(code) ? KIND_UNION : KIND_WC;
}

// A new workers' compensation code has the overtime premium excluded from the wages, as the
// rating rules usually have it.
void new_code_record(int16_t handle) {
  if (kind_of(handle) == KIND_WC) field_put(PART_DATA, WU_OVERTIME_PREMIUM, "E", handle);
}

// A union is marked as one, which the employee file asks of the unions its employees name.
void mark_kind(int16_t handle) {
  const uint8_t mark = kind_of(handle) == KIND_UNION ? 1 : 0;
  field_put(PART_DATA, WU_UNION_MARK, &mark, handle);
}

// A new code starts with its hour values at 0.
void new_code() {
  for (double& value : program.hours) value = 0;
  new_code_record(program.codes);
}

// The values into the record, and its kind's mark.
void store_code() {
  for (int k = 0; k < 3; ++k)
    field_put(PART_DATA, kHourFields[k], &program.hours[k], program.codes);
  mark_kind(program.codes);
}

bool is_union_kind() { return program.kind == KIND_UNION; }

int16_t enter_deduction_type(StepWalk& walk) {
  return enter_screen_step(screens().deduction_type, walk);
}
template <int k>
int16_t enter_value(StepWalk& walk) {
  return enter_hour_screen(screens().value[k], program.hours_text[k], &program.hours[k],
                           kHourWidth, &walk.state);
}
template <int k>
int16_t enter_after(StepWalk& walk) {
  return enter_screen_step(screens().after[k], walk);
}
template <int k>
int16_t enter_extra(StepWalk& walk) {
  return enter_screen_step(screens().extra[k], walk);
}

// Steps 2 to 11; the extra screens are the workers' compensation codes' only, so a union
// backs up from the second and third value to the screen after the value before.
const Step kSteps[] = {
    {0, enter_deduction_type, nullptr},   // 2
    {0, enter_value<0>, nullptr},         // 3
    {0, enter_after<0>, nullptr},         // 4
    {0, enter_extra<0>, is_union_kind},   // 5
    {0, enter_value<1>, nullptr},         // 6
    {0, enter_after<1>, nullptr},         // 7
    {0, enter_extra<1>, is_union_kind},   // 8
    {0, enter_value<2>, nullptr},         // 9
    {0, enter_after<2>, nullptr},         // 10
    {0, enter_extra<2>, is_union_kind},   // 11
};
const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_code, store_code};

// The kind's screens: the header (with screen 1 for workers' compensation), the key screen
// and the second text screen painted, the capacity shown.
void show_kind() {
  const KindScreens& s = screens();
  draw_header(0);
  if (s.heading != 0) paint_screen(s.heading);
  paint_screen(s.key);
  paint_screen(s.text);
  show_fields(s.capacity, 0);
}

void work_on_kind(Kind kind) {
  program.kind = kind;
  program.key_text[0] = '\0';
  program.file.key_screen = screens().key;
  program.file.form = &kForms[kind];
  show_kind();
  run_keyed_maintenance(program.file, kPath, 1);
  // Back at the kind bar: the header and screen 1, with its capacity.
  draw_header(0);
  paint_screen(kScreens[KIND_WC].heading);
  show_fields(kScreens[KIND_WC].capacity, 0);
}

// Each kind's deduction type runs from 1 to the capacity of the deduction type file.
void set_deduction_type_limits(int32_t capacity) {
  char high[12];
  format_string(high, "%ld", static_cast<long>(capacity));
  for (const KindScreens& s : kScreens)
    set_field_limits(s.deduction_type, kDeductionTypeLimits, "1", high);
}

void open_files() {
  static FileListEntry files[] = {{FILE_DEDUCTION_TYPES, 1, 0, &program.deduction_types},
                                  {FILE_WC_UNION, 0, 0, &program.codes},
                                  {FILE_WC_UNION_INDEX, 0, 0, &program.index},
                                  {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, files);
  const int32_t capacity = read_capacity(program.deduction_types);
  format_capacity(program.capacity_text, capacity);
  set_deduction_type_limits(capacity);
  program.file = keyed_file(program.codes, program.index, program.deduction_types, WU_CODE,
                            program.key_text, clear_screens, display_record);
}

void bind_variables() {
  for (const KindScreens& s : kScreens) {
    bind_value('S', s.capacity, 1, program.capacity_text);
    bind_value('S', s.key, 1, program.key_text);
    for (int k = 0; k < 3; ++k) bind_value('S', s.value[k], 1, program.hours_text[k]);
  }
}

// The rules qpay-admin import applies to a code (payroll/record_rules.h).

void import_limits(int16_t (*handle_of)(int16_t)) {
  set_deduction_type_limits(read_capacity(handle_of(FILE_DEDUCTION_TYPES)));
}

// The screens of the record's kind.
bool entered_on(int16_t screen, int16_t handle) {
  const KindScreens& s = kScreens[kind_of(handle)];
  if (screen == s.capacity || screen == s.key || screen == s.deduction_type || screen == s.text ||
      screen == s.heading)
    return true;
  for (int k = 0; k < 3; ++k)
    if (screen == s.value[k] || screen == s.after[k] || (s.extra[k] != 0 && screen == s.extra[k])) return true;
  return false;
}

// A union code is the mark and its number, 1..255 in three digits; any other code is a
// workers' compensation code, which may not begin with the mark.
int16_t code_refused(const char* code) {
  if (!union_key(code)) return 0;
  char canonical[8] = {};
  bool whole = false;
  if (union_code(code + kMarkLength, false, canonical, &whole) != 0) return MSG_INVALID_ENTRY;
  char stored[8] = {};
  format_string(stored, 7, "%-6.6s", code);
  return std::strcmp(canonical, stored) == 0 ? 0 : MSG_INVALID_ENTRY;
}

constexpr HourField kHourRules[3] = {{WU_HOURS_1, kHourWidth}, {WU_HOURS_2, kHourWidth}, {WU_HOURS_3, kHourWidth}};

constexpr int16_t kConsulted[] = {FILE_DEDUCTION_TYPES, 0};

const RecordRules kRules = {.program = 5,
                            .file = FILE_WC_UNION,
                            .serial_file = FILE_DEDUCTION_TYPES,
                            .consults = kConsulted,
                            .set_limits = import_limits,
                            .entered_on = entered_on,
                            .hours = kHourRules,
                            .hour_count = 3,
                            .check_code = code_refused,
                            .new_record = new_code_record,
                            .before_write = mark_kind};

}  // namespace

const RecordRules& wc_union_rules() { return kRules; }

void wc_union_maintenance() {
  program = CodeProgram{};
  start_maintenance_program(kIdentity);
  paint_screen(kScreens[KIND_WC].heading);
  bind_variables();
  read_control_values(true);
  open_files();
  show_fields(kScreens[KIND_WC].capacity, 0);
  reset_sure_mode();
  const char* const kinds[] = {"Workers' Comp.", "Union"};
  ActionBar kind_bar = choice_bar(kinds, 2, 0);
  for (;;) {
    const int16_t kind = read_action_bar(kind_bar);
    if (kind == 1 || kind == 2) work_on_kind(kind == 1 ? KIND_WC : KIND_UNION);
  }
}
