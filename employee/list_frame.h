// The frame of the set-up lists (QPAY07 pay types, QPAY08 deduction tables, QPAY09
// deduction types): start-up with the one-action bar "Print", the selection of the record
// numbers to print (a range, and for some lists up to 14 subtotal points), the report
// engine's cycle around the program's own printing, and page control.
//
// Screens every list has: 1 its title with the capacity (field 1, text "1-%ld)"), 2 and 3
// the report format list and choice (report/report.h), 4 the range (fields 1 first and 2
// last number, settable limits), 5 the subtotal points (field 1, 14 rows) when it has them.
#pragma once
#include <cstdint>

#include "payroll/maintenance_frame.h"
#include "report/report.h"

constexpr int kSubtotalPoints = 14;

struct ListSelection {
  double first = 1;
  double last = 0;
  int32_t points[kSubtotalPoints] = {};   // 0 = none
  int16_t format_position = -1;
};

// What a list program gives the frame.
struct ListProgram {
  ProgramIdentity identity;
  // Opens the program's files and binds its own fields of the frame's screens (a third
  // field of screen 4, say); gives the listed file's capacity.
  int32_t (*start)();
  bool subtotal_points;        // screen 5 is entered after the range
  void (*print)();             // prints the selection (between begin and finish of the output)
};

// Runs the list: start-up, screen 1 with the capacity, then the action bar until Quit.
[[noreturn]] void run_list_program(const ListProgram& program);

// The selection of the print being made.
const ListSelection& list_selection();
// True when `number` is an unused subtotal point; it is used up.
bool take_subtotal_point(int32_t number);

// Starts a page: the previous one ended (when there is one), the page number counted, the
// heading bands 1..headings printed (none for a list that heads its pages itself).
void begin_page(int16_t headings);
// Prints band `band` with page control: begin_page(headings) first when no page is started
// yet or when the band does not fit on the page's usable lines.
void print_band_paged(int16_t band, int16_t headings);
// The figures of band `band` (band_info, taken once per print).
const BandInfo& list_band(int16_t band);
// The page number, 0 before the first page.
double page_number();
// The address of the page number, for binding it to a heading band's field.
double* page_number_value();
// Waits while another station holds record `number` of the open file, with the operator's
// pause keys read meanwhile. Gives record_is_live's last result (0 free, 14 in use, ...).
int16_t wait_for_record(int32_t number, int16_t handle);
