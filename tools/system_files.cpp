// System files written through the file services.
#include "tools/system_files.h"

#include <cstring>

#include "core/station.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/record_file.h"
#include "records/system_table.h"
#include "report/printer_record.h"
#include "tools/company_files.h"
#include "tools/file_writer.h"
#include "tools/station_source.h"

namespace {
// The end of a station record, from the working date on, belongs to the running station and not to
// its definition.
constexpr int kKeptFrom = ST_WORKING_DATE, kKeptTo = kStationRecordLength;
}

std::string config_path() { return user_directory() + "UTCONFIG.DAT"; }
std::string application_table_path() { return user_directory() + "UTAPPLTB.DAT"; }
std::string path_table_path() { return user_directory() + "UTPATHTB.DAT"; }

int station_config_record(int station) { return station + 1; }
int printer_config_record(int printer) { return printer_record_number(printer); }

// The result is a complete new file. The keys of records are used as indexes without a check, so
// they must lie between 0 and kConfigRecords - 1.
int16_t write_config(const std::map<int, std::string>& records) {
  std::vector<std::string> all(kConfigRecords, std::string(kStationRecordLength, '\0'));
  // The placeholders go in first, so that the given records can overwrite them in the next step.
  for (int s = 0; s < kStations; ++s) all[station_config_record(s)] = undefined_station_record();
  for (const auto& [n, bytes] : records) all[n] = bytes;
  return write_plain_records(config_path(), kStationRecordLength, all);
}

// Changes one record in place and leaves the others alone. Returns 0, or the first error of open,
// write or close.
int16_t replace_config_record(int record, const std::string& bytes, bool keep_dates) {
  std::string path = config_path();
  // The file service gets the name as a writable, zero-terminated buffer, so the path is copied.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int16_t handle = -1;
  int16_t rc = fs_open(name.data(), 1, &handle);
  if (rc != 0) return rc;
  std::string r = bytes;
  // Brings the record to its full length, which both the replace below and the write depend on.
  r.resize(kStationRecordLength, '\0');
  if (keep_dates) {
    std::string old(kStationRecordLength, '\0');
    // Read through the same open handle as the write. With 810 bytes and a kept range from offset
    // 786, the last 24 bytes come from the old record; if the read fails, those of the new one
    // stay.
    if (fs_read(old.data(), record, kStationRecordLength, handle) == 0)
      r.replace(kKeptFrom, kKeptTo - kKeptFrom, old.substr(kKeptFrom, kKeptTo - kKeptFrom));
  }
  rc = fs_write(r.data(), record, kStationRecordLength, handle);
  // The file is closed even after a failed write, and the write error then takes precedence over
  // that of the close.
  int16_t closed = fs_close(handle);
  return rc != 0 ? rc : closed;
}

// The map supplies the records in ascending order of application code. Code and company are each
// cut to one byte less than their field, so the zero behind them remains.
int16_t write_application_table(const std::map<std::string, std::string>& companies) {
  std::vector<std::string> records;
  for (const auto& [application, company] : companies) {
    std::string r(kApplicationRecordLength, '\0');
    std::memcpy(&r[APP_CODE], application.data(), std::min<size_t>(APP_CODE_LENGTH - 1, application.size()));
    for (int s = 0; s < kStations; ++s)
      std::memcpy(&r[APP_SLOTS + APP_SLOT_LENGTH * s], company.data(),
                  std::min<size_t>(APP_SLOT_LENGTH - 1, company.size()));
    records.push_back(r);
  }
  return write_sorted_file(application_table_path(), kApplicationRecordLength, records);
}

// An empty directory is valid and stands for an unused entry. problem is set only when the result
// is false.
bool valid_path_entry(const std::string& directory, std::string& problem) {
  if (directory.size() > kPathRecordLength - 1) {
    problem = "\"" + directory + "\" is longer than the path table's " +
              std::to_string(kPathRecordLength - 1) + " characters";
    return false;
  }
  if (!directory.empty() && directory.back() != '/') {
    problem = "a directory of the path table ends in '/'";
    return false;
  }
  return true;
}

int16_t write_path_table(const std::map<int, std::string>& directories) {
  // The map is sorted, so its last key is the highest index. Entries 1 and 3 give three records,
  // the second of them all zeros.
  int highest = directories.empty() ? 0 : directories.rbegin()->first;
  std::vector<std::string> records(highest, std::string(kPathRecordLength, '\0'));
  // Index n goes to element n - 1, so keys must start at 1. Overlong text would be cut here;
  // valid_path_entry is the check that reports it.
  for (const auto& [n, dir] : directories)
    std::memcpy(&records[n - 1][0], dir.data(), std::min<size_t>(kPathRecordLength - 1, dir.size()));
  return write_sorted_file(path_table_path(), kPathRecordLength, records);
}

// Adds to directories without emptying it first. A file without records is no error and adds
// nothing.
int16_t read_path_table(std::map<int, std::string>& directories) {
  std::vector<std::string> records;
  int16_t rc = read_all_records(path_table_path(), kPathRecordLength, records);
  if (rc != 0) return rc;
  if (records.empty()) return 0;
  int32_t last = get_be32(&records[0][HDR_LAST_USED]);
  // Record 0 holds the header, so entries start at 1. The second condition keeps the loop inside
  // the records actually read if the header names a higher number.
  for (int32_t n = 1; n <= last && static_cast<size_t>(n) < records.size(); ++n)
    directories[n] = std::string(records[n].c_str(), strnlen(records[n].c_str(), kPathRecordLength));
  return 0;
}
