// The frame of the set-up lists (QPAY07 pay types, QPAY08 deduction tables, QPAY09
// deduction types): start-up with the one-action bar "Print", the selection of the record
// numbers to print (a range, a list's own options, and for some lists up to 14 subtotal
// points), the report engine's cycle around the program's own printing, the walk over the
// selected records, the page heading every list has, and page control.
//
// Screens every list has, drawn once for all of them (data/screens/lists.scr): 2 and 3 the
// report format list and choice (report/report.h), 4 the range (field 1 first and 2 last
// number, settable limits; field 3 its title "<listed> To Print"); with subtotal points, 5
// the points (field 1, 14 rows) and 6 their title (field 1, "Subtotal After <item>").
// Screen 1, the program's title with the capacity (field 1, text "1-%ld)"), and the options
// screen are each program's own.
#pragma once
#include <cstdint>

#include "payroll/maintenance_frame.h"
#include "report/report.h"

struct FileListEntry;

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
  const char* listed;          // what the list prints, for the range's title: "Pay Types"
  const char* item;            // one of them, for the points' title ("Pay Type"); null: the
                               // list has no subtotal points
  // Opens the program's files and binds its own fields of the frame's screens (those of
  // its options screen, say); gives the listed file's capacity.
  int32_t (*start)();
  // A screen of the program's own entered after the range (0: none), and what it starts
  // from at every print.
  int16_t options_screen;
  void (*reset_options)();
  void (*print)();             // prints the selection (between begin and finish of the output)
};

// A list's start: its files opened (the entries' handle variables set), the payroll control
// values read from the employee file (*employees) with the second decimals class; gives the
// capacity of the listed file (*listed).
int32_t open_list_files(FileListEntry* files, const int16_t* employees, const int16_t* listed);

// Runs the list: start-up, screen 1 with the capacity, then the action bar until Quit.
[[noreturn]] void run_list_program(const ListProgram& program);

// The selection of the print being made.
const ListSelection& list_selection();
// True when `number` is an unused subtotal point; it is used up.
bool take_subtotal_point(int32_t number);

// Calls `each` for every record of the selected range in ascending order of number, read
// into the buffer of the open file `handle` (operation 'G'): a record another station
// holds is waited for, with the operator's pause keys read meanwhile; free slots, and
// records that cannot be read, are left out.
void for_each_selected_record(int16_t handle, void (*each)(int32_t number));
// Reads record `number` of the open file `handle` into its buffer when it is in use, waiting
// while another station holds it. True when the record was read.
bool read_listed_record(int32_t number, int16_t handle);

// Binds the page heading's fields of band `band`: 1 the processing date, 2 the page number,
// 3 the company number, 4 the company name (its blanks at the end left off).
void bind_page_heading(int16_t band);

// Page control. A list prints each band where it fits: when no page is started yet, or
// when the band's lines added to the lines on the page exceed the page's usable lines (the
// page length less its foot lines), a new page begins first.
//
// Starts a page: the previous one ended (when there is one), the page number counted, the
// heading bands 1..headings printed (none for a list that heads its pages itself).
void begin_page(int16_t headings);
// Prints band `band` with page control: begin_page(headings) first when no page is started
// yet or when the band does not fit on the page's usable lines.
void print_band_paged(int16_t band, int16_t headings);
// The figures of band `band` (band_info, taken once per print).
const BandInfo& list_band(int16_t band);
// True when a page is started and `lines` more lines fit on its usable lines.
bool page_takes(int16_t lines);
// The page number, 0 before the first page.
double page_number();
