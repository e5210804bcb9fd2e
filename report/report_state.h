// The report engine's process-wide state beside its layout control block, shared by the
// engine's files only (report/*.cpp); programs use report/report.h.
//
// Invariants:
//  (1) While a layout is loaded, exactly one of the item table (memory mode) and the value
//      entries with the open layout file (disk mode) is set in the 'R' control block.
//  (2) Every program field item points to at least 8 bytes: its band's value slot for its
//      number, or the variable bound to that (band, number).
//  (3) line_width is at most kMaxLineWidth, repetitions at most kMaxRepetitions, and no item
//      is placed beyond line_width: the line buffer is never overrun, whatever the file says.
#pragma once
#include <cstdint>

#include "report/print_layout.h"
#include "report/printer_record.h"
#include "screen/screen_format.h"

// The devices.
enum ReportDevice : uint8_t {
  DEVICE_NONE = 0, DEVICE_SCREEN = 'S', DEVICE_PRINTER = 'P', DEVICE_MODE_PRINTER = 'C',
  DEVICE_AUX = 'A', DEVICE_FILE = 'F',
};
constexpr int16_t kOutputChosen = 255;   // output_handle: a file chosen but not open
constexpr int kOutputNameLength = 50;

// A band as the engine prints it.
struct BandHeader {
  bool found = false;
  uint8_t kind = kBandNormal;
  uint8_t lines = 0;
  uint8_t repetitions = 1;
  uint8_t offsets[kMaxRepetitions] = {};
  bool has_items = false;
};

struct ReportState {
  uint8_t format_number = 0;          // 0: none chosen
  uint8_t page_length = 0;
  uint8_t line_width = 0;
  uint8_t foot_lines = 0;
  int16_t lines_on_page = 0;
  int16_t print_mode = 0;              // 0..9 for the printer with a mode
  char output_file_name[kOutputNameLength + 1] = {};
  uint8_t printer_record[kPrinterRecordLength] = {};
  char line_buffer[kMaxLineWidth + 3] = {};
  int16_t repeat_count = 0;
  bool check_keys = false;
  bool pause_enabled = false;
  int16_t bang_count = 0;
  bool output_failed = false;          // a write failed and was reported: no more writes
  // Memory mode: the first item of each band in the item table (null: none).
  ScreenItem* band_start[kBands] = {};
};
ReportState& report_state();

// The layout control block of kind 'R' (screen/screen_format.h).
inline LayoutControl& report_block() { return report_layout(); }

// The band's header (disk mode: read from the file). Gives found = false when the layout
// has no such band.
BandHeader fetch_band(uint8_t band);
// Calls `place` for every item of line `line` of the band (every line with line 0), in
// file order; disk mode reads them from the file. The items' value pointers are set.
void for_each_band_item(uint8_t band, uint8_t line, void (*place)(const ScreenItem&, void*),
                        void* context);
// Opens the print layout file for reading: the company copy (AUSER) when it exists, else
// the default copy (AFILES). Gives 0 and the handle, or the open's result; `shown` (at least
// kLayoutNameLength bytes) receives the name of the file tried last, for messages.
constexpr int kLayoutNameLength = 16;
int16_t open_layout_file(int16_t* handle, char* shown);
// True when some layout is loaded (items, value entries or the layout file).
bool layout_loaded();

// Output of composed lines to the device (report_output.cpp).
void write_device(const char* bytes, int length);
// Writes out what the file or printer buffer holds; false after reporting a failure.
bool flush_device();
// The station's work file "%s%02dWK.DAT" deleted (work_file.cpp); missing is no failure.
void delete_work_file();
// The pause's prompt and choice after 's'; never returns for Abort Print and Module Menu.
void pause_for_operator();
