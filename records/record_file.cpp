// Record operations on the files of the open-file table: free slots, header upkeep under
// the header lock, reads that wait or not, writes that renew changed keys, and the binary
// search of files kept in key order.
//
// Keeps the invariants listed in record_file.h.
#include "records/record_file.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/show_message.h"
#include "platform/signals.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/region_lock.h"

namespace {

constexpr int kFreeMarkLength = 6;
constexpr uint8_t kFreeByte = 0xFF;
constexpr int16_t kContextRecord = 58;
constexpr int16_t kContextHeader = 72;
constexpr int16_t kMaxRecordLength = INT16_MAX;
// Between two attempts at a held header a station waits this long without a system call:
// attempts back to back load the lock the holder itself needs for every transfer (eight
// stations adding at once lost a quarter of the rate so), while the header is free only for
// a moment between two updates of a busy holder, so a longer gap (5 us) starves the waiter.
constexpr auto kHeaderRetryGap = std::chrono::microseconds(2);


int free_mark_length(int record_length) {
  return record_length < kFreeMarkLength ? record_length : kFreeMarkLength;
}


// Record transfers. A record whose offset lies beyond the 32-bit offsets of the services
// cannot exist: it is reported as not there (5), like any record past the end of the file.
bool addressable(int32_t record, int16_t length) {
  return record < 0 || int64_t{record} * length <= INT32_MAX;
}
int16_t read_at(void* buffer, int32_t record, int16_t length, int16_t handle) {
  return addressable(record, length) ? fs_read(buffer, record, length, handle) : int16_t{FS_SHORT};
}
int16_t write_at(const void* buffer, int32_t record, int16_t length, int16_t handle) {
  return addressable(record, length) ? fs_write(buffer, record, length, handle) : int16_t{FS_SHORT};
}

// A whole record of 255 bytes: what a deleted slot becomes.
const uint8_t* free_record() {
  static const auto bytes = [] {
    std::array<uint8_t, kMaxRecordLength> b;
    b.fill(kFreeByte);
    return b;
  }();
  return bytes.data();
}

// The first descriptor of the part that points into a record buffer: the part's buffer.
const FieldDescriptor* part_buffer(int16_t part, int16_t handle) {
  const FieldDescriptor* d = find_descriptor(part, 0, handle);
  return d != nullptr && d->place != nullptr ? d : nullptr;
}

int16_t release_header(int16_t handle, int16_t result) {
  unlock_record(0, handle);
  return result;
}

// Locks and reads the header: a refused lock is reported, a failed read releases the lock.
int16_t take_header(RecordHeader* header, int16_t handle) {
  const int16_t result = lock_header(handle);
  if (result != FS_OK) return report_record_error(result, handle);
  const int16_t read = read_header(header, handle);
  return read == FS_OK ? int16_t{FS_OK} : release_header(handle, read);
}

int16_t add_record(int16_t part, int32_t* record, int16_t handle, const OpenFile& file) {
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_AD, handle);
  RecordHeader header;
  int16_t result = take_header(&header, handle);
  if (result != FS_OK) return result;
  if (header.in_use >= header.capacity) {
    return release_header(handle, report_record_error(REC_FULL, handle));
  }
  const int32_t slot = find_free_slot(&header, handle);
  if (slot < 0) {
    result = static_cast<int16_t>(-slot);
    if (result != REC_FULL) report_record_error(result, handle);
    return release_header(handle, result);
  }
  *record = slot;
  result = write_at(buffer->place, slot, static_cast<int16_t>(file.record_length), handle);
  if (result != FS_OK) {
    unlock_record(slot, handle);
    return release_header(handle, report_record_error(result, handle));
  }
  if (slot > header.last_used) header.last_used = slot;
  header.in_use += 1;
  header.next_free = slot < INT32_MAX ? slot + 1 : 1;
  // The header goes back, and its lock with it, before the key upkeep, which runs under the
  // index's own header lock: the next station's add overlaps this one's index update instead
  // of waiting for it. The slot stays locked until its keys are in.
  result = write_header(&header, handle);
  const int16_t keys = update_keys(slot, handle, -1, 1);
  unlock_record(slot, handle);
  if (keys != 0) return keys;
  if (result == FS_OK) mark_fields_unchanged(part, handle);
  return result;
}

// Lowers last_used from the deleted record to the next slot in use below it (or 0).
int32_t lowered_last_used(int32_t deleted, int16_t handle) {
  int32_t last = deleted;
  while (last > 0) {
    --last;
    if (last == 0 || record_is_live(last, handle) != FS_OK) break;
  }
  return last;
}

int16_t delete_record(int16_t part, int32_t record, int16_t handle, const OpenFile& file) {
  const auto length = static_cast<int16_t>(file.record_length);
  if (record_is_live(record, handle) == FS_OK) return FS_OK;
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_AD, handle);
  RecordHeader header;
  int16_t result = take_header(&header, handle);
  if (result != FS_OK) return result;
  result = read_at(buffer->place, record, length, handle);
  if (result != FS_OK) {
    unlock_record(record, handle);
    return release_header(handle, report_record_error(result, handle));
  }
  result = write_at(free_record(), record, length, handle);
  if (result != FS_OK) return release_header(handle, report_record_error(result, handle));
  unlock_record(record, handle);
  if (record == header.last_used) header.last_used = lowered_last_used(record, handle);
  if (record < header.next_free) header.next_free = record;
  if (header.in_use > 0) header.in_use -= 1;
  result = write_header(&header, handle);
  if (result != FS_OK) return result;
  return update_keys(record, handle, -1, 0);
}

int16_t read_record(int16_t part, int32_t record, int16_t handle, const OpenFile& file,
                    char operation) {
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_RW, handle);
  const auto length = static_cast<int16_t>(file.record_length);
  int16_t result = read_at(buffer->place, record, length, handle);
  while (result == FS_LOCKED && operation == 'G') {
    retry_pause();
    result = read_at(buffer->place, record, length, handle);
  }
  if (result == FS_LOCKED) return result;
  if (result != FS_OK) return report_record_error(result, handle);
  mark_fields_unchanged(part, handle);
  return FS_OK;
}

// Renews (or, entering every key, adds) the keys of index k after a write. Gives 0, 35 for a
// component without a buffer, or the key upkeep's failure.
int16_t renew_key(int16_t key, int32_t record, int16_t handle, const OpenFile& file,
                  char operation) {
  const int16_t index = find_open_file(file.application, file.company, file.key_table[2 * key]);
  const OpenFile* index_file = open_file(index);
  if (index_file == nullptr) return FS_OK;
  for (const FieldDescriptor* c = index_file->descriptors; c->field != kDescriptorEndField; ++c) {
    const FieldDescriptor* field = find_descriptor(2, static_cast<int16_t>(c->field), handle);
    if (field == nullptr || field->place == nullptr) {
      return report_record_error(REC_NO_BUFFER_AD, handle);
    }
    if (operation == 'p') return update_keys(record, handle, key, 1);
    if (field->flag == 'Y') {
      const int16_t removed = update_keys(record, handle, key, -1);
      if (removed != 0) return removed;
      return update_keys(record, handle, key, 1);
    }
  }
  return FS_OK;
}

int16_t write_record(int16_t part, int32_t record, int16_t handle, const OpenFile& file,
                     char operation) {
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_RW, handle);
  const int16_t result =
      write_at(buffer->place, record, static_cast<int16_t>(file.record_length), handle);
  if (result != FS_OK) return report_record_error(result, handle);
  if (part == 1) return FS_OK;
  for (int16_t key = 0; key < kDictionaryKeyEntries; ++key) {
    const uint8_t number = file.key_table[2 * key];
    if (number == 0 || number == 255) break;
    const int16_t renewed = renew_key(key, record, handle, file, operation);
    if (renewed != FS_OK) return renewed;
  }
  mark_fields_unchanged(2, handle);
  return FS_OK;
}

}  // namespace

bool is_free_mark(const uint8_t* bytes, int record_length) {
  const int n = free_mark_length(record_length);
  for (int i = 0; i < n; ++i) {
    if (bytes[i] != kFreeByte) return false;
  }
  return n > 0;
}

namespace {

// The slot's free mark, read with the lock check or (peeking) without.
int16_t slot_state(int32_t record, int16_t handle, bool peek) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr || file->record_length == 0) return FS_BAD_HANDLE;
  if (record < 0) return REC_BAD_NUMBER;
  const int64_t offset = int64_t{record} * file->record_length;
  if (offset > INT32_MAX) return FS_SHORT;
  int16_t result = fs_seek(handle, static_cast<int32_t>(offset));
  if (result != FS_OK) return result;
  uint8_t mark[kFreeMarkLength];
  const auto n = static_cast<int16_t>(free_mark_length(file->record_length));
  result = peek ? fs_peek(mark, -1, n, handle) : read_at(mark, -1, n, handle);
  if (result != FS_OK) return result;
  return is_free_mark(mark, n) ? int16_t{FS_OK} : int16_t{REC_SLOT_IN_USE};
}

}  // namespace

int16_t record_is_live(int32_t record, int16_t handle) { return slot_state(record, handle, false); }

int16_t lock_record(int32_t record, int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return fs_lock(record, static_cast<int16_t>(file->record_length), handle);
}

int16_t unlock_record(int32_t record, int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return fs_unlock(record, static_cast<int16_t>(file->record_length), handle);
}

int16_t lock_briefly_held(int32_t record, int16_t length, int16_t handle) {
  int16_t result = fs_lock(record, length, handle);
  while (result == FS_LOCKED) {
    const auto until = std::chrono::steady_clock::now() + kHeaderRetryGap;
    while (std::chrono::steady_clock::now() < until) {
    }
    result = fs_lock(record, length, handle);
  }
  return result;
}

int16_t lock_header(int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return lock_briefly_held(0, static_cast<int16_t>(file->record_length), handle);
}

RecordHeader decode_record_header(const uint8_t* bytes) {
  return RecordHeader{get_be32(bytes + HDR_NEXT_FREE), get_be32(bytes + HDR_IN_USE),
                      get_be32(bytes + HDR_CAPACITY), get_be32(bytes + HDR_LAST_USED)};
}

void encode_record_header(const RecordHeader& header, uint8_t* bytes) {
  put_be32(bytes + HDR_NEXT_FREE, header.next_free);
  put_be32(bytes + HDR_IN_USE, header.in_use);
  put_be32(bytes + HDR_CAPACITY, header.capacity);
  put_be32(bytes + HDR_LAST_USED, header.last_used);
}

int16_t read_header(RecordHeader* header, int16_t handle) {
  uint8_t raw[kRecordHeaderLength];
  const int16_t result = read_at(raw, 0, kRecordHeaderLength, handle);
  if (result != FS_OK) {
    show_message(kContextHeader, result, data_file_name(handle));
    return result;
  }
  *header = decode_record_header(raw);
  return FS_OK;
}

int16_t write_header(RecordHeader* header, int16_t handle) {
  uint8_t raw[kRecordHeaderLength];
  encode_record_header(*header, raw);
  const int16_t result = write_at(raw, 0, kRecordHeaderLength, handle);
  if (result != FS_OK) return report_record_error(result, handle);
  unlock_record(0, handle);
  return FS_OK;
}

int32_t find_free_slot(const RecordHeader* header, int16_t handle) {
  const int32_t capacity = header->capacity;
  if (capacity < 1) return -report_record_error(REC_FULL, handle);
  const int32_t start =
      header->next_free >= 1 && header->next_free <= capacity ? header->next_free : 1;
  for (;;) {
    bool held_elsewhere = false;
    // One cycle: start..capacity, then 1..start - 1. A record past the end of the file
    // ends its stretch, since every record after it is missing too.
    for (int stretch = 0; stretch < 2; ++stretch) {
      const int32_t first = stretch == 0 ? start : 1;
      const int32_t last = stretch == 0 ? capacity : start - 1;
      for (int32_t i = first; i <= last; ++i) {
        // The mark is looked at without the lock check: a free slot held elsewhere is
        // refused by the lock that follows just as the check would refuse it.
        int16_t result = slot_state(i, handle, true);
        if (result == FS_SHORT) break;
        if (result == FS_OK) result = lock_record(i, handle);
        if (result == FS_OK) return i;
        if (result == FS_LOCKED) {
          held_elsewhere = true;
        } else if (result != REC_SLOT_IN_USE) {
          return -result;
        }
        if (i == last) break;
      }
    }
    if (!held_elsewhere) return -report_record_error(REC_FULL, handle);
    retry_pause();
  }
}

int16_t record_op(int16_t part, int32_t* record, int16_t handle, char operation) {
  if (operation != 'A' && (part != 1 || operation == 'D') && *record < 1) {
    return report_record_error(REC_BAD_NUMBER, handle);
  }
  const OpenFile* file = open_file(handle);
  const bool known = operation == 'A' || operation == 'D' || operation == 'G' ||
                     operation == 'g' || operation == 'P' || operation == 'p';
  if (!known) return FS_OK;
  if (file == nullptr) return report_record_error(FS_BAD_HANDLE, handle);
  // A signal that ends the process (a terminal closed, a kill) waits until a change is done,
  // so that no record, header or key is left half-changed; a read may be cut short.
  std::optional<platform::SignalDeferral> deferral;
  if (operation != 'G' && operation != 'g') deferral.emplace();
  switch (operation) {
    case 'A': return add_record(part, record, handle, *file);
    case 'D': return delete_record(part, *record, handle, *file);
    case 'G':
    case 'g': return read_record(part, *record, handle, *file, operation);
    default: return write_record(part, *record, handle, *file, operation);
  }
}

int16_t report_record_error(int16_t result, int16_t handle) {
  if (message_hold == 0) show_message(kContextRecord, result, data_file_name(handle));
  return result;
}

int32_t search_sorted(int32_t low, int32_t high, const void* key, int16_t key_length,
                      void* buffer, int16_t record_length, int16_t key_offset, int16_t handle,
                      int16_t context, int16_t not_found) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  const bool usable = record_length > 0 && key_length >= 0 && key_offset >= 0 &&
                      key_offset + key_length <= record_length;
  if (low < 1) low = 1;
  while (usable && low <= high) {
    auto mid = static_cast<int32_t>((int64_t{low} + high) / 2);
    int16_t result = read_at(bytes, mid, record_length, handle);
    // Free slots are passed upwards; the record just read shows whether it is one.
    while (result == FS_OK && is_free_mark(bytes, record_length)) {
      if (mid >= high) {
        show_message(context, not_found, "");
        return 0;
      }
      ++mid;
      result = read_at(bytes, mid, record_length, handle);
    }
    if (result != FS_OK) {
      show_message(context, result, "");
      return -result;
    }
    const int order = std::memcmp(bytes + key_offset, key, static_cast<size_t>(key_length));
    if (order == 0) return mid;
    if (order > 0) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  show_message(context, not_found, "");
  return 0;
}

int32_t search_sorted_first(int32_t low, int32_t high, const void* key, int16_t key_length,
                            void* buffer, int16_t record_length, int16_t key_offset,
                            int16_t handle, int16_t context, int16_t not_found) {
  const int32_t found = search_sorted(low, high, key, key_length, buffer, record_length,
                                      key_offset, handle, context, not_found);
  if (found < 2) return found;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int32_t first = found;
  bool holds_first = true;
  while (first > 1) {
    const int16_t result = read_at(bytes, first - 1, record_length, handle);
    if (result != FS_OK) return -result;
    holds_first = false;
    if (std::memcmp(bytes + key_offset, key, static_cast<size_t>(key_length)) != 0) break;
    --first;
    holds_first = true;
  }
  if (!holds_first) {
    const int16_t result = read_at(bytes, first, record_length, handle);
    if (result != FS_OK) return -result;
  }
  return first;
}
