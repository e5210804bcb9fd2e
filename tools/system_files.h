// The shared system files of an installation in the AUSER directory: UTCONFIG.DAT (station
// and printer records), UTAPPLTB.DAT (each station's company per application) and
// UTPATHTB.DAT (directories by path index). Layouts: core/station.h, shell/system_tables.h,
// records/system_table.h.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "report/printer_record.h"
#include "shell/system_tables.h"


constexpr int kConfigRecords = 41;   // 0 unused, 1..32 stations, 33 default printer, 34..40 printers 1..7
constexpr int kHighestPrinter = 7;

std::string config_path();
std::string application_table_path();
std::string path_table_path();

// The UTCONFIG.DAT record of station s (0..31) and of printer p (1..7, 99).
int station_config_record(int station);
int printer_config_record(int printer);

// Writes UTCONFIG.DAT with the given records by record number; every other station record
// reads "UNDEFINED", other records are zero.
int16_t write_config(const std::map<int, std::string>& records);
// Replaces one record of UTCONFIG.DAT under an exclusive open (as the station set-up does);
// a station record keeps its working dates and company (offsets 786..809) when `keep_dates`.
int16_t replace_config_record(int record, const std::string& bytes, bool keep_dates);
// UTAPPLTB.DAT with one record per application, every station on the given company.
int16_t write_application_table(const std::map<std::string, std::string>& companies);
// UTPATHTB.DAT with entries 1..highest (missing ones empty). A directory must end in '/' and
// hold at most 51 characters.
int16_t write_path_table(const std::map<int, std::string>& directories);
// Reads the path table's entries (1..last_used).
int16_t read_path_table(std::map<int, std::string>& directories);
bool valid_path_entry(const std::string& directory, std::string& problem);
