// The report engine: every list program prints through it. It lets the operator choose one
// of the running program's report formats, loads that format's print layout (bands of
// lines with text, rule and field items), asks for the output device (screen, printer,
// printer with a print mode, the terminal's auxiliary port, a disk file), and prints bands
// with paging, foot lines and the operator's pause. One report at a time per process.
//
// A list program calls, in this order: choose_report_format, its own selection screens,
// load_print_layout, select_output_device, bind_value ('R', band, field, pointer) for its
// program fields, band_info for its bands, begin_report_output, print_band (with end_page
// for its page breaks) as often as needed, finish_report_output, close_report_output,
// free_layout. Backing up out of choose_report_format or select_output_device abandons the
// report (the program then calls free_layout). The layout lives in the 'R' layout control
// block of screen/screen_format.h; bind_value and value_pointer of kind 'R' search it.
//
// The pause: after each line (unless the band was printed with a negative number) the keys
// typed meanwhile are read. "!!" turns the check off for the rest of the report; 's' or 'S'
// stops the output and asks "Select- Continue,Abort Print,Module Menu:". Abort Print and
// Module Menu close the output, delete the station's work file and request the running
// program again or the module menu: they never return.
#pragma once
#include <cstdint>

// The report formats of the running program in the print layout file (the company copy
// when it exists, else the default copy) as a list on the program's screens 2 (the list,
// one row per format as far as its rows go: field 1 the format number, field 2 its title)
// and 3 (field 1 the number typed). *position is the list row the choice starts at (-1: the first) and becomes
// the row chosen. Gives 0 with the format chosen, or 45 when the operator backs out (no
// format chosen then). A program without formats, or a layout file that cannot be read,
// gives 45 after the message (context 62).
int16_t choose_report_format(int16_t* position);

// Loads the chosen format (the company copy "%s%4s%2sPL.DAT" of AUSER first, the default
// copy "%s%4s00PL.DAT" of AFILES when the company has none): its header, bands and items in
// memory, or, when the item table does not fit the pool, only its value entries, the items
// being read band by band from the file kept open. Gives 0, or after its message (context
// 62) the open's or read's result, or 55 when no format is chosen or the file has none of
// that number. A failure leaves the control block reset.
int16_t load_print_layout();

// Asks for the device on row 22 and prepares it: "Select- Screen,Printer,Compressed,Aux
// Port,File,Mode" (S, P, C, A, F, or a print mode 0..9); for a printer its number, a wait
// while it is busy, and its record of UTCONFIG.DAT for a print mode; for a file its name
// and, when it exists, whether to empty it. Gives 0 with the device chosen, or 45 when the
// operator backs out of the first question (no device then).
int16_t select_output_device();

// Starts the output: the pause check on; the auxiliary port switched on, the print mode's
// on-string sent, the output file opened at its end (a failure shown, context 78), or the
// screen cleared for the list.
void begin_report_output();

struct BandInfo {
  int16_t usable_lines;    // page length less the foot lines
  int16_t lines_on_page;
  int16_t band_lines;
  int16_t repetitions;     // for a band of kind 'R', else 0
};
// Gives 0 and the band's figures, or 52 (shown, context 67) when the band does not exist.
int16_t band_info(int16_t band, BandInfo* info);

// Prints band `band` with print code 'N' (normal), 'Y' (its lines blank), 'X' (fields as an
// alignment pattern of X) or 'A' (one blank line, whatever the band). A negative band
// number prints band -band without the pause check. `line` names the line of a band of kind
// 'R' (one repetition across the line per call; the line is written with the last one).
// Gives 0; a band that does not exist prints nothing.
int16_t print_band(int16_t band, int16_t line, char code);

// Writes one composed line of `length` characters to the device and counts it.
void emit_line(const char* text, int16_t length);

// Completes the page: on the screen the operator is asked to go on; elsewhere blank lines
// up to the page length (a form feed when no layout is loaded). The page count starts again.
void end_page();

// The pause check as after a printed line (which reads the keys after a report's first line
// and then at most every 10 ms), at once: for a program that waits between lines (for a
// record another station holds), and for tests. The keys typed meanwhile are read.
void check_report_keys();

// The lines written on the current page.
int16_t lines_on_page();

// The end of the report as the operator sees it: the auxiliary port switched off, the file
// completed to a whole page and closed, or on the screen the closing prompt.
void finish_report_output();

// Releases the device: the page completed where lines were written, the print mode's
// off-string sent and the printer closed, or the screen's header drawn again.
void close_report_output();

// Frees the layout, closes its file when it is open and resets the control block.
void free_layout();

// Forgets every report state: no format, no device, no layout (tests).
void reset_report_engine();
