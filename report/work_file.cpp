// The station's work file, deleted when the operator abandons a report: "%s%02dWK.DAT"
// (application, station number) in the directory of the path table entry that the
// company's dictionary's last record names, or in the current directory when there is no
// dictionary or the entry names none. The last record is mostly a field block, not a file
// record, and has no path index of its own: the file record of its file names the
// directory then, so the work file lives beside that file, never where a byte of a field
// entry happens to point.
#include <cstring>

#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "core/show_message.h"
#include "records/record_file.h"
#include "records/system_table.h"
#include "report/report_state.h"
#include "core/format.h"
#include "core/app_state.h"
#include "core/station.h"
#include "core/text_value.h"

namespace {

constexpr int16_t kContextName = 96;

// The directory named by the dictionary's last record into `directory` (empty: the current
// directory). Gives false after the message when the name cannot be formed.
bool work_directory(char* directory) {
  directory[0] = '\0';
  char shown[16];
  format_string(shown, "%s%sFR.DAT", app.application_code, app.company_number);
  char name[kFileNameLength];
  int16_t handle = -1;
  if (!directory_file_name(name, sizeof name, "AUSER", shown) || fs_open(name, 0, &handle) != FS_OK) {
    if (handle >= 0) fs_close(handle);
    return true;
  }
  uint8_t record[kDictionaryRecordLength];
  int16_t result = fs_read(record, 0, 16, handle);
  const int32_t last = result == FS_OK ? get_be32(record + 12) : 0;
  if (result == FS_OK) result = fs_read(record, last, kDictionaryRecordLength, handle);
  if (result == FS_OK && record[DICT_PART] != 0) {
    const uint8_t key[2] = {record[DICT_FILE], 0};
    const int32_t found = search_sorted_first(1, last, key, 2, record, kDictionaryRecordLength, 0,
                                              handle, 0, 0);
    if (found < 0) result = static_cast<int16_t>(-found);
    if (found == 0) record[DICT_PATH_INDEX] = 0;
  }
  fs_close(handle);
  if (result != FS_OK || last < 1) {
    show_message(kContextName, result != FS_OK ? result : static_cast<int16_t>(FS_SHORT), shown);
    return false;
  }
  result = path_entry(record[DICT_PATH_INDEX], directory);
  if (result == -1) {
    directory[0] = '\0';
    return true;
  }
  // path_entry has shown its failure.
  return result == 0;
}

}  // namespace

void delete_work_file() {
  if (std::strcmp(app.application_code, "UTIL") == 0) return;
  char directory[kPathTextLength];
  if (!work_directory(directory)) return;
  char file[16];
  format_string(file, "%s%02dWK.DAT", app.application_code, station_number());
  char name[kPathTextLength + 16];
  if (format_string(name, sizeof name, "%s%s", directory, file) >= static_cast<int16_t>(sizeof name)) {
    show_message(kContextName, FS_BAD_PATH, file);
    return;
  }
  // A station that never made a work file has none to delete.
  fs_delete(name);
}
