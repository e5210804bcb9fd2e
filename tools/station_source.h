// Station and printer definitions (data/stations.stn) and their 810-byte UTCONFIG.DAT records,
// laid out as core/station.h (station records) and report/printer_record.h (printer records)
// give them.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tools/source_text.h"

constexpr int kStationKeys = 16, kStationAttrs = 7, kPrintModes = 10;
// Key names in the order of the station record's key sequences.
extern const char* const kKeyNames[kStationKeys];
extern const char* const kAttrNames[kStationAttrs];

struct StationDef {
  std::string id;            // the source's name of the definition (pc, ansi, ...)
  std::string name;
  int display_mode = 0;
  std::string clear, list_clear, aux_on, aux_off;
  std::array<std::string, kStationAttrs> attr;
  std::array<std::string, kStationKeys> keys;
  char input_char = '_';
  std::string frame = "|-++++";
  std::string cursor_lead, cursor_mid, cursor_trail;
  int row_offset = 0, col_offset = 0;
  char row_first = 'Y';
  int coord_form = 2;
};

struct PrinterDef {
  std::string id;
  std::string name;
  std::array<std::string, kPrintModes> on, off;
};

struct StationSources {
  std::vector<StationDef> stations;
  std::vector<PrinterDef> printers;
  const StationDef* station(const std::string& id) const;
  const PrinterDef* printer(const std::string& id) const;
};

bool parse_stations(const std::vector<SourceLine>& lines, StationSources& out, Diagnostics& diag);

// Records of UTCONFIG.DAT and back.
std::string make_station_record(const StationDef& s);
StationDef station_from_record(const std::string& record);
std::string make_printer_record(const PrinterDef& p);
PrinterDef printer_from_record(const std::string& record);
// A record of a station that is not set up ("UNDEFINED").
std::string undefined_station_record();
// Definitions in source notation (dump).
std::string station_source_text(const StationDef& s);
std::string printer_source_text(const PrinterDef& p);
