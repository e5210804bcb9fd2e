// QPAY02, deduction table maintenance: graduated tables of up to 50 brackets, each an upper
// limit and a percentage, with the two bases a table applies to, its calculation method and
// the values around them. A table is entered in three parts, each written as it is passed:
// part 1 (the table's values and method), part 2 (the brackets, a page of 17 at a time, each
// bracket's lower limit, accumulated amount and excess-over amount worked out as it is
// typed), part 3 (limits and credits). View shows the same parts a page at a time.
#include "setup/deduction_tables.h"

#include <algorithm>
#include <iterator>

#include "core/app_state.h"
#include "core/format.h"
#include "payroll/action_bar.h"
#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/numbered_file.h"
#include "payroll/record_rules.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"

namespace {

// Screens of the program, by part.
enum Screen : int16_t {
  SCR_CAPACITY = 1, SCR_KEY = 2, SCR_DESCRIPTION = 3, SCR_BASES = 4, SCR_BASIS_1_VALUES = 8,
  SCR_BASIS_2_VALUES = 9, SCR_METHOD = 15, SCR_PART_1_LAST = 15,
  SCR_BRACKET_HEADING = 16, SCR_BRACKETS = 18, SCR_LOWER = 35, SCR_ACCUMULATED = 36,
  SCR_EXCESS_OVER = 37,
  SCR_PART_3_HEADING = 22, SCR_BASIS_NAMES = 23, SCR_PART_3_FIRST = 24, SCR_BASIS_1_CREDIT = 27,
  SCR_BASIS_2_CREDIT = 28, SCR_PART_3_LAST = 33,
  SCR_NEXT_PAGE = 34, SCR_GRADUATED = 38, SCR_FLAT = 39, SCR_BOTH_METHODS = 40,
};
// The steps the page steps and the confirmations go to (numbered as in kSteps).
constexpr int16_t kStepBothMethods = 17;
constexpr int16_t kStepFirstPage = 19;
constexpr int16_t kStepSaveBrackets = 22;
constexpr int16_t kStepPart3Second = 24;   // the step of screen 25

// Brackets stand in the 17 rows of the row screens: pages 1-17, 18-34 and 35-50.
constexpr int kPageRows = 17;
constexpr int kPages = 3;
constexpr int first_bracket(int page) { return page * kPageRows + 1; }
constexpr int last_bracket(int page) { return std::min(first_bracket(page) + kPageRows - 1, kBrackets); }
constexpr int page_of(int bracket) { return (bracket - 1) / kPageRows; }
constexpr int16_t row_of(int bracket) { return static_cast<int16_t>((bracket - 1) % kPageRows + 1); }

constexpr char kGraduated = 'G';
constexpr char kFlat = 'N';
constexpr double kNewPercentageApplied = 100;
constexpr int kNameLength = 12;

struct DeductionTableProgram {
  int16_t employees = -1;
  int16_t deduction_types = -1;
  int16_t tables = -1;
  char key_text[6] = {};
  char capacity_text[12] = {};
  char basis_names[2][kNameLength] = {};
  char next_page[2] = {};
  int32_t deduction_type_capacity = 0;
  BracketTable brackets{};
  double numbers[kBrackets + 2] = {};   // each bracket's number, as its row shows it
  int count = 1;             // the bracket that ends the table (kNoEnd: none of the 50)
  int row = 1;               // the bracket the page steps start or resume at,
  int16_t row_state = 0;     // and the entry state they resume it with
  int part = 1;              // the part of the table the screen shows
  NumberedFile file{};
};
DeductionTableProgram program;

const ProgramIdentity kIdentity = {"Deduction Table", "02.00", 2};

double max_amount() { return payroll_control().max_amount; }

// The rules of a table the program's steps and qpay-admin import share.

char method_of(int16_t handle) {
  char text[2] = {};
  field_get(PART_DATA, TB_METHOD, text, handle);
  return text[0];
}

int16_t basis_of(int k, int16_t handle) {
  int16_t value = 0;
  field_get(PART_DATA, static_cast<int16_t>(TB_BASIS_1 + k), &value, handle);
  return value;
}

// A basis runs from -2 (gross limit) to the capacity of the deduction type file.
void set_basis_limits(int32_t deduction_type_capacity) {
  char high[12];
  format_string(high, "%ld", static_cast<long>(deduction_type_capacity));
  for (int16_t limits : {1, 2}) set_field_limits(SCR_BASES, limits, "-2", high);
}

// The values and the credit of a basis of 0 are 0. Gives whether basis k was 0, for each.
constexpr int16_t kBasisScreens[2] = {SCR_BASIS_1_VALUES, SCR_BASIS_2_VALUES};
void zero_unused_bases(int16_t handle, bool* unused) {
  constexpr int16_t kValues[2] = {TB_BASIS_1_VALUES, TB_BASIS_2_VALUES};
  constexpr int16_t kCredits[2] = {TB_BASIS_1_CREDIT, TB_BASIS_2_CREDIT};
  const double zero = 0;
  for (int k = 0; k < 2; ++k) {
    unused[k] = basis_of(k, handle) == 0;
    if (!unused[k]) continue;
    for (int16_t f = kValues[k]; f < kValues[k] + 4; ++f) field_put(PART_DATA, f, &zero, handle);
    field_put(PART_DATA, kCredits[k], &zero, handle);
  }
}

// Every new table starts with its percentage applied at 100, its questions answered N and
// the one bracket that ends it.
void new_table_record(BracketTable& brackets, int16_t handle) {
  const double applied = kNewPercentageApplied;
  field_put(PART_DATA, TB_PERCENTAGE_APPLIED, &applied, handle);
  for (int16_t question : {TB_ANNUALIZE, TB_ROUND_WHOLE, TB_RESIDENTS_ONLY}) field_put(PART_DATA, question, "N", handle);
  reset_brackets(brackets, max_amount());
  store_brackets(brackets, max_amount(), handle);
}

char method() { return method_of(program.tables); }
int16_t basis(int k) { return basis_of(k, program.tables); }

// Part 1: its frame, and the record's values in it.

void paint_part_1() {
  draw_header(0);
  for (int16_t s = SCR_CAPACITY; s <= SCR_PART_1_LAST; ++s) paint_screen(s);
  paint_screen(SCR_BOTH_METHODS);
  show_fields(SCR_CAPACITY, 0);
  program.part = 1;
}

// The method's own screen (38 or 39, in one place) follows the method.
void show_method_screen() {
  clear_screen_area(SCR_GRADUATED);
  const char m = method();
  if (m != kGraduated && m != kFlat) return;
  const int16_t screen = m == kGraduated ? SCR_GRADUATED : SCR_FLAT;
  paint_screen(screen);
  show_fields(screen, 0);
}

void display_record() {
  for (int16_t s = SCR_KEY; s <= SCR_PART_1_LAST; ++s) show_fields(s, 0);
  show_method_screen();
  show_fields(SCR_BOTH_METHODS, 0);
}

void clear_screens() {
  if (program.part != 1) {
    paint_part_1();
    return;
  }
  for (int16_t s = SCR_KEY; s <= SCR_PART_1_LAST; ++s) clear_fields(s, 0);
  clear_screen_area(SCR_GRADUATED);
  clear_fields(SCR_BOTH_METHODS, 0);
}

// Part 2: the bracket rows.

void paint_part_2() {
  draw_header(0);
  paint_screen(SCR_BRACKET_HEADING);
  show_fields(SCR_BRACKET_HEADING, 0);
  program.part = 2;
}

void bind_row(int r) {
  BracketTable& t = program.brackets;
  bind_value('S', SCR_LOWER, 1, &t.lower[r]);
  bind_value('S', SCR_LOWER, 2, &program.numbers[r]);
  bind_value('S', SCR_BRACKETS, 1, &t.limit[r]);
  bind_value('S', SCR_BRACKETS, 2, &t.percent[r]);
  bind_value('S', SCR_ACCUMULATED, 1, &t.accumulated[r]);
  bind_value('S', SCR_EXCESS_OVER, 1, &t.excess_over[r]);
}

// What follows from the brackets below: the number, lower limit, accumulated amount and
// excess-over amount of bracket r.
void show_worked_out(int r) {
  bind_row(r);
  for (int16_t s : {SCR_LOWER, SCR_ACCUMULATED, SCR_EXCESS_OVER}) show_fields(s, row_of(r));
}

void show_bracket(int r) {
  show_worked_out(r);
  show_fields(SCR_BRACKETS, row_of(r));
}

void clear_rows(int16_t from_row) {
  for (int16_t row = from_row; row <= kPageRows; ++row)
    for (int16_t s : {SCR_LOWER, SCR_BRACKETS, SCR_ACCUMULATED, SCR_EXCESS_OVER})
      clear_fields(s, row);
}

// The page's brackets worked out and shown, up to the one that ends the table.
void show_page(int page) {
  clear_rows(1);
  const int last = last_bracket(page);
  for (int r = first_bracket(page);; ++r) {
    const bool ends = work_out_bracket(program.brackets, r, max_amount());
    show_bracket(r);
    if (ends || r == last) break;
  }
}

// Part 3.

// A deduction type named as a basis: read without waiting when its slot is in use and within
// the file (the record area serves the name alone, copied at once).
bool read_deduction_type(int32_t number, int16_t handle) {
  return number <= program.deduction_type_capacity &&
         record_is_live(number, handle) == REC_SLOT_IN_USE &&
         record_op(PART_DATA, &number, handle, 'g') == 0;
}

void show_part_3() {
  draw_header(0);
  for (int16_t s = SCR_PART_3_HEADING; s <= SCR_PART_3_LAST; ++s) paint_screen(s);
  show_fields(SCR_PART_3_HEADING, 0);
  for (int k = 0; k < 2; ++k)
    name_basis(basis(k), program.deduction_types, read_deduction_type, program.basis_names[k]);
  for (int16_t s = SCR_BASIS_NAMES; s <= SCR_PART_3_LAST; ++s) show_fields(s, 0);
  program.part = 3;
}

// Add, once the number is taken: a new table, every one with its percentage applied at 100
// and its questions answered N, written from its first part on with the one bracket that
// ends it.
void new_record() {
  new_table_record(program.brackets, program.tables);
  program.count = 1;
  display_record();
}

// Step 3: the bases; the values of a basis of 0 are 0.
int16_t enter_bases(StepWalk& walk) {
  const int16_t move = enter_screen_step(SCR_BASES, walk);
  if (move != STEP_FORWARD) return move;
  bool unused[2];
  zero_unused_bases(program.tables, unused);
  for (int k = 0; k < 2; ++k)
    if (unused[k]) show_fields(kBasisScreens[k], 0);
  return STEP_FORWARD;
}
bool no_basis_1() { return basis(0) == 0; }
bool no_basis_2() { return basis(1) == 0; }

// Step 14: the method, always from its first field; its own screen follows it.
int16_t enter_method(StepWalk& walk) {
  walk.state = 0;
  const int16_t move = enter_screen_step(SCR_METHOD, walk);
  if (move == STEP_FORWARD) show_method_screen();
  return move;
}
bool not_graduated() { return method() != kGraduated; }
bool not_flat() { return method() != kFlat; }

// Step 18: part 1 is written; the brackets follow, those of a Change read from the record.
int16_t write_part_1(StepWalk& walk) {
  if (!confirmed()) {
    walk.target = kFirstDataStep;
    walk.state = 0;
    return STEP_JUMP;
  }
  // A failed write was shown by the record operation; the last screen is asked again.
  if (write_numbered_part(program.file) != 0) return STEP_BACK;
  paint_part_2();
  if (!program.file.adding) read_brackets(program.brackets, program.tables);
  program.row = 1;
  program.row_state = 0;
  return STEP_FORWARD;
}

// The brackets again from the one that ends the table (bracket 50 when none does).
int16_t resume_at_end(StepWalk& walk) {
  program.row = program.count == kNoEnd ? kBrackets : program.count;
  program.row_state = program.count == kNoEnd ? int16_t{-2} : int16_t{0};
  walk.target = static_cast<int16_t>(kStepFirstPage + page_of(program.row));
  walk.state = 0;
  return STEP_JUMP;
}

// Backing out of the first bracket of a page: into the last of the page before, or out of
// the brackets into part 1 again.
int16_t leave_page_backwards(int page, StepWalk& walk) {
  if (page > 0) {
    program.row = last_bracket(page - 1);
    program.row_state = -2;
    return STEP_BACK;
  }
  paint_part_1();
  display_record();
  program.row = 1;
  walk.target = kStepBothMethods;
  walk.state = -2;
  return STEP_JUMP;
}

// Steps 19 to 21: a page of brackets, shown worked out, entered from program.row on. A
// bracket whose limit ends the table goes on to the save; the last page passed without an
// end leaves a table of 50 brackets none of which ends it.
template <int page>
int16_t enter_page(StepWalk& walk) {
  BracketTable& t = program.brackets;
  const int last = last_bracket(page);
  show_page(page);
  int r = program.row;
  int16_t state = program.row_state;
  while (r <= last) {
    if (t.limit[r] == NO_LIMIT) t.limit[r] = max_amount();
    show_bracket(r);
    const int16_t result = enter_screen(SCR_BRACKETS, row_of(r), &state);
    if (result == STEP_BACK) {
      if (--r < first_bracket(page)) return leave_page_backwards(page, walk);
      state = -2;
      continue;
    }
    state = 0;
    if (result != 0) continue;   // a failed store, shown by the entry
    if (ends_table(t.limit[r], max_amount())) {
      program.count = r;
      t.limit[r] = NO_LIMIT;
      clear_rows(static_cast<int16_t>(row_of(r) + 1));
      walk.target = kStepSaveBrackets;
      walk.state = 0;
      return STEP_JUMP;
    }
    work_out_bracket(t, r, max_amount());
    if (++r <= last) show_worked_out(r);
  }
  program.row = r;
  program.row_state = 0;
  if (page + 1 < kPages) {
    clear_rows(1);
  } else {
    program.count = kNoEnd;
  }
  return STEP_FORWARD;
}

// Step 22: the brackets are written; part 3 follows. A "No" goes back to the bracket that
// ends the table.
int16_t save_brackets(StepWalk& walk) {
  if (!confirmed()) return resume_at_end(walk);
  store_brackets(program.brackets, max_amount(), program.tables);
  if (write_numbered_part(program.file) != 0) return resume_at_end(walk);
  show_part_3();
  return STEP_FORWARD;
}

// Step 23: the first screen of part 3; backing out of it returns to the brackets.
int16_t enter_part_3_first(StepWalk& walk) {
  const int16_t move = enter_screen_step(SCR_PART_3_FIRST, walk);
  if (move != STEP_BACK) return move;
  paint_part_2();
  return resume_at_end(walk);
}

const Step kSteps[] = {
    {3, nullptr, nullptr},                          // 2
    {SCR_BASES, enter_bases, nullptr},              // 3
    {5, nullptr, nullptr},                          // 4
    {6, nullptr, nullptr},                          // 5
    {7, nullptr, nullptr},                          // 6
    {SCR_BASIS_1_VALUES, nullptr, no_basis_1},      // 7
    {SCR_BASIS_2_VALUES, nullptr, no_basis_2},      // 8
    {10, nullptr, nullptr},                         // 9
    {11, nullptr, nullptr},                         // 10
    {12, nullptr, nullptr},                         // 11
    {13, nullptr, nullptr},                         // 12
    {14, nullptr, nullptr},                         // 13
    {SCR_METHOD, enter_method, nullptr},            // 14
    {SCR_GRADUATED, nullptr, not_graduated},        // 15
    {SCR_FLAT, nullptr, not_flat},                  // 16
    {SCR_BOTH_METHODS, nullptr, nullptr},           // 17
    {0, write_part_1, nullptr},                     // 18
    {SCR_BRACKETS, enter_page<0>, nullptr},         // 19
    {SCR_BRACKETS, enter_page<1>, nullptr},         // 20
    {SCR_BRACKETS, enter_page<2>, nullptr},         // 21
    {0, save_brackets, nullptr},                    // 22
    {SCR_PART_3_FIRST, enter_part_3_first, nullptr},   // 23
    {25, nullptr, nullptr},                         // 24
    {26, nullptr, nullptr},                         // 25
    {SCR_BASIS_1_CREDIT, nullptr, no_basis_1},      // 26
    {SCR_BASIS_2_CREDIT, nullptr, no_basis_2},      // 27
    {29, nullptr, nullptr},                         // 28
    {30, nullptr, nullptr},                         // 29
    {31, nullptr, nullptr},                         // 30
    {32, nullptr, nullptr},                         // 31
    {SCR_PART_3_LAST, nullptr, nullptr},            // 32
};

// The frame's last confirmation is that of part 3: a "No" walks it again.
const EditPath kPath = {kSteps, static_cast<int16_t>(std::size(kSteps)), new_record, nullptr,
                        kStepPart3Second};

// View: the record's parts a page at a time after part 1, each closed by the question for
// the next page; after part 3 part 1 comes again. Any answer but Y ends with part 1 shown.
bool next_page() {
  format_string(program.next_page, sizeof program.next_page, "Y");
  paint_screen(SCR_NEXT_PAGE);
  int16_t state = 0;
  const int16_t result = enter_screen(SCR_NEXT_PAGE, 0, &state);
  clear_screen_area(SCR_NEXT_PAGE);
  return result == 0 && program.next_page[0] == 'Y';
}

void view_pages() {
  while (next_page()) {
    paint_part_2();
    read_brackets(program.brackets, program.tables);
    const int count = bracket_count(program.brackets, max_amount());
    show_page(0);
    bool going_on = next_page();
    for (int page = 1; going_on && page < kPages && count >= first_bracket(page); ++page) {
      show_page(page);
      going_on = next_page();
    }
    if (!going_on) break;
    show_part_3();
    if (!next_page()) break;
    paint_part_1();
    display_record();
  }
  if (program.part != 1) {
    paint_part_1();
    display_record();
  }
}

void open_files() {
  static FileListEntry files[] = {{FILE_EMPLOYEES, 0, 0, &program.employees},
                                  {FILE_DEDUCTION_TYPES, 0, 0, &program.deduction_types},
                                  {FILE_DEDUCTION_TABLES, 0, 0, &program.tables},
                                  {0, 0, 0, nullptr}};
  open_file_list(app.application_code, app.company_number, files);
  const int16_t result = read_payroll_control(program.employees, false);
  if (result != 0) report_record_error(result, program.employees);
  program.deduction_type_capacity = read_capacity(program.deduction_types);
  set_basis_limits(program.deduction_type_capacity);
  program.file = numbered_file(program.tables, program.key_text, clear_screens, display_record);
  program.file.view_pages = view_pages;
  format_capacity(program.capacity_text, program.file.capacity);
}

void bind_variables() {
  bind_value('S', SCR_CAPACITY, 1, program.capacity_text);
  for (int16_t s : {SCR_KEY, SCR_BRACKET_HEADING, SCR_PART_3_HEADING})
    bind_value('S', s, 1, program.key_text);
  bind_value('S', SCR_BASIS_NAMES, 1, program.basis_names[0]);
  bind_value('S', SCR_BASIS_NAMES, 2, program.basis_names[1]);
  bind_value('S', SCR_NEXT_PAGE, 1, program.next_page);
  for (int r = 1; r <= kBrackets; ++r) program.numbers[r] = r;
}

// The rules qpay-admin import applies to a table (payroll/record_rules.h).

void import_limits(int16_t (*handle_of)(int16_t)) { set_basis_limits(read_capacity(handle_of(FILE_DEDUCTION_TYPES))); }

// The screens a table's bases and method pass by.
bool entered_on(int16_t screen, int16_t handle) {
  switch (screen) {
    case SCR_BASIS_1_VALUES: case SCR_BASIS_1_CREDIT: return basis_of(0, handle) != 0;
    case SCR_BASIS_2_VALUES: case SCR_BASIS_2_CREDIT: return basis_of(1, handle) != 0;
    case SCR_GRADUATED: return method_of(handle) == kGraduated;
    case SCR_FLAT: return method_of(handle) == kFlat;
    default: return true;
  }
}

void new_table(int16_t handle) {
  BracketTable brackets{};
  new_table_record(brackets, handle);
}

void zero_bases(int16_t handle) {
  bool unused[2];
  zero_unused_bases(handle, unused);
}

constexpr int16_t kConsulted[] = {FILE_DEDUCTION_TYPES, 0};

const RecordRules kRules = {.program = 2,
                            .file = FILE_DEDUCTION_TABLES,
                            .consults = kConsulted,
                            .set_limits = import_limits,
                            .entered_on = entered_on,
                            .bracket_screen = SCR_BRACKETS,
                            .new_record = new_table,
                            .before_write = zero_bases};

}  // namespace

const RecordRules& deduction_table_rules() { return kRules; }

void deduction_table_maintenance() {
  program = DeductionTableProgram{};
  start_maintenance_program(kIdentity);
  bind_variables();
  open_files();
  paint_part_1();
  run_numbered_maintenance(program.file, kPath);
}
