// Region locks and the process's lock table.
//
// Invariants:
//  (1) Every region this process holds has exactly one entry in the lock table, under every
//      operating-system type; a lock request for the region of an entry (same handle,
//      offset and length, which make the same 72-byte lock record while the handle stays
//      open) is granted without asking the system again, and one unlock releases it.
//  (2) An entry exists only while the system holds the lock (type 8: the entry is the
//      lock): a refused lock leaves no entry, and closing a handle forgets its entries,
//      since the system drops a handle's locks with it.
//  (3) Under the types of the original lock table (6, 7, 8, 9, 23) each entry's 72-byte lock
//      record lives in the memory pool, as the table's own did; the table never outlives the
//      pool's blocks (pool_reset releases every lock first). The other types had no table:
//      their entries take no pool memory.
//  (4) Entries are found by their key (handle, offset, length) in the slots below `end`;
//      no lock or unlock builds a record to compare.
//
// On this host the platform's byte-range lock stands for every system lock call: DOS
// function 5Ch (types 5, 9, 19, 23), the network shell's physical-record lock (type 6) and
// the multi-user system's interrupt 67h (type 7). Type 8 keeps the table alone.
#include "records/region_lock.h"

#include <cerrno>
#include <cstring>

#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/inlining.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/pool.h"

namespace {

// Lock record layout (72 bytes).
constexpr int kLockRecordLength = 72;
constexpr int kHandleAt = 0;
constexpr int kOffsetAt = 2;
constexpr int kLengthAt = 6;
constexpr int kNameAt = 8;   // the name fills the rest of the record

struct LockKey {
  int16_t handle;
  int16_t length;
  int32_t offset;
  bool operator==(const LockKey&) const = default;
};

struct LockTable {
  bool in_use[kLockTableSize] = {};
  LockKey keys[kLockTableSize] = {};
  uint8_t* records[kLockTableSize] = {};   // the pool's lock record, table types only
  int used = 0;   // entries in use
  int end = 0;    // one past the highest slot in use
};
LockTable table;

struct RetryState {
  int attempts = 0;
  uint32_t seed = 0;
};
RetryState retry;

// Appends value in decimal, at least `width` digits with leading zeros.
char* put_decimal(char* out, int64_t value, int width) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 20);
  while (count < width) digits[count++] = '0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The record of a lock; the name is "%s%s%02d%010ld" of the open file's application,
// company and file number and the record number.
void build_lock_record(uint8_t* record, const LockKey& key) {
  std::memset(record, 0, kLockRecordLength);
  std::memcpy(record + kHandleAt, &key.handle, sizeof key.handle);
  std::memcpy(record + kOffsetAt, &key.offset, sizeof key.offset);
  std::memcpy(record + kLengthAt, &key.length, sizeof key.length);
  char* name = reinterpret_cast<char*>(record + kNameAt);
  int file_number = 0;
  if (key.handle >= 0 && key.handle < kOpenFileSlots) {
    const OpenFile& file = open_file_table()[key.handle];
    const size_t application = strnlen(file.application, 4);
    std::memcpy(name, file.application, application);
    name += application;
    const size_t company = strnlen(file.company, 2);
    std::memcpy(name, file.company, company);
    name += company;
    file_number = file.file_number;
  }
  name = put_decimal(name, file_number, 2);
  put_decimal(name, key.offset / key.length, 10);
}

int find_entry(const LockKey& key) {
  for (int i = 0; i < table.end; ++i)
    if (table.in_use[i] && table.keys[i] == key) return i;
  return -1;
}

void remove_entry(int slot) {
  if (table.records[slot] != nullptr) pool_free(table.records[slot]);
  table.records[slot] = nullptr;
  table.in_use[slot] = false;
  --table.used;
  while (table.end > 0 && !table.in_use[table.end - 1]) --table.end;
}

// Types whose locks the system keeps in the table of the original design; their failures
// are reported as EACCES whatever the system said.
bool table_type() {
  return os_type == 6 || os_type == 7 || os_type == 8 || os_type == 9 || os_type == 23;
}

void succeed() { platform::clear_last_error(); }

}  // namespace

QPAY_INLINE_ACROSS_BEGIN

QPAY_INLINE_ACROSS int16_t region_lock(int16_t handle, int32_t offset, int16_t length, bool once) {
  if (length <= 0) {
    succeed();
    return 0;
  }
  const LockKey key{handle, length, offset};
  if (find_entry(key) >= 0) {
    succeed();
    return 0;
  }
  int slot = 0;
  while (slot < table.end && table.in_use[slot]) ++slot;
  if (slot == kLockTableSize) {
    platform::set_last_error(EDEADLOCK, 0);
    return -1;
  }
  uint8_t* record = nullptr;
  if (table_type()) {
    record = static_cast<uint8_t*>(pool_alloc(kLockRecordLength));
    if (record == nullptr) {
      platform::set_last_error(EDEADLOCK, 0);
      return -1;
    }
    build_lock_record(record, key);
  }
  table.in_use[slot] = true;
  table.keys[slot] = key;
  table.records[slot] = record;
  ++table.used;
  if (slot == table.end) ++table.end;
  if (os_type != 8 && (once ? platform::dos_try_lock(handle, offset, length) : platform::dos_lock(handle, offset, length)) != 0) {
    const int dos_error = platform::last_dos_error();
    // The network shell reports 253 for a lock it grants.
    if (!(os_type == 6 && dos_error == 253)) {
      if (table_type()) platform::set_last_error(EACCES, dos_error);
      remove_entry(slot);
      return -1;
    }
  }
  succeed();
  return 0;
}

QPAY_INLINE_ACROSS int16_t region_unlock(int16_t handle, int32_t offset, int16_t length) {
  if (length <= 0) {
    succeed();
    return 0;
  }
  const int slot = find_entry(LockKey{handle, length, offset});
  if (slot >= 0) remove_entry(slot);
  const bool failed = os_type != 8 && platform::dos_unlock(handle, offset, length) != 0 && !table_type();
  // A failure report kept back while a header was held is shown once the last one is free.
  if (offset == 0 && !holds_header_lock()) show_unknown_error();
  if (failed) return -1;
  succeed();
  return 0;
}

QPAY_INLINE_ACROSS_END

void release_all_locks() {
  for (int i = table.end - 1; i >= 0; --i) {
    if (!table.in_use[i]) continue;
    const LockKey key = table.keys[i];
    region_unlock(key.handle, key.offset, key.length);
  }
}

void forget_handle_locks(int16_t handle) {
  for (int i = table.end - 1; i >= 0; --i)
    if (table.in_use[i] && table.keys[i].handle == handle) remove_entry(i);
}

void clear_lock_table() { table = LockTable{}; }

bool holds_header_lock() {
  for (int i = 0; i < table.end; ++i)
    if (table.in_use[i] && table.keys[i].offset == 0) return true;
  return false;
}

int lock_table_count() { return table.used; }

void retry_pause() {
  constexpr int kShortest = 200;    // microseconds
  constexpr int kLongest = 2000;
  constexpr int kDoublings = 4;
  // Stations started in the same second, or forked from one process, draw different pauses.
  if (retry.seed == 0)
    retry.seed = (static_cast<uint32_t>(platform::now().second) * 2654435761u ^
                  static_cast<uint32_t>(platform::process_id()) * 40503u) | 1;
  retry.seed ^= retry.seed << 13;
  retry.seed ^= retry.seed >> 17;
  retry.seed ^= retry.seed << 5;
  int ceiling = kShortest << retry.attempts;
  if (ceiling > kLongest) ceiling = kLongest;
  if (retry.attempts < kDoublings) ++retry.attempts;
  platform::sleep_micros(kShortest + static_cast<int>(retry.seed % static_cast<uint32_t>(ceiling - kShortest + 1)));
}

void retry_pause_reset() { retry.attempts = 0; }
