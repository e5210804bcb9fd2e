// The set-up lists' frame: the action bar, the print routine's steps (format, range,
// subtotal points, layout and device, printing) with back-up between them, and paging.
#include "employee/list_frame.h"

#include <cstring>

#include "core/show_message.h"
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

enum Screen : int16_t {
  SCR_TITLE = 1, SCR_FORMAT_LIST = 2, SCR_FORMAT = 3, SCR_RANGE = 4, SCR_POINTS = 5,
};
constexpr int16_t kInvalidEntry = 62;

struct ListState {
  const ListProgram* program = nullptr;
  int32_t capacity = 0;
  char capacity_text[16] = {};
  ListSelection selection;
  char point_text[8] = {};
  double page = 0;
  // Band figures of the print being made, taken once per band (band_info).
  BandInfo bands[256] = {};
  bool known[256] = {};
};
ListState list;

enum Step { STEP_FORMAT, STEP_RANGE, STEP_POINTS, STEP_DEVICE, STEP_PRINT, STEP_END };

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
  const int16_t last = list.program->subtotal_points ? SCR_POINTS : SCR_RANGE;
  for (int16_t s = SCR_FORMAT_LIST; s <= last; ++s) draw_header(s);
}

// The text of a subtotal point row without blanks at its ends.
void trim(char* text) {
  const size_t start = std::strspn(text, " ");
  std::memmove(text, text + start, std::strlen(text + start) + 1);
  for (size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = '\0';
}

// Rows `*row`.. of the subtotal points. Gives STEP_RANGE when backed out of row 1, else
// STEP_DEVICE with *row the row the list ended at.
Step enter_points(int16_t* row) {
  while (*row <= kSubtotalPoints) {
    const int16_t r = *row;
    list.point_text[0] = '\0';
    if (list.selection.points[r - 1] != 0)
      format_string(list.point_text, "%ld", static_cast<long>(list.selection.points[r - 1]));
    int16_t state = 0;
    if (enter_screen(SCR_POINTS, r, &state) == BACK_UP) {
      show_point(r);
      if (r == 1) return STEP_RANGE;
      --*row;
      continue;
    }
    trim(list.point_text);
    if (std::strcmp(list.point_text, "Q") == 0 || std::strcmp(list.point_text, "q") == 0) {
      for (int16_t later = r; later <= kSubtotalPoints; ++later) {
        list.selection.points[later - 1] = 0;
        show_point(later);
      }
      return STEP_DEVICE;
    }
    const int32_t number = all_digits(list.point_text) ? decimal_value(list.point_text) : 0;
    if (number < 1 || number > list.capacity) {
      show_message(0, kInvalidEntry, "");
      continue;
    }
    list.selection.points[r - 1] = number;
    show_point(r);
    if (r == kSubtotalPoints) return STEP_DEVICE;
    ++*row;
  }
  return STEP_DEVICE;
}

void print_selection() {
  begin_report_output();
  list.page = 0;
  std::memset(list.known, 0, sizeof list.known);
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
  int16_t range_state = 0;
  int16_t point_row = 1;
  while (step != STEP_END) {
    switch (step) {
      case STEP_FORMAT: {
        list.selection.first = 1;
        list.selection.last = list.capacity;
        std::memset(list.selection.points, 0, sizeof list.selection.points);
        paint_screen(SCR_RANGE);
        show_fields(SCR_RANGE, 0);
        if (choose_report_format(&list.selection.format_position) == BACK_UP) {
          clear_selection_screens();
          step = STEP_END;
          break;
        }
        if (list.program->subtotal_points) {
          paint_screen(SCR_POINTS);
          for (int16_t r = 1; r <= kSubtotalPoints; ++r) show_point(r);
        }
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
        point_row = 1;
        step = list.program->subtotal_points ? STEP_POINTS : STEP_DEVICE;
        break;
      }
      case STEP_POINTS:
        step = enter_points(&point_row);
        range_state = -2;
        break;
      case STEP_DEVICE:
        if (load_print_layout() != 0) {
          step = STEP_END;
          break;
        }
        if (select_output_device() == BACK_UP) {
          free_layout();
          if (list.program->subtotal_points) {
            for (int16_t r = 1; r <= kSubtotalPoints; ++r) show_point(r);
            if (point_row > kSubtotalPoints) point_row = kSubtotalPoints;
            step = STEP_POINTS;
          } else {
            range_state = -2;
            step = STEP_RANGE;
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

void run_list_program(const ListProgram& program) {
  list = ListState{};
  list.program = &program;
  start_maintenance_program(program.identity);
  paint_screen(SCR_TITLE);
  bind_value('S', SCR_TITLE, 1, list.capacity_text);
  bind_value('S', SCR_RANGE, 1, &list.selection.first);
  bind_value('S', SCR_RANGE, 2, &list.selection.last);
  if (program.subtotal_points) bind_value('S', SCR_POINTS, 1, list.point_text);
  list.capacity = program.start();
  format_string(list.capacity_text, "1-%ld)", static_cast<long>(list.capacity));
  show_fields(SCR_TITLE, 0);
  char capacity[16];
  format_string(capacity, "%ld", static_cast<long>(list.capacity));
  set_field_limits(SCR_RANGE, 1, "1", capacity);
  set_field_limits(SCR_RANGE, 2, "1", capacity);
  const char* items[] = {"", "Print"};
  for (;;)
    if (select_menu(items, 1, 0) == 1) print_routine();
}

const ListSelection& list_selection() { return list.selection; }

bool take_subtotal_point(int32_t number) {
  for (int32_t& point : list.selection.points) {
    if (point != number || number == 0) continue;
    point = 0;
    return true;
  }
  return false;
}

const BandInfo& list_band(int16_t band) {
  static const BandInfo kNone{};
  if (band < 0 || band > 255) return kNone;
  if (!list.known[band]) {
    list.known[band] = true;
    band_info(band, &list.bands[band]);
  }
  return list.bands[band];
}

void begin_page(int16_t headings) {
  if (list.page > 0) end_page();
  list.page += 1;
  for (int16_t heading = 1; heading <= headings; ++heading) print_band(heading, 0, 'N');
}

void print_band_paged(int16_t band, int16_t headings) {
  const BandInfo& info = list_band(band);
  if (list.page == 0 || lines_on_page() + info.band_lines > info.usable_lines) begin_page(headings);
  print_band(band, 0, 'N');
}

double page_number() { return list.page; }
double* page_number_value() { return &list.page; }

int16_t wait_for_record(int32_t number, int16_t handle) {
  for (;;) {
    const int16_t live = record_is_live(number, handle);
    if (live != 6) return live;
    retry_pause();
    check_report_keys();
  }
}
