// Key upkeep of one record: its keys entered into or removed from the file's key indexes.
#include <cstdio>
#include <cstring>
#include "core/show_message.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/index_node.h"
#include "records/record_file.h"

namespace {

constexpr int kKeySlots = 7;
constexpr uint16_t kEndOfDescriptors = 0xFFFF;
constexpr int16_t kInsertContext = 2;
constexpr int16_t kDeleteContext = 36;

// The index reads K bytes from the key buffer, K taken from its header. A header passes its
// check only when two keys fit a node of at most INT16_MAX bytes, so no K can reach past it.
static_assert((INT16_MAX - kNodeEntries) / 2 - 4 <= kMaxKeyLength,
              "a valid index key must fit the key buffer");

// The bytes the index's key components take, the record number included.
int key_bytes(int16_t index_handle) {
  int total = 4;
  for (const FieldDescriptor* d = find_descriptor(0, 0, index_handle); d && d->field != kEndOfDescriptors; ++d)
    total += d->length;
  return total;
}

}  // namespace

int16_t update_keys(int32_t record, int16_t data_handle, int16_t key_number, int16_t direction) {
  if (data_handle < 0 || data_handle >= kOpenFileSlots) return FS_BAD_HANDLE;
  const OpenFile& file = open_file_table()[data_handle];
  const bool insert = direction > 0;
  for (int k = 0; k < kKeySlots; ++k) {
    const uint8_t index_file = file.key_table[2 * k];
    const uint8_t kind = file.key_table[2 * k + 1];
    if (index_file == 0 || index_file == 255) break;
    if (key_number >= 0 ? k != key_number : kind != 'P' && kind != 'S') continue;
    const int16_t index_handle = find_open_file(file.application, file.company, index_file);
    if (index_handle < 0) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%s%02d.DAT", file.application, file.company, index_file);
      show_message(insert ? kInsertContext : kDeleteContext, FS_BAD_HANDLE, name);
      return FS_BAD_HANDLE;
    }
    // The key is built in a buffer kept zeroed between keys, so that whatever the index reads
    // past the built bytes is zero; clearing all of it for every key cost more than the rest
    // of an add.
    static uint8_t key[kMaxKeyLength];
    int16_t length = 0;
    if (key_bytes(index_handle) > kMaxKeyLength) return REC_NO_BUFFER_AD;
    int16_t result = build_key(key, direction < 0 ? -record : record, data_handle, index_handle, &length);
    const size_t built = result == 0 ? static_cast<size_t>(length) : sizeof key;
    if (result == 0) result = insert ? index_insert(key, index_handle) : index_delete(key, index_handle);
    std::memset(key, 0, built);
    if (result != 0) return result;
  }
  return 0;
}
