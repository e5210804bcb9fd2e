// System tables in the AUSER directory: UTCONFIG.DAT (station and printer records),
// UTAPPLTB.DAT (the company each station uses per application), UTPATHTB.DAT (directories).
//
// Station record, record s + 1 of UTCONFIG.DAT (810 bytes; texts zero-terminated):
//   offset size
//      0   25   station name; "UNDEFINED" or blank: not set up
//     25   25   clear-screen sequence
//     50  175   seven attribute sequences of 25 bytes
//    225   25   auxiliary port on      250 25 auxiliary port off
//    275   25   clear-screen sequence for listings on a terminal
//    300  400   sixteen key sequences of 25 bytes
//    700    1   prompt and input character
//    701    6   frame: vertical, horizontal, top left, top right, bottom right, bottom left
//    707   75   cursor addressing lead-in, separator, trailer (25 each)
//    782    4   row offset, column offset, row-first flag, coordinate form
//    786    9   working date      795 9 date of the last automatic setting
//    804    3   company last chosen at this station
//    807    1   display mode
// Records 33 + p: printer p (the default printer 99 uses record 33).
//
// UTAPPLTB.DAT: record file (record 0 the header, last_used = entries), 128-byte records:
//   offset size
//      0    5   application code, zero-terminated
//  5 + 3s    3   company number station s (0..31) uses for the application
// UTPATHTB.DAT: record file of 52-byte records: record n (1..last_used) directory n, a
// zero-terminated text ending in a separator. Index 0 means no directory.
// Both tables are created when missing with the header {1, 0, 0, 0}.
#pragma once
#include <cstdint>

constexpr int kStationRecordLength = 810;
constexpr int kApplicationRecordLength = 128;
constexpr int kPathRecordLength = 52;

enum StationOffset : int {
  ST_NAME = 0, ST_CLEAR = 25, ST_ATTR = 50, ST_AUX_ON = 225, ST_AUX_OFF = 250,
  ST_LIST_CLEAR = 275, ST_KEYS = 300, ST_INPUT_CHAR = 700, ST_BOX = 701,
  ST_BOX_VERTICAL = 701, ST_BOX_HORIZONTAL = 702, ST_BOX_TOP_LEFT = 703,
  ST_BOX_TOP_RIGHT = 704, ST_BOX_BOTTOM_RIGHT = 705, ST_BOX_BOTTOM_LEFT = 706,
  ST_CURSOR_LEAD = 707, ST_CURSOR_MID = 732, ST_CURSOR_TRAIL = 757, ST_ROW_OFFSET = 782,
  ST_COL_OFFSET = 783, ST_ROW_FIRST = 784, ST_COORD_FORM = 785, ST_WORKING_DATE = 786,
  ST_LAST_DATE = 795, ST_COMPANY = 804, ST_DISPLAY_MODE = 807,
};
constexpr int kSequenceLength = 25;

constexpr int kStations = 32;
// A path table entry as text: its 52 bytes and a terminator.
constexpr int kPathTextLength = kPathRecordLength + 1;

extern uint8_t station_record[kStationRecordLength];
// Set once the station record is read and the screen driver selected.
extern bool station_loaded;

// The UTCONFIG.DAT record of this station (station number + 1), or -1 when the station
// number is negative (no station record can belong to it).
int32_t station_record_number();

// Loads this station's record once. Gives 0, or the result of a failed open (shown with
// context 50) or close. A missing UTCONFIG.DAT, a record that cannot be read or a station
// that is not set up requests Utility Program 2 instead. While another station holds the
// file, the locked notice stands on the console and Q or q ends the process.
int16_t load_station_record();
// Shows the result (unless 0) and requests Utility Program 2 of the utility application.
[[noreturn]] void run_utility_program_2(int16_t result);
// The company (3 bytes, zero-terminated) this station uses for the application. Gives 0,
// 25 when the application (or this station) is not in the table, or a result code;
// failures are reported with context 91.
int16_t station_company(const char* application, char* company);
// Records the company for this station (a blank application: for every application listed)
// in the station record and the application table, created when missing. Gives 0 or a
// result code, reported with context 92.
int16_t set_station_company(const char* application, const char* company);
// Directory `index` of the path table into `directory` (kPathTextLength bytes). Gives 0,
// -1 when the index is 0, negative or above last_used, or a result code (reported).
int16_t path_entry(int16_t index, char* directory);
// Reports a path table result: -2 (table full) as the standing "Path Table Full" notice,
// any other result as message `result` of context 87.
void report_path_error(int16_t result);

// Forgets the station record (tests).
void reset_station_record_for_tests();
