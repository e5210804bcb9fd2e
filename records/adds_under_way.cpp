// Adds under way: the entries of a data file's side page (layout in adds_under_way.h), read
// and written through the platform's side page calls. An entry is written by its owner only,
// in one transfer; another process acts on it only once it holds the entry's lock, which its
// owner gave up or lost with its life, and reads it again then.
#include "records/adds_under_way.h"

#include <chrono>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/system.h"
#include "records/file_service.h"

namespace {

constexpr uint32_t kPageLength = 4096;
constexpr uint32_t kEntriesStart = 32;
constexpr uint32_t kEntryLength = 32;
constexpr int kEntries = static_cast<int>((kPageLength - kEntriesStart) / kEntryLength);
constexpr int16_t kServiceOpen = 2, kServiceRead = 4, kServiceWrite = 5, kServiceLock = 6;
constexpr int kDosLockViolation = 33;

struct Entry {
  uint64_t identity;
  int32_t slot;
  uint32_t stamp_ms;
  uint8_t reserved[16];
};
static_assert(sizeof(Entry) == kEntryLength);

// The entries as last read, and the file they were read for.
struct Page {
  int16_t handle = -1;
  uint64_t identity = 0;
  int taken = 0;
  Entry entries[kEntries];
};
Page page;

uint32_t now_ms() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

uint32_t entry_offset(int e) { return kEntriesStart + kEntryLength * static_cast<uint32_t>(e); }

// The last failure as the file service of that code would give it.
int16_t failure(int16_t service) { return map_io_error(service, platform::last_errno(), platform::last_dos_error()); }

bool holds_add(const Entry& entry, uint64_t identity) { return entry.slot != 0 && entry.identity == identity; }

// Reads entry e into *entry. Gives whether it was read whole.
bool read_entry(int16_t handle, int e, Entry* entry) {
  return platform::dos_side_read(handle, entry_offset(e), entry, kEntryLength) == static_cast<int32_t>(kEntryLength);
}

// Writes entry e as its owner (or the holder of its lock) leaves it. Gives 0 or the failure.
int16_t write_entry(int16_t handle, int e, int32_t slot) {
  Entry entry{};
  entry.identity = platform::dos_file_identity(handle);
  entry.slot = slot;
  entry.stamp_ms = now_ms();
  return platform::dos_side_write(handle, entry_offset(e), &entry, kEntryLength) == static_cast<int32_t>(kEntryLength)
             ? int16_t{FS_OK}
             : failure(kServiceWrite);
}

// Raises the count of entries taken to cover entry e, under the lock of byte 0.
int16_t cover(int16_t handle, int e) {
  while (platform::dos_side_lock(handle, 0) != 0) {
    if (platform::last_dos_error() != kDosLockViolation) return failure(kServiceLock);
    platform::yield_processor();
  }
  uint32_t taken = 0;
  int16_t result = platform::dos_side_read(handle, 0, &taken, sizeof taken) == sizeof taken ? int16_t{FS_OK} : failure(kServiceRead);
  const auto wanted = static_cast<uint32_t>(e + 1);
  if (result == FS_OK && taken < wanted &&
      platform::dos_side_write(handle, 0, &wanted, sizeof wanted) != static_cast<int32_t>(sizeof wanted))
    result = failure(kServiceWrite);
  platform::dos_side_unlock(handle, 0);
  return result;
}

}  // namespace

int16_t adds_take_entry(int16_t handle) {
  if (platform::dos_side_entry(handle) >= 0) return FS_OK;
  if (platform::dos_side_open(handle, kPageLength) != 0) return failure(kServiceOpen);
  const uint64_t identity = platform::dos_file_identity(handle);
  for (int e = 0; e < kEntries; ++e) {
    if (platform::dos_side_lock(handle, entry_offset(e)) != 0) {
      if (platform::last_dos_error() == kDosLockViolation) continue;
      return failure(kServiceLock);
    }
    // An add a dead process left stays for the settling.
    Entry entry;
    int16_t result = read_entry(handle, e, &entry) ? int16_t{FS_OK} : failure(kServiceRead);
    if (result == FS_OK && holds_add(entry, identity)) {
      platform::dos_side_unlock(handle, entry_offset(e));
      continue;
    }
    if (result == FS_OK) result = write_entry(handle, e, 0);
    if (result == FS_OK) result = cover(handle, e);
    if (result != FS_OK) {
      platform::dos_side_unlock(handle, entry_offset(e));
      return result;
    }
    platform::dos_set_side_entry(handle, e);
    return FS_OK;
  }
  return FS_TOO_MANY;
}

int16_t adds_note(int16_t handle, int32_t slot) {
  const int e = platform::dos_side_entry(handle);
  return e < 0 ? int16_t{FS_BAD_HANDLE} : write_entry(handle, e, slot);
}

void adds_let_go(int16_t handle) {
  const int e = platform::dos_side_entry(handle);
  if (e < 0) return;
  platform::dos_side_unlock(handle, entry_offset(e));
  platform::dos_set_side_entry(handle, -1);
}

int16_t adds_read(int16_t handle) {
  // The count and the first entries in one transfer; the rest only when that many are taken.
  constexpr uint32_t kFirst = kEntriesStart + kEntryLength * 8;
  static uint8_t bytes[kPageLength];
  page.handle = -1;
  int32_t got = platform::dos_side_read(handle, 0, bytes, kFirst);
  if (got < static_cast<int32_t>(sizeof(uint32_t))) return failure(kServiceRead);
  uint32_t taken;
  std::memcpy(&taken, bytes, sizeof taken);
  const int count = taken < static_cast<uint32_t>(kEntries) ? static_cast<int>(taken) : kEntries;
  const uint32_t wanted = entry_offset(count);
  if (wanted > kFirst) {
    const int32_t more = platform::dos_side_read(handle, kFirst, bytes + kFirst, wanted - kFirst);
    if (more < 0) return failure(kServiceRead);
    got = static_cast<int32_t>(kFirst) + more;
  }
  if (got < static_cast<int32_t>(wanted)) return failure(kServiceRead);
  std::memcpy(page.entries, bytes + kEntriesStart, wanted - kEntriesStart);
  page.handle = handle;
  page.identity = platform::dos_file_identity(handle);
  page.taken = count;
  return FS_OK;
}

bool adds_left(int16_t handle, int after, int32_t slot, bool every, LeftAdd* left) {
  if (page.handle != handle) return false;
  const int own = platform::dos_side_entry(handle);
  for (int e = after + 1; e < page.taken; ++e) {
    const Entry& seen = page.entries[e];
    if (e == own || !holds_add(seen, page.identity)) continue;
    const bool due = every || seen.slot == slot || now_ms() - seen.stamp_ms >= kSettleAfterMs;
    if (!due || platform::dos_side_lock(handle, entry_offset(e)) != 0) continue;
    Entry entry;
    if (!read_entry(handle, e, &entry) || !holds_add(entry, page.identity)) {
      platform::dos_side_unlock(handle, entry_offset(e));
      continue;
    }
    *left = LeftAdd{e, entry.slot};
    return true;
  }
  return false;
}

bool adds_name(int16_t handle, int32_t slot) {
  if (page.handle != handle) return false;
  const int own = platform::dos_side_entry(handle);
  for (int e = 0; e < page.taken; ++e) {
    if (e != own && holds_add(page.entries[e], page.identity) && page.entries[e].slot == slot) return true;
  }
  return false;
}

int16_t adds_settled(int16_t handle, const LeftAdd& left) {
  const int16_t result = write_entry(handle, left.entry, 0);
  platform::dos_side_unlock(handle, entry_offset(left.entry));
  if (result == FS_OK && page.handle == handle) page.entries[left.entry].slot = 0;
  return result;
}

void adds_kept(int16_t handle, const LeftAdd& left) { platform::dos_side_unlock(handle, entry_offset(left.entry)); }

std::vector<int32_t> adds_noted_beside(const char* data_file_name) {
  std::vector<int32_t> noted;
  const uint64_t identity = platform::dos_name_identity(data_file_name);
  const int16_t side = platform::dos_open(platform::dos_side_page_name(data_file_name).c_str(), platform::Share::deny_none);
  if (side < 0) return noted;
  static uint8_t bytes[kPageLength];
  const bool read = platform::dos_read(side, bytes, kPageLength) == static_cast<int32_t>(kPageLength);
  platform::dos_close(side);
  if (!read) return noted;
  uint32_t taken;
  std::memcpy(&taken, bytes, sizeof taken);
  for (int e = 0; e < static_cast<int>(taken) && e < kEntries; ++e) {
    Entry entry;
    std::memcpy(&entry, bytes + entry_offset(e), sizeof entry);
    if (holds_add(entry, identity)) noted.push_back(entry.slot);
  }
  return noted;
}
