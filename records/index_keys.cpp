// Key upkeep of one record: its keys entered into, removed from, renewed in or settled in the
// file's key indexes, one index at a time.
#include "records/index_keys.h"

#include <cstdio>
#include <cstring>
#include "core/show_message.h"
#include "platform/inlining.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/index_node.h"
#include "records/record_file.h"

namespace {

constexpr int16_t kInsertContext = 2;
constexpr int16_t kDeleteContext = 36;

// The index reads K bytes from a key buffer, K taken from its header. A header passes its
// check only when two keys fit a node of at most INT16_MAX bytes, so no K can reach past it.
static_assert((INT16_MAX - kNodeEntries) / 2 - 4 <= kMaxKeyLength,
              "a valid index key must fit the key buffer");

// The bytes the index's key components take, the record number included.
int key_bytes(int16_t index_handle) {
  int total = 4;
  for (const FieldDescriptor* d = find_descriptor(0, 0, index_handle); d && d->field != kDescriptorEndField; ++d)
    total += d->length;
  return total;
}

// Where a key's field bytes come from.
enum class Values { current, saved, given };

// A key built in one of two buffers kept zeroed between keys, so that whatever the index reads
// past the built bytes is zero; clearing all of a buffer for every key cost more than the rest
// of an add.
class Key {
 public:
  Key(int which, int32_t record, Values values, const uint8_t* bytes, int16_t data_handle, int16_t index_handle)
      : buffer_(which == 0 ? first_ : second_) {
    if (key_bytes(index_handle) > kMaxKeyLength) {
      result_ = REC_NO_BUFFER_AD;
      return;
    }
    int16_t length = 0;
    result_ = values == Values::given
                  ? build_key_from(buffer_, bytes, record, data_handle, index_handle, &length)
                  : build_key(buffer_, values == Values::saved ? -record : record, data_handle, index_handle, &length);
    built_ = result_ == 0 ? static_cast<size_t>(length) : kMaxKeyLength;
  }
  ~Key() { std::memset(buffer_, 0, built_); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  int16_t result() const { return result_; }
  const uint8_t* bytes() const { return buffer_; }
  bool operator==(const Key& other) const { return built_ == other.built_ && std::memcmp(buffer_, other.buffer_, built_) == 0; }

 private:
  static uint8_t first_[kMaxKeyLength];
  static uint8_t second_[kMaxKeyLength];
  uint8_t* buffer_;
  size_t built_ = 0;
  int16_t result_ = 0;
};
uint8_t Key::first_[kMaxKeyLength];
uint8_t Key::second_[kMaxKeyLength];

}  // namespace

int16_t key_index(int16_t data_handle, int key, bool insert) {
  if (data_handle < 0 || data_handle >= kOpenFileSlots) return -FS_BAD_HANDLE;
  const OpenFile& file = open_file_table()[data_handle];
  const uint8_t number = file.key_table[2 * key];
  const int16_t index_handle = find_open_file(file.application, file.company, number);
  if (index_handle >= 0) return index_handle;
  char name[32];
  std::snprintf(name, sizeof name, "%s%s%02d.DAT", file.application, file.company, number);
  show_message(insert ? kInsertContext : kDeleteContext, FS_BAD_HANDLE, name);
  return -FS_BAD_HANDLE;
}

int key_count(int16_t data_handle) {
  if (data_handle < 0 || data_handle >= kOpenFileSlots) return 0;
  const OpenFile& file = open_file_table()[data_handle];
  int k = 0;
  while (k < kDictionaryKeyEntries && file.key_table[2 * k] != 0 && file.key_table[2 * k] != 255) ++k;
  return k;
}

bool record_key(int16_t data_handle, int key) {
  const uint8_t kind = open_file_table()[data_handle].key_table[2 * key + 1];
  return kind == 'P' || kind == 'S';
}

bool key_changed(int16_t data_handle, int16_t index_handle) {
  const OpenFile* index = open_file(index_handle);
  for (const FieldDescriptor* c = index->descriptors; c->field != kDescriptorEndField; ++c) {
    const FieldDescriptor* field = find_descriptor(2, static_cast<int16_t>(c->field), data_handle);
    if (field != nullptr && field->flag == 'Y') return true;
  }
  return false;
}

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t enter_key(int32_t record, int16_t data_handle, int16_t index_handle) {
  const Key key(0, record, Values::current, nullptr, data_handle, index_handle);
  return key.result() != 0 ? key.result() : index_insert(key.bytes(), index_handle);
}

QPAY_INLINE_ACROSS int16_t remove_key(int32_t record, bool saved, int16_t data_handle, int16_t index_handle) {
  const Key key(0, record, saved ? Values::saved : Values::current, nullptr, data_handle, index_handle);
  if (key.result() != 0) return key.result();
  const int16_t result = index_delete(key.bytes(), index_handle);
  return result == IDX_NOT_FOUND ? int16_t{0} : result;
}
QPAY_INLINE_ACROSS_END

int16_t renew_key(int32_t record, bool back, int16_t data_handle, int16_t index_handle) {
  const Key saved(0, record, Values::saved, nullptr, data_handle, index_handle);
  const Key current(1, record, Values::current, nullptr, data_handle, index_handle);
  if (saved.result() != 0) return saved.result();
  if (current.result() != 0) return current.result();
  if (saved == current) return 0;
  return back ? index_replace(current.bytes(), saved.bytes(), index_handle)
              : index_replace(saved.bytes(), current.bytes(), index_handle);
}

int16_t settle_key(int32_t record, const uint8_t* bytes, int16_t data_handle, int16_t index_handle) {
  if (bytes == nullptr) return index_settle_record(record, nullptr, index_handle);
  const Key key(0, record, Values::given, bytes, data_handle, index_handle);
  return key.result() != 0 ? key.result() : index_settle_record(record, key.bytes(), index_handle);
}

int16_t update_keys(int32_t record, int16_t data_handle, int16_t key_number, int16_t direction) {
  if (data_handle < 0 || data_handle >= kOpenFileSlots) return FS_BAD_HANDLE;
  const bool insert = direction > 0;
  for (int k = 0; k < key_count(data_handle); ++k) {
    if (key_number >= 0 ? k != key_number : !record_key(data_handle, k)) continue;
    const int16_t index_handle = key_index(data_handle, k, insert);
    if (index_handle < 0) return static_cast<int16_t>(-index_handle);
    const Key key(0, record, direction < 0 ? Values::saved : Values::current, nullptr, data_handle, index_handle);
    int16_t result = key.result();
    if (result == 0) result = insert ? index_insert(key.bytes(), index_handle) : index_delete(key.bytes(), index_handle);
    if (result != 0) return result;
  }
  return 0;
}
