// The pay screen: its steps over the leave values, the pay types with their rates and hours,
// and the standard hours; the presets and the recomputation of the rates.
#include "employee/pay_screen.h"

#include <cstring>
#include <iterator>

#include "core/format.h"
#include "core/show_message.h"
#include "employee/employee_lines.h"
#include "employee/employee_program.h"
#include "payroll/action_bar.h"
#include "payroll/hours.h"
#include "payroll/maintenance_frame.h"
#include "payroll/record_rules.h"
#include "payroll/references.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

// The fifteen values on screens 46..60: every fifth an amount, the others hours.
constexpr int16_t kFirstValueScreen = 46;
constexpr int16_t kValueWidth = 10;
constexpr bool is_hour_value(int k) { return k % 5 != 4; }

// The five pay types: each a number with its name, a rate and (the first three) hours.
struct PayTypeSlot {
  int16_t type_screen, rate_screen, hours_screen;   // hours_screen 0: none
  int16_t type_field, rate_field, hours_field;
};
constexpr PayTypeSlot kSlots[] = {
    {13, 14, 61, EM_PAY_TYPE_1, EM_RATE_1, EM_HOURS_1},
    {15, 16, 62, EM_PAY_TYPE_2, EM_RATE_2, EM_HOURS_2},
    {17, 18, 63, EM_PAY_TYPE_3, EM_RATE_3, EM_HOURS_3},
    {19, 20, 0, EM_PAY_TYPE_4, EM_RATE_4, 0},
    {21, 22, 0, EM_PAY_TYPE_5, EM_RATE_5, 0},
};
constexpr int kSlotCount = 5;
constexpr int kHourSlots = 3;
constexpr int16_t kSlotHoursWidth = 9;
constexpr int16_t kNameVariable = 2;
// The rate of an hourly second and third pay type, as a multiple of the first one's.
constexpr double kRateFactor[kHourSlots] = {1.0, 1.5, 2.0};

// The standard hours: the heading, then each quantity followed by its unit.
constexpr int16_t kStandardHeading = 23;
constexpr int16_t kFirstStandardScreen = 64;
constexpr int16_t kFirstUnitScreen = 24;
constexpr int16_t kStandardWidth = 12;
constexpr int16_t kStandardFields[] = {EM_STANDARD_HOURS_1, EM_STANDARD_HOURS_2,
                                       EM_STANDARD_HOURS_3};
constexpr int kStandardCount = 3;

constexpr int16_t kLinesQuestion = 27;
constexpr size_t kNameLength = 21;
constexpr size_t kHourText = 18;

struct PayValues {
  double value[kPayValues] = {};
  char value_text[kPayValues][kHourText] = {};
  double hours[kHourSlots] = {};
  char hours_text[kHourSlots][kHourText] = {};
  double standard[kStandardCount] = {};
  char standard_text[kStandardCount][kHourText] = {};
  char name[kSlotCount][kNameLength] = {};
  char lines_answer[2] = {};
};
PayValues pay;

int16_t employees() { return employee_files().employees; }

int16_t pay_type(int slot) {
  int16_t number = 0;
  field_get(PART_DATA, kSlots[slot].type_field, &number, employees());
  return number;
}
double rate(int slot) {
  double value = 0;
  field_get(PART_DATA, kSlots[slot].rate_field, &value, employees());
  return value;
}
void set_rate(int slot, double value) {
  field_put(PART_DATA, kSlots[slot].rate_field, &value, employees());
  show_fields(kSlots[slot].rate_screen, 0);
}

// True for a pay type on file that is paid per hour: the rate is one per hour, and it is
// not a tips pay type (whose answer says whether tips are paid).
bool hourly(int16_t number) {
  char name[kNameLength];
  const int16_t h = employee_files().pay_types;
  if (numbered_name(h, PT_DESCRIPTION, number, name, sizeof name) != 0) return false;
  char per_hour[2] = {}, answer[2] = {};
  field_get(PART_DATA, PT_RATE_FLAG, per_hour, h);
  field_get(PART_DATA, PT_QUESTION_ANSWER, answer, h);
  return per_hour[0] == 'Y' && answer[0] == 'Y';
}

// The rate of the pay type just read into area 2 of the pay type file.
double own_rate() {
  double value = 0;
  field_get(PART_DATA, PT_RATE, &value, employee_files().pay_types);
  return value;
}

void load_values() {
  const int16_t h = employees();
  for (int k = 0; k < kPayValues; ++k) {
    field_get(PART_DATA, static_cast<int16_t>(EM_PAY_VALUE_1 + k), &pay.value[k], h);
    if (is_hour_value(k)) format_hours(pay.value_text[k], pay.value[k], kValueWidth);
  }
  for (int s = 0; s < kHourSlots; ++s) {
    field_get(PART_DATA, kSlots[s].hours_field, &pay.hours[s], h);
    format_hours(pay.hours_text[s], pay.hours[s], kSlotHoursWidth);
  }
  for (int j = 0; j < kStandardCount; ++j) {
    field_get(PART_DATA, kStandardFields[j], &pay.standard[j], h);
    format_hours(pay.standard_text[j], pay.standard[j], kStandardWidth);
  }
  for (int s = 0; s < kSlotCount; ++s)
    numbered_name(employee_files().pay_types, PT_DESCRIPTION, pay_type(s), pay.name[s], kNameLength);
  format_string(pay.lines_answer, "N");
}

void store_values() {
  const int16_t h = employees();
  for (int k = 0; k < kPayValues; ++k)
    field_put(PART_DATA, static_cast<int16_t>(EM_PAY_VALUE_1 + k), &pay.value[k], h);
  for (int s = 0; s < kHourSlots; ++s) field_put(PART_DATA, kSlots[s].hours_field, &pay.hours[s], h);
  for (int j = 0; j < kStandardCount; ++j)
    field_put(PART_DATA, kStandardFields[j], &pay.standard[j], h);
}

// Every screen of the pay screen, painted or shown.
void each_screen(void (*act)(int16_t screen)) {
  for (int k = 0; k < kPayValues; ++k) act(static_cast<int16_t>(kFirstValueScreen + k));
  for (const PayTypeSlot& s : kSlots) {
    act(s.type_screen);
    act(s.rate_screen);
    if (s.hours_screen != 0) act(s.hours_screen);
  }
  act(kStandardHeading);
  for (int j = 0; j < kStandardCount; ++j) {
    act(static_cast<int16_t>(kFirstStandardScreen + j));
    act(static_cast<int16_t>(kFirstUnitScreen + j));
  }
  act(kLinesQuestion);
}

void paint_and_show() {
  draw_header(kWorkArea);
  each_screen(paint_screen);
  // The heading of the standard hours has no fields.
  each_screen([](int16_t screen) {
    if (screen != kStandardHeading) show_fields(screen, 0);
  });
}

// ---- The steps.

template <int k>
int16_t enter_value(StepWalk& walk) {
  const auto screen = static_cast<int16_t>(kFirstValueScreen + k);
  if (!is_hour_value(k)) return enter_screen_step(screen, walk);
  return enter_hour_screen(screen, pay.value_text[k], &pay.value[k], kValueWidth, &walk.state);
}

// A pay type: 0 clears its rate and hours; another must be on file, and a new one presets
// the rate: the pay type's own, or for an hourly second or third pay type behind an hourly
// first one with a rate, time and a half or double time of that rate.
template <int slot>
int16_t enter_pay_type(StepWalk& walk) {
  const PayTypeSlot& s = kSlots[slot];
  const int16_t before = pay_type(slot);
  if (enter_screen(s.type_screen, 0, &walk.state) == STEP_BACK) return STEP_BACK;
  const int16_t number = pay_type(slot);
  if (number == 0) {
    pay.name[slot][0] = '\0';
    set_rate(slot, 0);
    if (slot < kHourSlots) {
      pay.hours[slot] = 0;
      format_hours(pay.hours_text[slot], 0, kSlotHoursWidth);
      show_fields(s.hours_screen, 0);
    }
    show_fields(s.type_screen, 0);
    return STEP_FORWARD;
  }
  const int16_t refused = pay_type_refused(employee_files().pay_types, number, pay.name[slot], kNameLength);
  if (refused != 0) {
    // Another failure of the read was reported by the read.
    if (refused == MSG_INVALID_ENTRY || refused == MSG_HELD_ELSEWHERE) show_message(0, refused, "");
    walk.state = 0;
    return STEP_AGAIN;
  }
  if (number != before) {
    double preset = own_rate();
    if (slot > 0 && slot < kHourSlots && rate(0) != 0 && hourly(number) && hourly(pay_type(0)))
      preset = rate(0) * kRateFactor[slot];
    set_rate(slot, preset);
  }
  show_fields(s.type_screen, 0);
  return STEP_FORWARD;
}

// A rate. A new rate of an hourly first pay type gives hourly second and third pay types
// time and a half and double time of it.
template <int slot>
int16_t enter_rate(StepWalk& walk) {
  const double before = rate(slot);
  const int16_t move = enter_screen_step(kSlots[slot].rate_screen, walk);
  if (slot != 0 || move != STEP_FORWARD || rate(0) == before || !hourly(pay_type(0))) return move;
  for (int other = 1; other < kHourSlots; ++other)
    if (pay_type(other) != 0 && hourly(pay_type(other))) set_rate(other, rate(0) * kRateFactor[other]);
  return move;
}

template <int slot>
int16_t enter_slot_hours(StepWalk& walk) {
  return enter_hour_screen(kSlots[slot].hours_screen, pay.hours_text[slot], &pay.hours[slot],
                           kSlotHoursWidth, &walk.state);
}

template <int slot>
bool no_pay_type() { return pay_type(slot) == 0; }

// The heading of the standard hours has nothing to enter: the walk passes it either way.
int16_t pass_heading(StepWalk& walk) { return walk.state == -2 ? STEP_BACK : STEP_FORWARD; }

template <int j>
int16_t enter_standard(StepWalk& walk) {
  return enter_hour_screen(static_cast<int16_t>(kFirstStandardScreen + j), pay.standard_text[j],
                           &pay.standard[j], kStandardWidth, &walk.state);
}

const Step kSteps[] = {
    {0, enter_value<0>, nullptr},  {0, enter_value<1>, nullptr},  {0, enter_value<2>, nullptr},
    {0, enter_value<3>, nullptr},  {0, enter_value<4>, nullptr},  {0, enter_value<5>, nullptr},
    {0, enter_value<6>, nullptr},  {0, enter_value<7>, nullptr},  {0, enter_value<8>, nullptr},
    {0, enter_value<9>, nullptr},  {0, enter_value<10>, nullptr}, {0, enter_value<11>, nullptr},
    {0, enter_value<12>, nullptr}, {0, enter_value<13>, nullptr}, {0, enter_value<14>, nullptr},
    {0, enter_pay_type<0>, nullptr},
    {0, enter_rate<0>, no_pay_type<0>},
    {0, enter_slot_hours<0>, no_pay_type<0>},
    {0, enter_pay_type<1>, nullptr},
    {0, enter_rate<1>, no_pay_type<1>},
    {0, enter_slot_hours<1>, no_pay_type<1>},
    {0, enter_pay_type<2>, nullptr},
    {0, enter_rate<2>, no_pay_type<2>},
    {0, enter_slot_hours<2>, no_pay_type<2>},
    {0, enter_pay_type<3>, nullptr},
    {0, enter_rate<3>, no_pay_type<3>},
    {0, enter_pay_type<4>, nullptr},
    {0, enter_rate<4>, no_pay_type<4>},
    {kStandardHeading, pass_heading, nullptr},
    {0, enter_standard<0>, nullptr},
    {kFirstUnitScreen, nullptr, nullptr},
    {0, enter_standard<1>, nullptr},
    {kFirstUnitScreen + 1, nullptr, nullptr},
    {0, enter_standard<2>, nullptr},
    {kFirstUnitScreen + 2, nullptr, nullptr},
};

// The record area as it is on file again, after changes that are not to be written.
void read_back(int32_t record) { record_op(PART_DATA, &record, employees(), 'G'); }

}  // namespace

void bind_pay_screen() {
  for (int k = 0; k < kPayValues; ++k) {
    const auto screen = static_cast<int16_t>(kFirstValueScreen + k);
    if (is_hour_value(k)) bind_value('S', screen, 1, pay.value_text[k]);
    else bind_value('S', screen, 1, &pay.value[k]);
  }
  for (int s = 0; s < kSlotCount; ++s) {
    bind_value('S', kSlots[s].type_screen, kNameVariable, pay.name[s]);
    if (s < kHourSlots) bind_value('S', kSlots[s].hours_screen, 1, pay.hours_text[s]);
  }
  for (int j = 0; j < kStandardCount; ++j)
    bind_value('S', static_cast<int16_t>(kFirstStandardScreen + j), 1, pay.standard_text[j]);
  bind_value('S', kLinesQuestion, 1, pay.lines_answer);
  set_pay_type_limits(read_capacity(employee_files().pay_types));
}

void set_pay_type_limits(int32_t pay_type_capacity) {
  char high[12];
  format_string(high, "%ld", static_cast<long>(pay_type_capacity));
  for (const PayTypeSlot& s : kSlots) set_field_limits(s.type_screen, 1, "0", high);
}

int16_t pay_type_refused(int16_t pay_types, int16_t number, char* name, size_t size) {
  name[0] = '\0';
  return number == 0 ? 0 : numbered_name(pay_types, PT_DESCRIPTION, number, name, size);
}

bool pay_screen_entered(int16_t screen, int16_t handle) {
  for (const PayTypeSlot& s : kSlots)
    if (screen == s.rate_screen) {
      int16_t number = 0;
      field_get(PART_DATA, s.type_field, &number, handle);
      return number != 0;
    }
  return true;
}

int16_t check_pay_types(int16_t pay_types, int16_t handle, int16_t* field) {
  for (const PayTypeSlot& s : kSlots) {
    int16_t number = 0;
    char name[kNameLength];
    field_get(PART_DATA, s.type_field, &number, handle);
    *field = s.type_field;
    if (const int16_t refused = pay_type_refused(pay_types, number, name, sizeof name)) return refused;
  }
  return 0;
}

namespace {

constexpr HourField hour_rule(int k) {
  return {static_cast<int16_t>(EM_PAY_VALUE_1 + k), kValueWidth};
}
constexpr HourField kHourRules[] = {
    hour_rule(0), hour_rule(1), hour_rule(2), hour_rule(3), hour_rule(5), hour_rule(6), hour_rule(7),
    hour_rule(8), hour_rule(10), hour_rule(11), hour_rule(12), hour_rule(13),
    {EM_HOURS_1, kSlotHoursWidth}, {EM_HOURS_2, kSlotHoursWidth}, {EM_HOURS_3, kSlotHoursWidth},
    {EM_STANDARD_HOURS_1, kStandardWidth}, {EM_STANDARD_HOURS_2, kStandardWidth}, {EM_STANDARD_HOURS_3, kStandardWidth}};
// The amounts among the values, entered as they are.
constexpr VariableField amount_rule(int k) {
  return {.field = static_cast<int16_t>(EM_PAY_VALUE_1 + k), .screen = static_cast<int16_t>(kFirstValueScreen + k),
          .variable = 1, .stored = true};
}
constexpr VariableField kVariableRules[] = {amount_rule(4), amount_rule(9), amount_rule(14)};

}  // namespace

const HourField* pay_screen_hours(int16_t* count) {
  *count = static_cast<int16_t>(std::size(kHourRules));
  return kHourRules;
}

const VariableField* pay_screen_variables(int16_t* count) {
  *count = static_cast<int16_t>(std::size(kVariableRules));
  return kVariableRules;
}

void show_pay_screen() {
  load_values();
  paint_and_show();
}

void run_pay_screen(int32_t record) {
  show_pay_screen();
  StepWalk walk = step_walk(kSteps, 1, static_cast<int16_t>(std::size(kSteps)));
  if (walk_steps(walk) == STEP_BACK || !confirmed()) {
    read_back(record);
    return;
  }
  store_values();
  // A failed write was reported by the record operation.
  if (record_op(PART_DATA, &record, employees(), 'P') != 0) return;
  int16_t state = 0;
  if (enter_screen(kLinesQuestion, 0, &state) == 0 && pay.lines_answer[0] == 'Y')
    run_employee_lines(record, false);
}
