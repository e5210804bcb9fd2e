// The data dictionary, the open-file table and field access by number.
//
// Invariants:
//  (1) A slot of the open-file table is in use exactly while its descriptor pointer is set;
//      its descriptors, record buffer and saved copies live in pool blocks it owns.
//  (2) Every descriptor's field lies inside the record buffer and every saved copy inside
//      the saved-copy area: a dictionary that describes anything else is refused (38)
//      before a byte is placed.
//  (3) A tracked key component (flag N or Y) has a saved copy; its flag is N exactly when
//      the record buffer still holds the value of the saved copy, as field_put keeps it.
//  (4) A failed optional file leaves no pool block behind for the entries not opened.
//  (5) A slot in use has the field index of its descriptors (field_index.h); the index is
//      made when the slot is filled and dropped when it is freed.
#include "records/dictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/numbers.h"
#include "core/process.h"
#include "core/show_message.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "records/byte_order.h"
#include "records/field_index.h"
#include "records/file_service.h"
#include "records/pool.h"
#include "records/record_file.h"
#include "records/system_table.h"

namespace {

constexpr int16_t kPoolSite = 102;
constexpr int16_t kContextOpen = 102;
constexpr int16_t kContextGet = 51;
constexpr int16_t kContextPut = 70;
constexpr int16_t kContextClear = 13;
constexpr int16_t kContextKey = 53;
constexpr int kWorkSlotBytes = 90;
constexpr int kNameLength = 80;
constexpr uint8_t kFreeSlotByte = 255;

enum FailureKind : int16_t { FAIL_OPEN = 0, FAIL_MISSING = 1, FAIL_DICTIONARY = 2, FAIL_READ = 3 };

struct DictionaryState {
  OpenFile slots[kOpenFileSlots] = {};
  FieldIndex fields[kOpenFileSlots];
  OpenListFailure failure;
  char file_name[32] = {};
};
DictionaryState state;

// One list entry being opened: its open-file slot to be, and where its directory comes from.
struct WorkSlot {
  OpenFile file;
  uint8_t path_index;
};
static_assert(sizeof(WorkSlot) <= kWorkSlotBytes);

// Pool blocks are only 2-byte aligned; a table holding pointers takes a block with room to
// start at its first suitably aligned byte.
template <class T>
T* aligned_table(int count, void** block) {
  const uint32_t bytes = uint32_t(count) * sizeof(T) + alignof(T) - 1;
  if (bytes > UINT16_MAX) return nullptr;
  *block = pool_alloc_or_die(static_cast<uint16_t>(bytes), kPoolSite);
  const auto address = reinterpret_cast<uintptr_t>(*block);
  const uintptr_t aligned = (address + alignof(T) - 1) & ~uintptr_t{alignof(T) - 1};
  std::memset(*block, 0, bytes);
  return reinterpret_cast<T*>(aligned);
}

int type_size(uint8_t type) {
  switch (type) {
    case 'I': return 2;
    case 'J':
    case 'L':
    case 'F': return 4;
    case 'D': return 8;
    default: return 0;
  }
}

void copy_text(char* out, const char* text, size_t size) {
  std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// A buffered field of the open file, or null.
FieldDescriptor* buffered_field(int16_t part, int16_t field, int16_t handle) {
  FieldDescriptor* d = find_descriptor(part, field, handle);
  return d != nullptr && d->place != nullptr ? d : nullptr;
}

class ListOpening {
 public:
  ListOpening(const char* application, const char* company, FileListEntry* list)
      : application_(application), company_(company), list_(list) {}

  int16_t run();

 private:
  int16_t prepare(int index);
  int16_t read_field_blocks(WorkSlot& slot, const FileListEntry& entry);
  int16_t fail(FailureKind kind, int index, int16_t result);
  void free_unopened();
  void close_dictionary();

  const char* application_;
  const char* company_;
  FileListEntry* list_;
  int count_ = 0;
  int opened_ = 0;
  void* work_block_ = nullptr;
  WorkSlot* work_ = nullptr;
  int16_t dictionary_ = -1;
  RecordHeader header_ = {};
  int32_t last_record_ = 0;   // the header's last record, or the file's when it holds fewer
  int32_t range_start_ = 1;
  int32_t file_record_number_ = 0;
  uint8_t file_record_[kDictionaryRecordLength] = {};
  uint8_t block_[kDictionaryRecordLength] = {};
};

int16_t ListOpening::run() {
  for (; list_[count_].file != 0; ++count_) {
    if (list_[count_].handle != nullptr) *list_[count_].handle = -1;
  }
  if (count_ == 0) return 0;
  work_ = aligned_table<WorkSlot>(count_, &work_block_);
  if (work_ == nullptr) out_of_memory(kPoolSite, UINT16_MAX);

  char name[kNameLength + 1];
  const char* user = platform::env("AUSER");
  std::snprintf(name, sizeof name, "%s%4s%2sFR.DAT", user != nullptr ? user : "", application_,
                company_);
  int16_t result = fs_open(name, 0, &dictionary_);
  if (result != FS_OK) return fail(FAIL_DICTIONARY, -1, result);
  fs_declare_unlocked(dictionary_);
  result = read_header(&header_, dictionary_);
  if (result != FS_OK) return fail(FAIL_DICTIONARY, -1, result);
  // The records the file holds bound the field counts its file records claim.
  const int64_t size = platform::dos_seek(dictionary_, 0, 2);
  const int64_t held = size < kDictionaryRecordLength ? 0 : size / kDictionaryRecordLength - 1;
  last_record_ = static_cast<int32_t>(std::min<int64_t>(header_.last_used, held));

  for (int i = 0; i < count_; ++i) {
    result = prepare(i);
    if (result < 0) return result;
  }
  close_dictionary();

  std::vector<std::array<char, kPathRecordLength + 1>> directories(count_);
  for (int i = 0; i < count_; ++i) {
    const uint8_t path = work_[i].path_index;
    if (path == 0) continue;
    if (i > 0 && work_[i - 1].path_index == path) {
      directories[i] = directories[i - 1];
      continue;
    }
    result = path_entry(path, directories[i].data());
    directories[i].back() = '\0';
    if (result != 0) return fail(FAIL_READ, i, result);
  }

  for (; opened_ < count_; ++opened_) {
    const FileListEntry& entry = list_[opened_];
    OpenFile& file = work_[opened_].file;
    std::snprintf(name, sizeof name, "%s%4s%2s%02d.DAT", directories[opened_].data(),
                  application_, company_, file.file_number);
    int16_t handle = -1;
    result = fs_open(name, entry.mode, &handle);
    if (result == FS_OK && (handle < 0 || handle >= kOpenFileSlots)) {
      fs_close(handle);
      result = FS_TOO_MANY;
    }
    if (result != FS_OK) return fail(FAIL_OPEN, opened_, result);
    if (entry.handle != nullptr) *entry.handle = handle;
    state.slots[handle] = file;
    state.fields[handle].build(file.descriptors);
  }
  pool_free(work_block_);
  return 0;
}

int16_t ListOpening::prepare(int index) {
  const FileListEntry& entry = list_[index];
  const int32_t number = std::abs(int32_t{entry.file});
  if (file_record_number_ == 0 || file_record_[DICT_FILE] != number) {
    if (number > 255) return fail(FAIL_MISSING, index, DICT_NOT_FOUND);
    const uint8_t key[2] = {static_cast<uint8_t>(number), 0};
    const int32_t found = search_sorted(range_start_, header_.last_used, key, 2, file_record_,
                                        kDictionaryRecordLength, 0, dictionary_, kContextOpen, 0);
    if (found <= 0) {
      const int16_t result = found < 0 ? static_cast<int16_t>(-found) : int16_t{DICT_NOT_FOUND};
      return fail(FAIL_MISSING, index, result);
    }
    range_start_ = found;
    file_record_number_ = found;
  }

  WorkSlot& slot = work_[index];
  OpenFile& file = slot.file;
  const uint16_t length = get_be16(file_record_ + DICT_RECORD_LENGTH);
  const uint16_t fields = get_be16(file_record_ + DICT_FIELD_COUNT);
  const uint16_t saved_size = entry.flag == 1 ? 0 : get_be16(file_record_ + DICT_SAVED_SIZE);
  file.record_length = length;
  file.file_number = static_cast<uint8_t>(number);
  file.flag = entry.flag;
  copy_text(file.application, application_, sizeof file.application);
  copy_text(file.company, company_, sizeof file.company);
  file.kind = file_record_[DICT_KIND];
  std::memcpy(file.key_table, file_record_ + DICT_KEY_TABLE, sizeof file.key_table);
  slot.path_index = file_record_[DICT_PATH_INDEX];
  if (length == 0 || length > INT16_MAX) return fail(FAIL_READ, index, DICT_BAD_RECORD);
  // The field blocks follow the file record, 23 entries to a record: a count beyond what
  // the records after it can hold describes no file, and a record buffer larger than the
  // whole pool could never be had.
  if (fields > int64_t{last_record_ - file_record_number_} * kDictionaryBlockEntries)
    return fail(FAIL_READ, index, DICT_BAD_RECORD);

  file.descriptors = aligned_table<FieldDescriptor>(fields + 1, &file.descriptor_block);
  if (file.descriptors == nullptr) return fail(FAIL_READ, index, DICT_BAD_RECORD);
  if (file.kind == 'M') {
    const uint32_t bytes = uint32_t{length} + saved_size;
    if (bytes >= kPoolSize) return fail(FAIL_READ, index, DICT_BAD_RECORD);
    file.buffer = static_cast<uint8_t*>(pool_alloc_or_die(static_cast<uint16_t>(bytes), kPoolSite));
    std::memset(file.buffer, 0, bytes);
  }
  return read_field_blocks(slot, entry);
}

// Makes the descriptors from the field blocks after the file record, up to and including
// the dictionary's last record.
int16_t ListOpening::read_field_blocks(WorkSlot& slot, const FileListEntry& entry) {
  const int index = static_cast<int>(&slot - work_);
  OpenFile& file = slot.file;
  const bool buffered = file.kind == 'M';
  const uint16_t fields = get_be16(file_record_ + DICT_FIELD_COUNT);
  const uint16_t saved_size = entry.flag == 1 ? 0 : get_be16(file_record_ + DICT_SAVED_SIZE);
  int made = 0;
  uint32_t position = 0;
  uint32_t saved_position = 0;
  for (int32_t record = file_record_number_; record < header_.last_used;) {
    ++record;
    const int16_t result = fs_read(block_, record, kDictionaryRecordLength, dictionary_);
    if (result != FS_OK) return fail(FAIL_READ, index, result);
    if (block_[DICT_FILE] != file.file_number) break;
    const uint8_t part = block_[DICT_PART];
    const uint16_t used = get_be16(block_ + DICT_ENTRIES_USED);
    if ((part != 1 && part != 2) || used > kDictionaryBlockEntries) {
      return fail(FAIL_READ, index, DICT_BAD_RECORD);
    }
    if (buffered && block_[DICT_BLOCK] == 0) {
      position = 0;
      saved_position = 0;
    }
    for (int e = 0; e < used; ++e) {
      const uint8_t* raw = block_ + DICT_ENTRIES + e * DICT_ENTRY_SIZE;
      const uint8_t type = raw[DICT_ENTRY_TYPE];
      const uint8_t length = raw[DICT_ENTRY_LENGTH];
      const uint8_t key_flag = raw[DICT_ENTRY_KEY_FLAG];
      const bool sized = type_size(type) == 0 || type_size(type) == length;
      if (made >= fields || !sized) return fail(FAIL_READ, index, DICT_BAD_RECORD);
      FieldDescriptor& d = file.descriptors[made++];
      d = FieldDescriptor{get_be16(raw + DICT_ENTRY_FIELD), part, type, length, 'X', nullptr,
                          nullptr};
      if (!buffered) continue;
      if (position + length > file.record_length) return fail(FAIL_READ, index, DICT_BAD_RECORD);
      d.place = file.buffer + position;
      position += length;
      if (entry.flag == 1 || (key_flag != 'P' && key_flag != 'S')) continue;
      if (saved_position + length > saved_size) return fail(FAIL_READ, index, DICT_BAD_RECORD);
      d.saved = file.buffer + file.record_length + saved_position;
      saved_position += length;
      d.flag = key_flag == 'P' ? 'P' : 'N';
    }
  }
  file.descriptors[made] =
      FieldDescriptor{kDescriptorEndField, 255, 255, 255, 255, nullptr, nullptr};
  return 0;
}

// Shows the failure; a mandatory file requests the module menu, an optional one gives -1.
// A failure of the dictionary itself (index -1) counts as mandatory unless every entry of
// the list is optional.
int16_t ListOpening::fail(FailureKind kind, int index, int16_t result) {
  if (result == -1) result = DICT_NO_PATH;
  bool optional = true;
  for (int i = 0; i < count_; ++i) {
    if ((index < 0 || i == index) && list_[i].file > 0) optional = false;
  }
  OpenListFailure& failure = state.failure;
  failure.kind = kind;
  failure.result = result;
  failure.file = index < 0 ? 0 : list_[index].file;
  char tail[8];
  if (kind == FAIL_OPEN) {
    std::snprintf(tail, sizeof tail, "%02d", std::abs(int32_t{list_[index].file}) % 100000);
  } else {
    copy_text(tail, "FR", sizeof tail);
  }
  std::snprintf(failure.name, sizeof failure.name, "%4.4s%2.2s%2.2s.DAT", application_,
                company_, tail);
  show_message(kContextOpen, result, failure.name);
  close_dictionary();
  if (!optional) request_program("P00");
  free_unopened();
  pool_free(work_block_);
  return -1;
}

void ListOpening::free_unopened() {
  for (int i = opened_; i < count_; ++i) {
    OpenFile& file = work_[i].file;
    if (file.buffer != nullptr) pool_free(file.buffer);
    if (file.descriptor_block != nullptr) pool_free(file.descriptor_block);
    file.buffer = nullptr;
    file.descriptor_block = nullptr;
  }
}

void ListOpening::close_dictionary() {
  if (dictionary_ >= 0) fs_close(dictionary_);
  dictionary_ = -1;
}

}  // namespace

OpenFile* open_file_table() { return state.slots; }

OpenFile* open_file(int16_t handle) {
  if (handle < 0 || handle >= kOpenFileSlots) return nullptr;
  OpenFile* file = &state.slots[handle];
  return file->descriptors != nullptr ? file : nullptr;
}

void clear_open_file_table() { state = DictionaryState{}; }

const OpenListFailure& last_open_failure() { return state.failure; }

int16_t open_file_list(const char* application, const char* company, FileListEntry* list) {
  ListOpening opening(application, company, list);
  return opening.run();
}

void close_file_list(FileListEntry* list) {
  for (FileListEntry* entry = list; entry->file != 0; ++entry) {
    if (entry->handle == nullptr) continue;
    const int16_t handle = *entry->handle;
    OpenFile* file = open_file(handle);
    if (file == nullptr) continue;
    if (file->buffer != nullptr) pool_free(file->buffer);
    pool_free(file->descriptor_block);
    state.fields[handle].clear();
    *file = OpenFile{};
    file->record_length = 255;
    file->file_number = file->flag = file->kind = kFreeSlotByte;
    std::memset(file->key_table, kFreeSlotByte, sizeof file->key_table);
    fs_close(handle);
    *entry->handle = -1;
  }
}

namespace {

// Whether the first n characters of two texts agree up to the end of the first (strncmp
// gives 0), without a library call: every record operation of a keyed file asks.
bool same_text(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

}  // namespace

int16_t find_open_file(const char* application, const char* company, int16_t file) {
  const bool any_company = same_text(company, "00", 3);
  for (int16_t handle = 0; handle < kOpenFileSlots; ++handle) {
    const OpenFile& slot = state.slots[handle];
    if (slot.descriptors == nullptr || slot.file_number != file) continue;
    if (!same_text(slot.application, application, sizeof slot.application)) continue;
    if (any_company || same_text(slot.company, company, sizeof slot.company)) return handle;
  }
  return -1;
}

FieldDescriptor* find_descriptor(int16_t part, int16_t field, int16_t handle) {
  return open_file(handle) != nullptr ? state.fields[handle].find(part, field) : nullptr;
}

int16_t field_get(int16_t part, int16_t field, void* buffer, int16_t handle) {
  const FieldDescriptor* d = buffered_field(part, field, handle);
  if (d == nullptr) {
    show_message(kContextGet, REC_NO_BUFFER_AD, data_file_name(handle));
    return REC_NO_BUFFER_AD;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  switch (d->type) {
    case 'F': {
      double value = get_be32(d->place);
      for (int i = 0; i < 2; ++i) {
        value *= 0.01;
        round_decimal(&value, 4, 'N');
      }
      std::memcpy(out, &value, sizeof value);
      break;
    }
    case 'I': {
      const auto value = static_cast<int16_t>(get_be16(d->place));
      std::memcpy(out, &value, sizeof value);
      break;
    }
    case 'J':
    case 'L': {
      const int32_t value = get_be32(d->place);
      std::memcpy(out, &value, sizeof value);
      break;
    }
    case 'T':
      std::memcpy(out, d->place, d->length);
      out[d->length] = 0;
      break;
    default:
      std::memcpy(out, d->place, d->length);
      break;
  }
  return 0;
}

namespace {

// 32-bit truncation of a fixed-point value, held at the ends of the range.
int32_t truncate_32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The bytes a value is stored as in a field of the descriptor's type and length.
void stored_form(const FieldDescriptor& d, const void* value, uint8_t* stored) {
  switch (d.type) {
    case 'D': {
      double v;
      std::memcpy(&v, value, sizeof v);
      round_decimal(&v, 4, 'N');
      std::memcpy(stored, &v, sizeof v);
      break;
    }
    case 'F': {
      double v;
      std::memcpy(&v, value, sizeof v);
      round_decimal(&v, 4, 'N');
      for (int i = 0; i < 2; ++i) {
        v *= 100;
        round_decimal(&v, 4, 'N');
      }
      put_be32(stored, truncate_32(v));
      break;
    }
    case 'I': {
      int16_t v;
      std::memcpy(&v, value, sizeof v);
      put_be16(stored, static_cast<uint16_t>(v));
      break;
    }
    case 'J':
    case 'L': {
      int32_t v;
      std::memcpy(&v, value, sizeof v);
      put_be32(stored, v);
      break;
    }
    case 'T': {
      // The text up to its end or the field's length (memchr reads no further than the end).
      const auto* text = static_cast<const char*>(value);
      const auto* end = static_cast<const char*>(std::memchr(text, '\0', d.length));
      const size_t n = end != nullptr ? static_cast<size_t>(end - text) : d.length;
      std::memcpy(stored, text, n);
      std::memset(stored + n, ' ', d.length - n);
      break;
    }
    default:
      std::memcpy(stored, value, d.length);
      break;
  }
}

}  // namespace

int16_t field_put(int16_t part, int16_t field, const void* value, int16_t handle) {
  FieldDescriptor* d = buffered_field(part, field, handle);
  if (d == nullptr) {
    show_message(kContextPut, REC_NO_BUFFER_AD, data_file_name(handle));
    return REC_NO_BUFFER_AD;
  }
  uint8_t stored[UINT8_MAX + 1];
  stored_form(*d, value, stored);
  if (d->saved != nullptr) {
    const bool same = std::memcmp(stored, d->saved, d->length) == 0;
    if (!same && d->flag == 'N') d->flag = 'Y';
    if (same && d->flag == 'Y') d->flag = 'N';
  }
  std::memcpy(d->place, stored, d->length);
  return 0;
}

int16_t clear_record_part(int16_t part, int16_t handle) {
  if (buffered_field(part, 0, handle) == nullptr) {
    show_message(kContextClear, REC_NO_BUFFER_RW, "");
    return REC_NO_BUFFER_RW;
  }
  // Descriptors are of part 1 or 2: any other part found (0, any) clears nothing.
  if (part != 1 && part != 2) return 0;
  const FieldIndex& index = state.fields[handle];
  for (const FieldIndex::Fill& fill : index.clearing(part)) std::memset(fill.place, fill.byte, fill.length);
  for (FieldDescriptor* d : index.cleared_flags(part))
    if (d->flag == 'Y') d->flag = 'N';
  return 0;
}

void mark_fields_unchanged(int16_t part, int16_t handle) {
  if (open_file(handle) == nullptr) return;
  for (FieldDescriptor* d : state.fields[handle].with_saved_copy()) {
    if (d->part != part || (d->flag != 'Y' && d->flag != 'N')) continue;
    std::memcpy(d->saved, d->place, d->length);
    d->flag = 'N';
  }
}

namespace {

// The key of an index from the data file's buffers, or (record_bytes given) from a whole
// record laid out as the data part's buffer.
int16_t compose_key(uint8_t* output, int32_t record, const uint8_t* record_bytes, int16_t data_handle,
                    int16_t index_handle, int16_t* length) {
  const OpenFile* index = open_file(index_handle);
  const FieldDescriptor* component = index != nullptr ? index->descriptors : nullptr;
  const FieldDescriptor* base = buffered_field(2, 0, data_handle);
  if (component == nullptr || component->field == kDescriptorEndField || base == nullptr) {
    show_message(kContextKey, REC_NO_BUFFER_AD, "");
    return REC_NO_BUFFER_AD;
  }
  int total = 0;
  for (; component->field != kDescriptorEndField; ++component) {
    const FieldDescriptor* d = buffered_field(2, static_cast<int16_t>(component->field), data_handle);
    if (d == nullptr || total + d->length + 4 > kMaxKeyLength) {
      show_message(kContextKey, REC_NO_BUFFER_AD, "");
      return REC_NO_BUFFER_AD;
    }
    const bool old_value = record < 0 && d->flag != 'P' && d->saved != nullptr;
    const uint8_t* from = record_bytes ? record_bytes + (d->place - base->place) : old_value ? d->saved : d->place;
    std::memcpy(output + total, from, d->length);
    total += d->length;
  }
  put_be32(output + total, static_cast<int32_t>(record < 0 ? -int64_t{record} : record));
  *length = static_cast<int16_t>(total + 4);
  return 0;
}

}  // namespace

int16_t build_key(uint8_t* output, int32_t record, int16_t data_handle, int16_t index_handle,
                  int16_t* length) {
  return compose_key(output, record, nullptr, data_handle, index_handle, length);
}

int16_t build_key_from(uint8_t* output, const uint8_t* record_bytes, int32_t record, int16_t data_handle,
                       int16_t index_handle, int16_t* length) {
  return compose_key(output, record, record_bytes, data_handle, index_handle, length);
}

const char* data_file_name(int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) {
    state.file_name[0] = '\0';
  } else {
    std::snprintf(state.file_name, sizeof state.file_name, "%s%s%02d.DAT", file->application,
                  file->company, file->file_number);
  }
  return state.file_name;
}
