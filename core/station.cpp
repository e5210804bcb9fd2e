// The station this process works at.
#include "core/station.h"

#include <cstring>

#include "core/seams.h"

// Holds the station state that every layer shares; the reset clears only the record and its loaded
// flag, leaving os_type and startup_checks_done alone.
uint8_t station_record[kStationRecordLength]{};
bool station_loaded = false;
int16_t os_type = 5;
int16_t highest_printer_number = 5;
bool startup_checks_done = false;

int16_t station_number() { return runtime_seams.station_number(); }


void reset_station_record_for_tests() {
  std::memset(station_record, 0, sizeof station_record);
  station_loaded = false;
}
