// The station this process works at: its record of UTCONFIG.DAT, the operating-system type
// and printer range found at start, and the station number. Every layer reads them; the
// program shell loads the record and runs the start-up checks behind the seams (seams.h).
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
#pragma once
#include <cstdint>

#include "core/seams.h"

constexpr int kStationRecordLength = 810;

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

extern uint8_t station_record[kStationRecordLength];
// Set once the station record is read and the screen driver selected.
extern bool station_loaded;

// Operating-system type (5 plain DOS; 6 network shell; 7 multi-user interrupts; 8, 9, 19
// only through OSTYPE; 23 Concurrent DOS). Fixed after the start-up checks.
extern int16_t os_type;
// 5, 3 under type 6, 7 under type 7.
extern int16_t highest_printer_number;

// The station number (0..31); the first call has the shell run the start-up checks, compute
// the number and set up the station (seams.h).
int16_t station_number();

// Set when the start-up checks have begun; they run once per process.
extern bool startup_checks_done;
// Has the shell run the start-up checks unless they have run; every file service calls it
// first.
inline void ensure_startup_checks() {
  if (!startup_checks_done) runtime_seams.run_startup_checks();
}

// Forgets the station record (tests).
void reset_station_record_for_tests();
