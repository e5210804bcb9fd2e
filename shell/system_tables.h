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
// UTAPPLTB.DAT: record file of 128 bytes: application (5), then 32 x company (3).
// UTPATHTB.DAT: record file of 52 bytes: directory n as a zero-terminated text.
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

extern uint8_t station_record[kStationRecordLength];
// Set once the station record is read and the screen driver selected.
extern bool station_loaded;

int16_t load_station_record();
[[noreturn]] void run_utility_program_2(int16_t result);
int16_t station_company(const char* application, char* company);
int16_t set_station_company(const char* application, const char* company);
int16_t path_entry(int16_t index, char* directory);
