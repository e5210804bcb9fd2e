// The small tables of the AUSER directory and the path table.
#include "records/system_table.h"

#include <cstring>
#include "core/show_message.h"
#include "core/text_value.h"
#include "records/byte_order.h"
#include "records/file_service.h"

namespace {

// Record file header, record 0 (big-endian).
constexpr int kHeaderLength = 16;
constexpr int HDR_NEXT_FREE = 0, HDR_IN_USE = 4, HDR_CAPACITY = 8, HDR_LAST_USED = 12;

constexpr int16_t kContextPathTable = 87;

}  // namespace

int16_t read_table_header(int16_t handle, RecordHeader* header) {
  uint8_t bytes[kHeaderLength];
  int16_t result = fs_read(bytes, 0, kHeaderLength, handle);
  if (result != 0) return result;
  header->next_free = get_be32(bytes + HDR_NEXT_FREE);
  header->in_use = get_be32(bytes + HDR_IN_USE);
  header->capacity = get_be32(bytes + HDR_CAPACITY);
  header->last_used = get_be32(bytes + HDR_LAST_USED);
  return 0;
}

int16_t write_table_header(int16_t handle, const RecordHeader& header) {
  uint8_t bytes[kHeaderLength];
  put_be32(bytes + HDR_NEXT_FREE, header.next_free);
  put_be32(bytes + HDR_IN_USE, header.in_use);
  put_be32(bytes + HDR_CAPACITY, header.capacity);
  put_be32(bytes + HDR_LAST_USED, header.last_used);
  return fs_write(bytes, 0, kHeaderLength, handle);
}

int16_t create_table(char* name, int16_t* handle) {
  int16_t result = fs_create(name, 1, handle);
  if (result != 0) return result;
  result = write_table_header(*handle, RecordHeader{1, 0, 0, 0});
  if (result != 0) fs_close(*handle);
  return result;
}

int16_t path_entry(int16_t index, char* directory) {
  directory[0] = 0;
  char name[kFileNameLength];
  directory_file_name(name, sizeof name, "AUSER", kPathTableName);
  int16_t handle = -1;
  int16_t result = fs_open(name, 0, &handle);
  if (result == FS_NOT_FOUND) result = create_table(name, &handle);
  if (result != 0) {
    show_message(kContextPathTable, result, kPathTableName);
    return result;
  }
  RecordHeader header{};
  result = read_table_header(handle, &header);
  if (result == 0 && index > 0 && index <= header.last_used) {
    uint8_t record[kPathRecordLength];
    result = fs_read(record, index, kPathRecordLength, handle);
    if (result == 0) {
      std::memcpy(directory, record, kPathRecordLength);
      directory[kPathRecordLength] = 0;
    }
  } else if (result == 0) {
    result = -1;
  }
  fs_close(handle);
  if (result > 0) show_message(kContextPathTable, result, kPathTableName);
  return result;
}
