// Record operations on the files of the open-file table: free slots, header upkeep under
// the header lock, reads that wait or not, writes that renew changed keys, the settling of an
// operation a stopped station left marked, and the binary search of files kept in key order.
//
// Keeps the invariants listed in record_file.h.
#include "records/record_file.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/show_message.h"
#include "platform/inlining.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "records/adds_under_way.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "records/index_keys.h"
#include "records/region_lock.h"

namespace {

constexpr int kFreeMarkLength = 6;
constexpr uint8_t kFreeByte = 0xFF;
constexpr int16_t kContextRecord = 58;
constexpr int16_t kContextHeader = 72;
constexpr int16_t kMaxRecordLength = INT16_MAX;
// Slots a mark can name: 2 n + 1 must stay a positive 32-bit number. No addressable slot of
// a record of two bytes or more lies beyond.
constexpr int32_t kMarkedSlotLimit = int32_t{1} << 30;
// How a station waits for a header another holds (each holds it for one record operation,
// tens of microseconds, so several waiting stations wait a few hundred). At first it naps a
// few microseconds between attempts: a wait that kept the processor, even one that only
// yields it, takes it from the holder on a busy machine or on the other half of its core,
// and every attempt contends with the holder's own lock calls for the kernel's lock list of
// the file, so that the holder, and with it every station, goes slower the more stations
// wait. A station still waiting after 300 us tries again as fast as it can, yielding the
// processor between attempts, so that it is not passed over again and again by stations that
// try more often. A holder still there after 10 ms is in a long update (a settling walks
// whole indexes) or stopped: the waiter then sleeps, 100 us doubling to 1 ms.
constexpr auto kHeaderNapping = std::chrono::microseconds(300);
constexpr int kHeaderNap = 2;
constexpr auto kHeaderSpinning = std::chrono::milliseconds(10);
constexpr int kHeaderFirstSleep = 100;
constexpr int kHeaderLongestSleep = 1000;
// A station that holds the record of an add cut short is waited for this many pauses before
// the settling gives up (6).
constexpr int kSettleLockAttempts = 20;
// Every add gives the header back before its keys (the trials of that way).
bool early_adds_for_tests = false;
// A station that waited for a header this long ago still finds the file busy: its adds give
// the header back before their keys. (A station that just let the header go takes it again
// first, often before any waiting station, so a wait is not seen at every add of a busy file.)
constexpr auto kBusyAfterWait = std::chrono::milliseconds(100);
std::chrono::steady_clock::time_point last_wait{};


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

// The slot's free mark, read with the lock check or (peeking) without.
QPAY_INLINE int16_t slot_state(int32_t record, int16_t handle, bool peek) {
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

QPAY_INLINE int16_t put_header(const RecordHeader& header, int16_t handle) {
  uint8_t raw[kRecordHeaderLength];
  encode_record_header(header, raw);
  return write_at(raw, 0, kRecordHeaderLength, handle);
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

// The operation a mark names: its slot, and whether the slot held a record before.
struct Marked {
  int32_t slot;
  bool was_live;
};
int32_t mark_of(int32_t slot, bool was_live) { return -(2 * slot + (was_live ? 1 : 0)); }
Marked marked(int32_t next_free) {
  const int64_t m = -int64_t{next_free};
  return Marked{static_cast<int32_t>(m / 2), m % 2 == 1};
}

// Brings the operation the header's mark names to an end, as the slot shows it, and writes
// the header unmarked (*header then holds it). A slot that held a record before (a delete, a
// write of changed keys) keeps what its bytes say: live, its keys become exactly those of its
// bytes; free, none of its keys stays and it is counted out. A slot that was free (an add) is
// freed again and its keys removed; the counts are those before the add, last_used lowered
// past the slot. The slot is locked for that, unless it is `own`, the record the caller holds;
// a record another station holds (it found the record by a key) gives 6 until it lets go.
// Gives 0 or a failure, the mark left as it was.
int16_t settle(RecordHeader* header, int16_t handle, const OpenFile& file, int32_t own) {
  const Marked m = marked(header->next_free);
  const auto length = static_cast<int16_t>(file.record_length);
  RecordHeader after = *header;
  after.next_free = 1;
  if (m.slot < 1 || m.slot > header->capacity || !addressable(m.slot, length)) {
    // No operation names such a slot: there is nothing to settle.
    const int16_t result = put_header(after, handle);
    if (result == FS_OK) *header = after;
    return result == FS_OK ? result : report_record_error(result, handle);
  }
  static uint8_t bytes[kMaxRecordLength];
  int16_t result = fs_peek(bytes, m.slot, length, handle);
  if (result != FS_OK && result != FS_SHORT) return report_record_error(result, handle);
  const bool live = result == FS_OK && !is_free_mark(bytes, length);
  const bool keep = live && m.was_live;
  const bool locked_here = live && !keep && m.slot != own;
  result = FS_OK;
  if (locked_here) {
    for (int attempt = 0; attempt < kSettleLockAttempts; ++attempt) {
      result = lock_record(m.slot, handle);
      if (result != FS_LOCKED) break;
      retry_pause();
    }
    if (result != FS_OK) return report_record_error(result, handle);
  }
  for (int k = 0; k < key_count(handle) && result == FS_OK; ++k) {
    if (!record_key(handle, k)) continue;
    const int16_t index = key_index(handle, k, keep);
    result = index < 0 ? static_cast<int16_t>(-index) : settle_key(m.slot, keep ? bytes : nullptr, handle, index);
  }
  if (result == FS_OK && live && !keep) result = write_at(free_record(), m.slot, length, handle);
  if (locked_here) unlock_record(m.slot, handle);
  if (result != FS_OK) return result > FS_TOO_MANY ? result : report_record_error(result, handle);
  if (m.was_live && !live && after.in_use > 0) after.in_use -= 1;
  if (!keep && m.slot == after.last_used) after.last_used = lowered_last_used(m.slot, handle);
  after.next_free = m.slot;
  result = put_header(after, handle);
  if (result != FS_OK) return report_record_error(result, handle);
  *header = after;
  return FS_OK;
}

// The data header held for one operation: locked, read and settled (the operation its mark
// names, then the adds other processes left undone); then marked for the operation, and at
// its end written with the new counts (clearing the mark) or given back as it was read. The
// lock goes when the header does.
class HeldHeader {
 public:
  // own: the record the caller holds locked for the operation (0 for none). every: every
  // add left undone is settled, however young (the administration tool and the trials).
  HeldHeader(int16_t handle, const OpenFile& file, int32_t own, bool every = false)
      : handle_(handle), file_(file), own_(own), every_(every) {}
  ~HeldHeader() { release(); }
  HeldHeader(const HeldHeader&) = delete;
  HeldHeader& operator=(const HeldHeader&) = delete;

  // Gives 0 or the failure (reported); the lock is released on a failure.
  QPAY_INLINE int16_t take() {
    int16_t result = lock_header(handle_, &waited_);
    if (waited_) last_wait = std::chrono::steady_clock::now();
    if (result != FS_OK) return report_record_error(result, handle_);
    held_ = true;
    result = read_header(&header_, handle_);
    settled_ = result == FS_OK && header_.next_free < 0;
    if (settled_) result = settle(&header_, handle_, file_, own_);
    if (result == FS_OK && ((result = adds_take_entry(handle_)) != FS_OK || (result = adds_read(handle_)) != FS_OK))
      report_record_error(result, handle_);
    if (result == FS_OK) result = settle_left_adds();
    if (result != FS_OK) release();
    return result;
  }
  // Whether taking the header settled an operation left marked or an add left undone.
  bool settled() const { return settled_; }
  // Whether another station held the header when it was asked for, or this station waited for
  // one a moment ago: the file is busy.
  bool busy() const {
    if (waited_) return true;
    return last_wait.time_since_epoch().count() != 0 && std::chrono::steady_clock::now() - last_wait < kBusyAfterWait;
  }
  // The header as read (and settled).
  RecordHeader& counts() { return header_; }
  // Marks the header for an operation on the slot. Gives 0 or the write's result.
  QPAY_INLINE int16_t mark(int32_t slot, bool was_live) {
    if (slot >= kMarkedSlotLimit) return REC_FULL;
    RecordHeader marked = header_;
    marked.next_free = mark_of(slot, was_live);
    return put_header(marked, handle_);
  }
  // Writes the counts after the operation, which clears the mark, and lets the header go.
  // Gives 0 or the write's result (the header then stays held, marked).
  QPAY_INLINE int16_t finish(const RecordHeader& after) {
    const int16_t result = put_header(after, handle_);
    if (result == FS_OK) release();
    return result;
  }
  // Lets the header go after a failure: as it was read when the operation undid all it
  // changed (`undone`), else marked.
  void abandon(bool undone) {
    if (undone) put_header(header_, handle_);
    release();
  }
  // Undoes the add of the record in `slot`, counted by the header (its keys, some or all,
  // perhaps entered): marks the header for the add with the counts before it, clears the
  // add's entry (with `clear`), and settles the mark, which frees the slot and removes its
  // keys. Gives 0 or the failure (reported), the header then marked or as it was.
  template <typename Clear>
  int16_t undo_add(int32_t slot, int32_t own, Clear clear) {
    RecordHeader before = header_;
    if (before.in_use > 0) before.in_use -= 1;
    before.next_free = mark_of(slot, false);
    const int16_t result = put_header(before, handle_);
    if (result != FS_OK) return report_record_error(result, handle_);
    header_ = before;
    clear();
    return settle(&header_, handle_, file_, own);
  }
  // Lets the header go unwritten.
  QPAY_INLINE void release() {
    if (held_) unlock_record(0, handle_);
    held_ = false;
  }

 private:
  // Undoes the adds other processes left undone, as their entries say. One another station
  // holds the record of is left for later unless the operation is on that record (`own_`)
  // or every add is to be settled. Gives 0 or the failure of a settling.
  int16_t settle_left_adds() {
    LeftAdd left;
    for (int after = -1; adds_left(handle_, after, own_, every_, &left); after = left.entry) {
      int32_t own = own_;
      // A slot found free was freed by the settling of the add's mark, or never written.
      const bool live = slot_state(left.slot, handle_, true) == REC_SLOT_IN_USE;
      if (left.slot != own_ && live) {
        // Settling them all waits a moment for a station holding the record, as a mark's does.
        int16_t result = lock_record(left.slot, handle_);
        for (int attempt = 1; every_ && result == FS_LOCKED && attempt < kSettleLockAttempts; ++attempt) {
          retry_pause();
          result = lock_record(left.slot, handle_);
        }
        if (result != FS_OK) {
          adds_kept(handle_, left);
          if (!every_) continue;
          return report_record_error(result, handle_);
        }
        own = left.slot;
      }
      // The entry is cleared between the add's mark and its settling; a failure before that
      // leaves it to the next holder, unlocked.
      bool cleared = false;
      auto clear = [&] {
        cleared = true;
        return adds_settled(handle_, left);
      };
      const int16_t result = live ? undo_add(left.slot, own, clear) : clear();
      if (!cleared) adds_kept(handle_, left);
      if (own != own_) unlock_record(left.slot, handle_);
      if (result != FS_OK) return result;
      settled_ = true;
    }
    return FS_OK;
  }

  int16_t handle_;
  const OpenFile& file_;
  int32_t own_;
  bool every_;
  bool held_ = false;
  bool settled_ = false;
  bool waited_ = false;
  RecordHeader header_{};
};

// Removes again the keys entered for the slot in the first `entered` of the file's keys.
bool remove_entered(int32_t slot, int16_t handle, int entered) {
  bool undone = true;
  for (int k = 0; k < entered; ++k) {
    if (!record_key(handle, k)) continue;
    const int16_t index = key_index(handle, k, false);
    undone = index >= 0 && remove_key(slot, false, handle, index) == FS_OK && undone;
  }
  return undone;
}

// Whether the slot holds `bytes` (a failed write may have written nothing, or part).
bool slot_holds(int32_t slot, const uint8_t* bytes, int16_t length, int16_t handle) {
  static uint8_t seen[kMaxRecordLength];
  return fs_peek(seen, slot, length, handle) == FS_OK && std::memcmp(seen, bytes, static_cast<size_t>(length)) == 0;
}

// Frees the slot again after a failed add (a record written in part included: a file-size
// limit cuts the free mark at the same byte, so the slot is all 255 again). A slot the
// failed write left free needs nothing written.
bool free_again(int32_t slot, int16_t handle, int16_t length) {
  return slot_holds(slot, free_record(), length, handle) || write_at(free_record(), slot, length, handle) == FS_OK;
}

// Undoes an add counted by the header whose keys could not all be entered, or whose entry
// could not be cleared: the keys entered removed, then, under the header taken anew, the
// add's mark written and settled. Gives whether it was all done (else the entry is let go of,
// naming the add for the next holder of the header to undo).
bool undo_counted_add(int32_t slot, int16_t handle, const OpenFile& file, int entered) {
  bool undone = remove_entered(slot, handle, entered);
  if (undone) {
    bool cleared = false;
    HeldHeader header(handle, file, slot);
    undone = header.take() == FS_OK &&
             header.undo_add(slot, slot, [&] { cleared = adds_note(handle, 0) == FS_OK; }) == FS_OK && cleared;
  }
  if (!undone) adds_let_go(handle);
  return undone;
}

// Writes the part's buffer into the free slot the caller holds locked, enters its keys and
// counts it, under the header's mark: the add of 'A' and of add_record_at. On a busy file (the
// station waited for the header), the add gives it back before the keys go in: the slot is
// named in this process's entry beside the file before the header counts the record, and the
// entry is cleared once the keys are in, so that the next holder of the header undoes the add
// of a station stopped there.
QPAY_INLINE int16_t place_record(int16_t part, const FieldDescriptor* buffer, int32_t slot, HeldHeader& header,
                     int16_t handle, const OpenFile& file) {
  const auto length = static_cast<int16_t>(file.record_length);
  int16_t result = header.mark(slot, false);
  if (result != FS_OK) {
    header.abandon(false);
    return report_record_error(result, handle);
  }
  RecordHeader after = header.counts();
  if (slot > after.last_used) after.last_used = slot;
  after.in_use += 1;
  after.next_free = slot < INT32_MAX ? slot + 1 : 1;
  const bool early = early_adds_for_tests || header.busy();
  result = write_at(buffer->place, slot, length, handle);
  if (early && result == FS_OK && (result = adds_note(handle, slot)) == FS_OK) result = header.finish(after);
  if (result != FS_OK) {
    // Nothing is counted: the add is undone once the slot is free again (an entry naming a
    // free slot is only cleared).
    const bool undone = free_again(slot, handle, length);
    if (early && (!undone || adds_note(handle, 0) != FS_OK)) adds_let_go(handle);
    header.abandon(undone);
    return report_record_error(result, handle);
  }
  int entered = 0;
  for (; entered < key_count(handle) && result == FS_OK; ++entered) {
    if (!record_key(handle, entered)) continue;
    const int16_t index = key_index(handle, entered, true);
    result = index < 0 ? static_cast<int16_t>(-index) : enter_key(slot, handle, index);
  }
  if (early) {
    if (result != FS_OK) {
      undo_counted_add(slot, handle, file, entered - 1);
      return result;
    }
    // The add is done once its entry no longer names it; an entry that cannot be cleared would
    // have it undone later, so it is undone now.
    if ((result = adds_note(handle, 0)) != FS_OK) {
      undo_counted_add(slot, handle, file, entered);
      return report_record_error(result, handle);
    }
  } else {
    const bool keys_failed = result != FS_OK;
    if (!keys_failed) result = header.finish(after);
    if (result != FS_OK) {
      // The header's write is the add's last step: until it is done the add may be undone.
      const bool undone = remove_entered(slot, handle, keys_failed ? entered - 1 : entered) &&
                          free_again(slot, handle, length);
      header.abandon(undone);
      return keys_failed ? result : report_record_error(result, handle);
    }
  }
  mark_fields_unchanged(part, handle);
  return FS_OK;
}

int16_t add_record(int16_t part, int32_t* record, int16_t handle, const OpenFile& file) {
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_AD, handle);
  HeldHeader header(handle, file, 0);
  int16_t result = header.take();
  if (result != FS_OK) return result;
  if (header.counts().in_use >= header.counts().capacity) return report_record_error(REC_FULL, handle);
  const int32_t slot = find_free_slot(&header.counts(), handle);
  if (slot < 0) {
    result = static_cast<int16_t>(-slot);
    return result == REC_FULL ? result : report_record_error(result, handle);
  }
  *record = slot;
  result = place_record(part, buffer, slot, header, handle, file);
  unlock_record(slot, handle);
  return result;
}

// Enters again the keys removed for the record in the first `removed` of the file's keys.
bool enter_removed(int32_t record, int16_t handle, int removed) {
  bool undone = true;
  for (int k = 0; k < removed; ++k) {
    if (!record_key(handle, k)) continue;
    const int16_t index = key_index(handle, k, true);
    undone = index >= 0 && enter_key(record, handle, index) == FS_OK && undone;
  }
  return undone;
}

int16_t delete_record(int16_t part, int32_t record, int16_t handle, const OpenFile& file) {
  const auto length = static_cast<int16_t>(file.record_length);
  if (record_is_live(record, handle) == FS_OK) return FS_OK;
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_AD, handle);
  HeldHeader header(handle, file, record);
  int16_t result = header.take();
  if (result != FS_OK) return result;
  result = read_at(buffer->place, record, length, handle);
  if (result != FS_OK) {
    unlock_record(record, handle);
    header.abandon(true);
    return report_record_error(result, handle);
  }
  if (is_free_mark(buffer->place, length)) {
    unlock_record(record, handle);
    return FS_OK;
  }
  result = header.mark(record, true);
  if (result != FS_OK) {
    header.abandon(false);
    return report_record_error(result, handle);
  }
  // The keys go first, built from the values just read, while the record still holds them.
  int removed = 0;
  for (; removed < key_count(handle) && result == FS_OK; ++removed) {
    if (!record_key(handle, removed)) continue;
    const int16_t index = key_index(handle, removed, false);
    result = index < 0 ? static_cast<int16_t>(-index) : remove_key(record, false, handle, index);
  }
  if (result != FS_OK) {
    header.abandon(enter_removed(record, handle, removed - 1));
    return result;
  }
  result = write_at(free_record(), record, length, handle);
  if (result != FS_OK) {
    // A write cut short may have freed the slot all the same, or spoilt the record's start.
    if (slot_state(record, handle, true) != FS_OK) {
      const bool restored = slot_holds(record, buffer->place, length, handle) ||
                            write_at(buffer->place, record, length, handle) == FS_OK;
      const bool undone = restored && enter_removed(record, handle, removed);
      header.abandon(undone);
      return report_record_error(result, handle);
    }
  }
  unlock_record(record, handle);
  RecordHeader after = header.counts();
  if (record == after.last_used) after.last_used = lowered_last_used(record, handle);
  if (record < after.next_free) after.next_free = record;
  if (after.in_use > 0) after.in_use -= 1;
  // The slot is free: the delete is done. A header left marked is settled by its next holder.
  if (header.finish(after) != FS_OK) header.abandon(false);
  return FS_OK;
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

// Whether every component of the index's key has a buffer in the data file.
bool components_buffered(int16_t index, int16_t handle) {
  for (const FieldDescriptor* c = open_file(index)->descriptors; c->field != kDescriptorEndField; ++c) {
    const FieldDescriptor* field = find_descriptor(2, static_cast<int16_t>(c->field), handle);
    if (field == nullptr || field->place == nullptr) return false;
  }
  return true;
}

// Puts the keys of the first `renewed` indexes back as they were before a write.
bool renew_back(int32_t record, int16_t handle, const int16_t* indexes, int renewed, char operation) {
  bool undone = true;
  for (int i = 0; i < renewed; ++i) {
    const int16_t result = operation == 'p' ? remove_key(record, false, handle, indexes[i])
                                            : renew_key(record, true, handle, indexes[i]);
    undone = result == FS_OK && undone;
  }
  return undone;
}

int16_t write_record(int16_t part, int32_t record, int16_t handle, const OpenFile& file,
                     char operation) {
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_RW, handle);
  const auto length = static_cast<int16_t>(file.record_length);
  // The open indexes whose key this write changes ('p': every open index).
  int16_t indexes[kDictionaryKeyEntries];
  int count = 0;
  for (int k = 0; part == 2 && k < key_count(handle); ++k) {
    const int16_t index = find_open_file(file.application, file.company, file.key_table[2 * k]);
    if (open_file(index) == nullptr) continue;
    if (!components_buffered(index, handle)) return report_record_error(REC_NO_BUFFER_AD, handle);
    if (operation == 'p' || key_changed(handle, index)) indexes[count++] = index;
  }
  int16_t result = FS_OK;
  if (count == 0) {
    result = write_at(buffer->place, record, length, handle);
    if (result != FS_OK) return report_record_error(result, handle);
    if (part == 2) mark_fields_unchanged(2, handle);
    return FS_OK;
  }
  // A write that changes keys is marked in the header: the keys first, then the record.
  HeldHeader header(handle, file, record);
  if ((result = header.take()) != FS_OK) return result;
  // The settling undoes an add cut short, also one of this record found by its keys.
  if (header.settled() && slot_state(record, handle, true) == FS_OK) return report_record_error(REC_NOT_ON_FILE, handle);
  if ((result = header.mark(record, true)) != FS_OK) {
    header.abandon(false);
    return report_record_error(result, handle);
  }
  int renewed = 0;
  for (; renewed < count && result == FS_OK; ++renewed)
    result = operation == 'p' ? enter_key(record, handle, indexes[renewed]) : renew_key(record, false, handle, indexes[renewed]);
  if (result != FS_OK) {
    header.abandon(renew_back(record, handle, indexes, renewed - 1, operation));
    return result;
  }
  result = write_at(buffer->place, record, length, handle);
  if (result != FS_OK) {
    header.abandon(renew_back(record, handle, indexes, count, operation));
    return report_record_error(result, handle);
  }
  // The record holds the new values: the write is done. A header left marked is settled by
  // its next holder.
  if (header.finish(header.counts()) != FS_OK) header.abandon(false);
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

int16_t record_is_live(int32_t record, int16_t handle) { return slot_state(record, handle, false); }

bool slot_is_free(int32_t record, int16_t handle) { return slot_state(record, handle, true) == FS_OK; }

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t lock_record(int32_t record, int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return fs_lock(record, static_cast<int16_t>(file->record_length), handle);
}

QPAY_INLINE_ACROSS int16_t unlock_record(int32_t record, int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return fs_unlock(record, static_cast<int16_t>(file->record_length), handle);
}
QPAY_INLINE_ACROSS_END

namespace {

// The waiting of lock_briefly_held once its first attempt met another station's lock.
[[gnu::cold, gnu::noinline]] int16_t wait_briefly_held(int32_t record, int16_t length, int16_t handle) {
  int16_t result = FS_LOCKED;
  const auto first = std::chrono::steady_clock::now();
  for (int sleeps = 0; result == FS_LOCKED;) {
    const auto waited = std::chrono::steady_clock::now() - first;
    if (waited < kHeaderNapping) {
      platform::sleep_micros(kHeaderNap);
    } else if (waited < kHeaderSpinning) {
      platform::yield_processor();
    } else {
      const int pause = kHeaderFirstSleep << (sleeps < 5 ? sleeps++ : 5);
      platform::sleep_micros(pause < kHeaderLongestSleep ? pause : kHeaderLongestSleep);
    }
    result = fs_try_lock(record, length, handle);
  }
  return result;
}

}  // namespace

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t lock_briefly_held(int32_t record, int16_t length, int16_t handle, bool* waited) {
  // Every attempt is one system call: a read guard met is waited out like a holder.
  const int16_t result = fs_try_lock(record, length, handle);
  if (waited != nullptr) *waited = result == FS_LOCKED;
  return result != FS_LOCKED ? result : wait_briefly_held(record, length, handle);
}

QPAY_INLINE_ACROSS int16_t lock_header(int16_t handle, bool* waited) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return FS_BAD_HANDLE;
  return lock_briefly_held(0, static_cast<int16_t>(file->record_length), handle, waited);
}
QPAY_INLINE_ACROSS_END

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

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t read_header(RecordHeader* header, int16_t handle) {
  uint8_t raw[kRecordHeaderLength];
  const int16_t result = read_at(raw, 0, kRecordHeaderLength, handle);
  if (result != FS_OK) {
    show_message(kContextHeader, result, data_file_name(handle));
    return result;
  }
  *header = decode_record_header(raw);
  return FS_OK;
}
QPAY_INLINE_ACROSS_END

int16_t write_header(RecordHeader* header, int16_t handle) {
  const int16_t result = put_header(*header, handle);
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
        // A free slot an add under way names stays its until the add is done or undone.
        if (result == FS_OK && adds_name(handle, i)) result = REC_SLOT_IN_USE;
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

int16_t add_record_at(int16_t part, int32_t record, int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return report_record_error(FS_BAD_HANDLE, handle);
  if (record < 1) return report_record_error(REC_BAD_NUMBER, handle);
  const FieldDescriptor* buffer = part_buffer(part, handle);
  if (buffer == nullptr) return report_record_error(REC_NO_BUFFER_AD, handle);
  const platform::SignalDeferral deferral;
  HeldHeader header(handle, *file, record);
  const int16_t result = header.take();
  return result != FS_OK ? result : place_record(part, buffer, record, header, handle, *file);
}

void give_headers_back_early_for_tests(bool early) { early_adds_for_tests = early; }

int16_t settle_header(int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return report_record_error(FS_BAD_HANDLE, handle);
  const platform::SignalDeferral deferral;
  HeldHeader header(handle, *file, 0, true);
  return header.take();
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
