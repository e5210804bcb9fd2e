// The small tables of the AUSER directory and the path table.
#include "records/system_table.h"

#include <cstring>
#include "core/show_message.h"
#include "core/text_value.h"
#include "records/file_service.h"

namespace {

constexpr int16_t kContextPathTable = 87;

}  // namespace

int16_t read_table_header(int16_t handle, RecordHeader* header) {
  uint8_t bytes[kRecordHeaderLength];
  int16_t result = fs_read(bytes, 0, kRecordHeaderLength, handle);
  // On a failed read *header keeps what the caller had in it, so callers must test the result
  // before using any field.
  if (result != 0) return result;
  *header = decode_record_header(bytes);
  return 0;
}

int16_t write_table_header(int16_t handle, const RecordHeader& header) {
  uint8_t bytes[kRecordHeaderLength];
  encode_record_header(header, bytes);
  return fs_write(bytes, 0, kRecordHeaderLength, handle);
}

int16_t create_table(char* name, int16_t* handle) {
  int16_t result = fs_create(name, 1, handle);
  if (result != 0) return result;
  result = write_table_header(*handle, RecordHeader{1, 0, 0, 0});
  // The result of this close is dropped so that the caller gets the write's error. *handle still
  // holds the closed number afterwards and must not be used.
  if (result != 0) fs_close(*handle);
  return result;
}

// The directory is emptied before anything can fail, so every result other than 0 leaves an empty
// text.
int16_t path_entry(int16_t index, char* directory) {
  directory[0] = 0;
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kPathTableName);
  int16_t handle = -1;
  int16_t result = fs_open(name, 0, &handle);
  if (result == FS_OK) fs_declare_unlocked(handle);
  if (result == FS_NOT_FOUND) result = create_table(name, &handle);
  if (result != 0) {
    show_message(kContextPathTable, result, kPathTableName);
    return result;
  }
  RecordHeader header{};
  result = read_table_header(handle, &header);
  // With last_used 3, indexes 1 to 3 are read, while 0, -2 and 4 fall through to -1.
  if (result == 0 && index > 0 && index <= header.last_used) {
    uint8_t record[kPathRecordLength];
    result = fs_read(record, index, kPathRecordLength, handle);
    if (result == 0) {
      std::memcpy(directory, record, kPathRecordLength);
      // The record fills bytes 0 to 51 and the terminator goes into byte 52, the last of the
      // caller's 53.
      directory[kPathRecordLength] = 0;
    }
  } else if (result == 0) {
    result = -1;
  }
  fs_close(handle);
  // Only positive codes are shown; the -1 of an index out of range stays silent and is left to the
  // caller.
  if (result > 0) show_message(kContextPathTable, result, kPathTableName);
  return result;
}
