// The set-up lists' frame: the action bar, the print routine's steps (format, range, the
// list's options, subtotal points, layout and device, printing) with back-up between them,
// the walk over the selected records, the page heading, and paging.
#include "employee/list_frame.h"

#include <cstring>

#include "core/app_state.h"
#include "core/show_message.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "records/region_lock.h"
#include "report/report.h"
#include "core/format.h"
#include "screen/keys.h"
#include "core/numbers.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"
#include "shell/header_menu.h"
#include "core/text_value.h"

namespace {

// The selection screens keep consecutive numbers because clear_selection_screens clears them in
// one loop, from SCR_FORMAT_LIST up to SCR_RANGE or SCR_POINTS.
enum Screen : int16_t {
  SCR_TITLE = 1, SCR_FORMAT_LIST = 2, SCR_FORMAT = 3, SCR_RANGE = 4, SCR_POINTS = 5,
  SCR_POINTS_TITLE = 6,
};
enum RangeField : int16_t { RANGE_FIRST = 1, RANGE_LAST = 2, RANGE_TITLE = 3 };
constexpr int16_t kInvalidEntry = 62;
constexpr int kCompanyNameAt = 3;

// The screens are bound to the addresses of these fields, so a field is changed in place and shown
// afterwards. run_list_program resets the whole state before it binds anything.
struct ListState {
  const ListProgram* program = nullptr;
  int32_t capacity = 0;
  char capacity_text[16] = {};
  ListSelection selection;
  char point_text[8] = {};
  char range_title[48] = {};
  char points_title[48] = {};
  double page = 0;
  // The page heading of the print being made.
  char date[9] = {};
  char company[3] = {};
  char company_name[41] = {};
  // Band figures of the print being made, taken once per band (band_info).
  BandInfo bands[256] = {};
  bool known[256] = {};
  int16_t usable_lines = 0;
};
ListState list;

enum Step { STEP_FORMAT, STEP_RANGE, STEP_OPTIONS, STEP_POINTS, STEP_DEVICE, STEP_PRINT, STEP_END };

bool has_points() { return list.program->item != nullptr; }
bool has_options() { return list.program->options_screen != 0; }
// The step before the subtotal points (backing up from their first row).
Step before_points() { return has_options() ? STEP_OPTIONS : STEP_RANGE; }

// All rows of the points screen share the one bound text, so showing a row overwrites point_text.
// A point of 0 means none and leaves the row blank.
void show_point(int16_t row) {
  const int32_t point = list.selection.points[row - 1];
  if (point == 0) {
    clear_fields(SCR_POINTS, row);
    return;
  }
  format_string(list.point_text, "%5ld", static_cast<long>(point));
  show_fields(SCR_POINTS, row);
}

void clear_selection_screens() {
  const int16_t last = has_points() ? SCR_POINTS : SCR_RANGE;
  for (int16_t s = SCR_FORMAT_LIST; s <= last; ++s) draw_header(s);
  if (has_options()) draw_header(list.program->options_screen);
}

void show_points() {
  paint_screen(SCR_POINTS_TITLE);
  show_fields(SCR_POINTS_TITLE, 0);
  paint_screen(SCR_POINTS);
  for (int16_t r = 1; r <= kSubtotalPoints; ++r) show_point(r);
}

// The text of a subtotal point row without blanks at its ends.
void trim(char* text) {
  const size_t start = std::strspn(text, " ");
  // The text moves within its own buffer, hence memmove, and the added 1 takes the terminator
  // along: "  12 " becomes "12 " here and "12" after the loop.
  std::memmove(text, text + start, std::strlen(text + start) + 1);
  for (size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = '\0';
}

// Rows `*row`.. of the subtotal points. Gives the step before them when backed out of row
// 1, else STEP_DEVICE with *row the row the list ended at.
Step enter_points(int16_t* row) {
  while (*row <= kSubtotalPoints) {
    const int16_t r = *row;
    list.point_text[0] = '\0';
    if (list.selection.points[r - 1] != 0)
      format_string(list.point_text, "%ld", static_cast<long>(list.selection.points[r - 1]));
    int16_t state = 0;
    if (enter_screen(SCR_POINTS, r, &state) == BACK_UP) {
      // What was typed before backing up is not taken, so the row shows its stored point again.
      show_point(r);
      if (r == 1) return before_points();
      --*row;
      continue;
    }
    trim(list.point_text);
    if (std::strcmp(list.point_text, "Q") == 0 || std::strcmp(list.point_text, "q") == 0) {
      // Q drops this row's point and those after it: in row 3 it keeps points 1 and 2 and clears 3
      // to 14. The row stays 3, where a back-up from the device step resumes.
      for (int16_t later = r; later <= kSubtotalPoints; ++later) {
        list.selection.points[later - 1] = 0;
        show_point(later);
      }
      return STEP_DEVICE;
    }
    // Text that is not all digits counts as 0 and fails the same test as a number out of range.
    // With a capacity of 50, "12" is taken, while "0", "1x" and "51" are refused and the same row
    // is entered again.
    const int32_t number = all_digits(list.point_text) ? decimal_value(list.point_text) : 0;
    if (number < 1 || number > list.capacity) {
      show_message(0, kInvalidEntry, "");
      continue;
    }
    list.selection.points[r - 1] = number;
    show_point(r);
    // The last row returns before the row is advanced, so backing up from the device step finds
    // row 14 again.
    if (r == kSubtotalPoints) return STEP_DEVICE;
    ++*row;
  }
  return STEP_DEVICE;
}

void print_selection() {
  begin_report_output();
  list.page = 0;
  // Band figures hold only for the layout loaded for this print. Another format may give the same
  // band other figures, so they are taken anew.
  std::memset(list.known, 0, sizeof list.known);
  list.usable_lines = 0;
  list.program->print();
  finish_report_output();
  close_report_output();
  free_layout();
  draw_header(0);
  paint_screen(SCR_TITLE);
  show_fields(SCR_TITLE, 0);
}

void print_routine() {
  Step step = STEP_FORMAT;
  // The entry states tell enter_screen how a screen is reached: 0 when coming forward, -2 when
  // coming back from a later step.
  int16_t range_state = 0;
  int16_t options_state = 0;
  int16_t point_row = 1;
  while (step != STEP_END) {
    switch (step) {
      case STEP_FORMAT: {
        // Each pass through the format step, also after backing out of the range, resets the range
        // to the whole file and clears the points and options. Only the format position is kept.
        list.selection.first = 1;
        list.selection.last = list.capacity;
        std::memset(list.selection.points, 0, sizeof list.selection.points);
        paint_screen(SCR_RANGE);
        show_fields(SCR_RANGE, 0);
        if (has_options()) {
          list.program->reset_options();
          paint_screen(list.program->options_screen);
          show_fields(list.program->options_screen, 0);
        }
        if (choose_report_format(&list.selection.format_position) == BACK_UP) {
          clear_selection_screens();
          step = STEP_END;
          break;
        }
        if (has_points()) show_points();
        range_state = 0;
        step = STEP_RANGE;
        break;
      }
      case STEP_RANGE: {
        int16_t state = range_state;
        if (enter_screen(SCR_RANGE, 0, &state) == BACK_UP) {
          step = STEP_FORMAT;
          break;
        }
        // Going forward from the range starts the steps behind it afresh: the points at row 1, the
        // options as newly entered.
        point_row = 1;
        options_state = 0;
        step = has_options() ? STEP_OPTIONS : has_points() ? STEP_POINTS : STEP_DEVICE;
        break;
      }
      case STEP_OPTIONS: {
        int16_t state = options_state;
        range_state = -2;
        if (enter_screen(list.program->options_screen, 0, &state) == BACK_UP) {
          step = STEP_RANGE;
          break;
        }
        options_state = -2;
        step = has_points() ? STEP_POINTS : STEP_DEVICE;
        break;
      }
      case STEP_POINTS:
        step = enter_points(&point_row);
        range_state = -2;
        options_state = -2;
        break;
      case STEP_DEVICE:
        if (load_print_layout() != 0) {
          step = STEP_END;
          break;
        }
        if (select_output_device() == BACK_UP) {
          // The device step loads the layout each time it is entered, so backing out has to free
          // this one first.
          free_layout();
          range_state = -2;
          options_state = -2;
          if (has_points()) {
            for (int16_t r = 1; r <= kSubtotalPoints; ++r) show_point(r);
            // With a row beyond the last, enter_points would return STEP_DEVICE at once and the
            // operator could not back up into the points.
            if (point_row > kSubtotalPoints) point_row = kSubtotalPoints;
            step = STEP_POINTS;
          } else {
            step = before_points();
          }
          break;
        }
        step = STEP_PRINT;
        break;
      case STEP_PRINT:
        print_selection();
        step = STEP_END;
        break;
      case STEP_END:
        break;
    }
  }
}

}  // namespace

int32_t open_list_files(FileListEntry* files, const int16_t* employees, const int16_t* listed) {
  // The handles come as pointers because opening the files is what sets them; they may be read
  // only after this call.
  open_file_list(app.application_code, app.company_number, files);
  read_payroll_control(*employees, true);
  return read_capacity(*listed);
}

void run_list_program(const ListProgram& program) {
  list = ListState{};
  list.program = &program;
  start_maintenance_program(program.identity);
  paint_screen(SCR_TITLE);
  bind_value('S', SCR_TITLE, 1, list.capacity_text);
  bind_value('S', SCR_RANGE, RANGE_FIRST, &list.selection.first);
  bind_value('S', SCR_RANGE, RANGE_LAST, &list.selection.last);
  bind_value('S', SCR_RANGE, RANGE_TITLE, list.range_title);
  format_string(list.range_title, "%.30s To Print", program.listed);
  if (has_points()) {
    bind_value('S', SCR_POINTS, 1, list.point_text);
    bind_value('S', SCR_POINTS_TITLE, 1, list.points_title);
    format_string(list.points_title, "Subtotal After %.30s", program.item);
  }
  // The capacity is known only once the program has opened its files, so the title's text, the
  // range limits and the first showing of the title wait for it. A capacity of 200 gives "1-200)".
  list.capacity = program.start();
  format_string(list.capacity_text, "1-%ld)", static_cast<long>(list.capacity));
  show_fields(SCR_TITLE, 0);
  char capacity[16];
  format_string(capacity, "%ld", static_cast<long>(list.capacity));
  set_field_limits(SCR_RANGE, RANGE_FIRST, "1", capacity);
  set_field_limits(SCR_RANGE, RANGE_LAST, "1", capacity);
  const char* items[] = {"", "Print"};
  for (;;)
    if (select_menu(items, 1, 0) == 1) print_routine();
}

const ListSelection& list_selection() { return list.selection; }

bool take_subtotal_point(int32_t number) {
  for (int32_t& point : list.selection.points) {
    // A 0 marks an empty or used-up row and so never matches. A number entered in two rows is
    // found by two calls, as each call uses up one row.
    if (point != number || number == 0) continue;
    point = 0;
    return true;
  }
  return false;
}

bool read_listed_record(int32_t number, int16_t handle) {
  int16_t live = record_is_live(number, handle);
  // Only a lock is waited for, without a limit on the tries; any other answer ends the loop and is
  // judged below.
  while (live == FS_LOCKED) {
    retry_pause();
    check_report_keys();
    live = record_is_live(number, handle);
  }
  return live == REC_SLOT_IN_USE && record_op(PART_DATA, &number, handle, 'G') == 0;
}

void for_each_selected_record(int16_t handle, void (*each)(int32_t number)) {
  // Both ends are included: 3 to 5 calls for 3, 4 and 5, less those that cannot be read. A first
  // number above the last calls for none.
  for (double n = list.selection.first; n <= list.selection.last; n += 1) {
    const auto number = static_cast<int32_t>(n);
    if (read_listed_record(number, handle)) each(number);
  }
}

void bind_page_heading(int16_t band) {
  // The copies bring no terminator; the arrays are one longer than what is copied and were zeroed
  // at the start, which ends the texts.
  std::memcpy(list.date, working_date(), 8);
  std::memcpy(list.company, app.company_number, 2);
  const auto* name = reinterpret_cast<const char*>(app.company_record + kCompanyNameAt);
  format_string(list.company_name, "%.40s", name);
  for (size_t end = std::strlen(list.company_name); end > 0 && list.company_name[end - 1] == ' ';)
    list.company_name[--end] = '\0';
  bind_value('R', band, 1, list.date);
  // The page number is bound by address, so the count made in begin_page reaches the heading
  // without binding again.
  bind_value('R', band, 2, &list.page);
  bind_value('R', band, 3, list.company);
  bind_value('R', band, 4, list.company_name);
}

const BandInfo& list_band(int16_t band) {
  static const BandInfo kNone{};
  if (band < 0 || band > 255) return kNone;
  if (!list.known[band]) {
    // Marked before the figures are taken, so a band whose band_info fails is not asked for again
    // in this print.
    list.known[band] = true;
    if (band_info(band, &list.bands[band]) == 0) list.usable_lines = list.bands[band].usable_lines;
  }
  return list.bands[band];
}

bool page_takes(int16_t lines) {
  // Filling the page exactly still fits: with 60 usable lines and 58 printed, a band of 2 is taken
  // and one of 3 is not. usable_lines is 0 until list_band has taken a band's figures in this
  // print.
  return list.page > 0 && lines_on_page() + lines <= list.usable_lines;
}

void begin_page(int16_t headings) {
  if (list.page > 0) end_page();
  // Counted before the headings are printed, so that they carry the new page's number.
  list.page += 1;
  for (int16_t heading = 1; heading <= headings; ++heading) print_band(heading, 0, 'N');
}

void print_band_paged(int16_t band, int16_t headings) {
  // Calling list_band for the argument also sets usable_lines, which page_takes then compares
  // with; the first band of a print depends on this order.
  if (!page_takes(list_band(band).band_lines)) begin_page(headings);
  print_band(band, 0, 'N');
}

double page_number() { return list.page; }
