// System tables in the AUSER directory: UTCONFIG.DAT (station and printer records),
// UTAPPLTB.DAT (the company each station uses per application); the path table UTPATHTB.DAT
// is read by the record layer (records/system_table.h).
//
// UTCONFIG.DAT: record s + 1 the station record of station s (its layout in core/station.h,
// where the loaded record lives); records 33 + p: printer p (the default printer 99 uses
// record 33).
//
// UTAPPLTB.DAT: record file (record 0 the header, last_used = entries), 128-byte records:
//   offset size
//      0    5   application code, zero-terminated
//  5 + 3s    3   company number station s (0..31) uses for the application
// Created when missing with the header {1, 0, 0, 0}.
#pragma once
#include <cstdint>

constexpr int kApplicationRecordLength = 128;
enum ApplicationOffset : int { APP_CODE = 0, APP_SLOTS = 5 };
constexpr int APP_CODE_LENGTH = 5, APP_SLOT_LENGTH = 3;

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
// Reports a path table result: -2 (table full) as the standing "Path Table Full" notice,
// any other result as message `result` of context 87.
void report_path_error(int16_t result);
