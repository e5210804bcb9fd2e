// Repeat Add Deds.: the source employee and its marked lines, the selection tests, the walk
// over the range of employee numbers and the copy into each receiving employee's chain.
#include "employee/repeat_deductions.h"

#include <cstring>
#include <vector>

#include "core/format.h"
#include "core/show_message.h"
#include "employee/employee_lines.h"
#include "employee/employee_program.h"
#include "payroll/control_values.h"
#include "payroll/line_chain.h"
#include "payroll/maintenance_frame.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "screen/message_window.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

enum Screen : int16_t { SCR_TEXTS = 79, SCR_SOURCE = 80, SCR_SELECTION = 81, SCR_TARGET = 82 };

enum Message : int16_t {
  MSG_NO_DEDUCTIONS = 206, MSG_HELD_SKIPPED = 207, MSG_COPIED = 208,
};

constexpr size_t kNumberLength = 6;

struct Selection {
  char source[8] = {};
  char source_name[28] = {};
  char low[8] = {};
  char high[8] = {};
  double year_low = 0, year_high = 0;
  double quarter_low = 0, quarter_high = 0;
  char active[2] = {}, casual[2] = {};
  char pension_low[2] = {}, pension_high[2] = {};
  // By marital status: single, married, head of household.
  char status_answer[3][2] = {};
  char target[8] = {};
  char target_name[28] = {};
  int16_t copied = 0;
};
Selection values;

// A marked line of the source, as it is copied.
struct SourceLine {
  int16_t type;
  uint8_t union_number;
  char work_order[10];
  char mark[2];
};

EmployeeFiles& files() { return employee_files(); }
int16_t employees() { return files().employees; }

bool blank(const char* text) { return std::strspn(text, " ") == std::strlen(text); }

void get_text(int16_t field, char* text) { field_get(PART_DATA, field, text, employees()); }
double get_double(int16_t field) {
  double value = 0;
  field_get(PART_DATA, field, &value, employees());
  return value;
}

void preset() {
  const double limit = payroll_control().max_amount;
  Selection fresh{};
  format_string(fresh.low, "      ");
  format_string(fresh.high, "zzzzzz");
  fresh.year_low = fresh.quarter_low = -limit;
  fresh.year_high = fresh.quarter_high = limit;
  format_string(fresh.active, "Y");
  format_string(fresh.casual, "Y");
  format_string(fresh.pension_low, " ");
  format_string(fresh.pension_high, "z");
  for (auto& answer : fresh.status_answer) format_string(answer, "Y");
  values = fresh;
}

// A number as the index holds it: blank-padded to six characters, cut there.
void padded_number(const char* text, char* number) {
  format_string(number, kNumberLength + 1, "%-6.6s", text);
}

// The marked deduction lines of employee `source`, whose record is in area 2 (it is only
// looked at, not locked: another station may change its chain meanwhile). Gives 0, or the
// failure of the walk (shown; 6 not yet).
int16_t marked_lines(int32_t source, std::vector<SourceLine>* lines) {
  const EmployeeFiles& f = files();
  LineChain chain = line_chain(f.deduction_lines, kDeductionLineChain, f.employees, source, FILE_EMPLOYEES);
  lines->clear();
  return look_along_chain(chain, [&](int32_t line) {
    if (line == 0) return lines->clear();
    SourceLine copy{};
    field_get(PART_DATA, LN_REPEAT_MARK, copy.mark, f.deduction_lines);
    if (blank(copy.mark)) return;
    field_get(PART_DATA, LN_DEDUCTION_TYPE, &copy.type, f.deduction_lines);
    field_get(PART_DATA, LN_UNION, &copy.union_number, f.deduction_lines);
    field_get(PART_DATA, LN_WORK_ORDER, copy.work_order, f.deduction_lines);
    lines->push_back(copy);
  });
}

// The employee of number `text`, read into area 2 with its marked deduction lines. Gives 0;
// 33, 206 or the failure of the search or the read (6 while another station holds it) to
// be shown; or -1 after a failure the walk or the read showed.
int16_t read_source(const char* text, int32_t* source, std::vector<SourceLine>* lines) {
  char number[kNumberLength + 1];
  padded_number(text, number);
  std::vector<uint8_t> key(static_cast<size_t>(files().numbers.key_buffer), 0);
  int32_t record = find_exact(files().numbers, number, key.data());
  if (record == IDX_NOT_FOUND) return MSG_NOT_ON_FILE;
  if (record < 0) return static_cast<int16_t>(-record);
  const int16_t read = record_op(PART_DATA, &record, employees(), 'g');
  if (read == MSG_HELD_ELSEWHERE) return read;
  if (read != 0) return -1;
  int32_t first = 0;
  field_get(PART_DATA, EM_FIRST_DEDUCTION_LINE, &first, employees());
  if (first == 0) return MSG_NO_DEDUCTIONS;
  const int16_t walked = marked_lines(record, lines);
  if (walked == MSG_HELD_ELSEWHERE) return walked;
  if (walked != 0) return -1;
  if (lines->empty()) return MSG_NO_DEDUCTIONS;
  *source = record;
  return 0;
}

// The source employee: one on file with marked deduction lines, which are taken. Gives 45
// when the operator backs out, else 0 with *source its record.
int16_t enter_source(int32_t* source, std::vector<SourceLine>* lines) {
  for (;;) {
    int16_t state = 0;
    if (enter_screen(-SCR_SOURCE, 0, &state) == 45) return 45;
    const int16_t refused = read_source(values.source, source, lines);
    values.source_name[0] = '\0';
    if (refused == 0) get_text(EM_NAME, values.source_name);
    show_fields(SCR_SOURCE, 0);
    if (refused == 0) return 0;
    if (refused > 0) show_message(0, refused, "");
  }
}

// The selection tests of the employee in area 2.
bool selected() {
  const double year = get_double(EM_YEAR_TO_DATE_GROSS);
  const double quarter = get_double(EM_QUARTER_TO_DATE_GROSS);
  if (year < values.year_low || year > values.year_high) return false;
  if (quarter < values.quarter_low || quarter > values.quarter_high) return false;
  char status[2] = {}, pension[2] = {}, marital[2] = {};
  get_text(EM_STATUS, status);
  get_text(EM_PENSION_PLAN, pension);
  get_text(EM_MARITAL_STATUS, marital);
  if (status[0] == 'A' && values.active[0] != 'Y') return false;
  if (status[0] == 'C' && values.casual[0] != 'Y') return false;
  const char p = pension[0] == '\0' ? ' ' : pension[0];
  if (p < values.pension_low[0] || p > values.pension_high[0]) return false;
  const char* const kStatuses = "SMH";
  const char* at = marital[0] != '\0' ? std::strchr(kStatuses, marital[0]) : nullptr;
  return at == nullptr || values.status_answer[at - kStatuses][0] == 'Y';
}

// Copies the lines into the chain of employee `target`, read into area 2 and locked,
// counting them on its screen. Gives 0, or the failure of an insertion (shown).
int16_t copy_lines(int32_t target, const std::vector<SourceLine>& lines) {
  const EmployeeFiles& f = files();
  const int16_t h = f.deduction_lines;
  // An employee with a marital status gets the copies under its own work order and union.
  char marital[2] = {}, work_order[10] = {};
  uint8_t union_number = 0;
  get_text(EM_MARITAL_STATUS, marital);
  get_text(EM_WORK_ORDER, work_order);
  field_get(PART_DATA, EM_UNION, &union_number, f.employees);
  const bool own = !blank(marital);
  LineChain chain = line_chain(h, kDeductionLineChain, f.employees, target, FILE_EMPLOYEES);
  for (const SourceLine& line : lines) {
    const char* code = own ? work_order : line.work_order;
    const uint8_t union_of_copy = own ? union_number : line.union_number;
    uint8_t key[kMaxLineKeyLength];
    employee_line_key(line.type, code, nullptr, union_of_copy, key);
    int16_t result = find_insertion_point(chain, kEmployeeDeductionLineOrder, key, 0);
    if (result == LINE_DUPLICATE) continue;
    if (result != 0) return result;
    clear_record_part(PART_DATA, h);
    const uint8_t owner_kind = FILE_EMPLOYEES;
    field_put(PART_DATA, LN_DEDUCTION_OWNER_KIND, &owner_kind, h);
    field_put(PART_DATA, LN_OWNER, &target, h);
    field_put(PART_DATA, LN_DEDUCTION_TYPE, &line.type, h);
    field_put(PART_DATA, LN_UNION, &union_of_copy, h);
    field_put(PART_DATA, LN_WORK_ORDER, code, h);
    field_put(PART_DATA, LN_REPEAT_MARK, line.mark, h);
    result = link_line(chain);
    if (result != 0) return result;
    ++values.copied;
    show_fields(SCR_TARGET, 0);
  }
  return 0;
}

// One employee of the range: locked and read afresh, tested, shown and given the copies;
// one another station holds is named and passed by. Gives the number of lines copied to
// it, or -1 when an insertion failed.
int copy_to(int32_t target, const std::vector<SourceLine>& lines, const char* number) {
  const int16_t locked = lock_record(target, employees());
  if (locked != 0) {
    show_message(0, locked == MSG_HELD_ELSEWHERE ? int16_t{MSG_HELD_SKIPPED} : locked, number);
    return 0;
  }
  int copied = 0;
  int32_t record = target;
  // A failed read was reported by the record operation.
  if (record_op(PART_DATA, &record, employees(), 'g') == 0 && selected()) {
    format_string(values.target, "%s", number);
    get_text(EM_NAME, values.target_name);
    values.copied = 0;
    show_fields(SCR_TARGET, 0);
    copied = copy_lines(target, lines) == 0 ? values.copied : -1;
  }
  unlock_record(target, employees());
  return copied;
}

// The walk over the employees of the range in number order. Gives when it is through, or
// an insertion failed.
void copy_to_range(int32_t source, const std::vector<SourceLine>& lines) {
  char low[kNumberLength + 1], high[kNumberLength + 1];
  padded_number(values.low, low);
  padded_number(values.high, high);
  const KeyedFile& numbers = files().numbers;
  std::vector<uint8_t> key(static_cast<size_t>(numbers.key_buffer), 0);
  std::memcpy(key.data(), low, kNumberLength);
  // The first key above the low number with zeros behind it: the first not below it.
  int32_t found = index_search(key.data(), kNumberLength, 1, numbers.index);
  int employees_given = 0, lines_copied = 0;
  while (found > 0 && std::memcmp(key.data(), high, kNumberLength) <= 0) {
    if (found != source) {
      char number[kNumberLength + 1];
      format_string(number, "%.6s", reinterpret_cast<const char*>(key.data()));
      const int copied = copy_to(found, lines, number);
      if (copied < 0) break;
      if (copied > 0) ++employees_given;
      lines_copied += copied;
    }
    found = index_search(key.data(), numbers.key_buffer, 1, numbers.index);
  }
  if (found < 0 && found != IDX_NOT_FOUND && found != IDX_EMPTY)
    show_message(0, static_cast<int16_t>(-found), "");
  char summary[60];
  if (lines_copied == 0) format_string(summary, "none");
  else format_string(summary, "%d to %d employee%s", lines_copied, employees_given,
                     employees_given == 1 ? "" : "s");
  show_message(0, MSG_COPIED, summary);
}

}  // namespace

void bind_repeat_deductions() {
  bind_value('S', SCR_SOURCE, 1, values.source);
  bind_value('S', SCR_SOURCE, 2, values.source_name);
  void* const selection[] = {values.low,          values.high,         &values.year_low,
                             &values.year_high,   &values.quarter_low, &values.quarter_high,
                             values.active,       values.casual,       values.pension_low,
                             values.pension_high, values.status_answer[0],
                             values.status_answer[1], values.status_answer[2]};
  int16_t number = 1;
  for (void* value : selection) bind_value('S', SCR_SELECTION, number++, value);
  bind_value('S', SCR_TARGET, 1, values.target);
  bind_value('S', SCR_TARGET, 2, values.target_name);
  bind_value('S', SCR_TARGET, 3, &values.copied);
}

void repeat_add_deductions() {
  draw_header(kWorkArea);
  clear_fields(2, 0);
  clear_fields(3, 0);
  paint_screen(SCR_TEXTS);
  preset();
  for (Screen s : {SCR_SOURCE, SCR_SELECTION}) show_fields(s, 0);
  std::vector<SourceLine> lines;
  int32_t source = 0;
  for (;;) {
    if (enter_source(&source, &lines) == 45) break;
    int16_t state = 0;
    if (enter_screen(SCR_SELECTION, 0, &state) == 45) continue;
    if (confirm() == 1) copy_to_range(source, lines);
    break;
  }
  draw_header(kWorkArea);
}
