// The memory pool: one static area of 64,506 bytes plus the end marker's header, carved
// first fit into blocks with 6-byte headers that hold offsets, never host pointers.
//
// Keeps the invariants listed in pool.h, and beside the pool (not in it):
//  (4) before[p] names, for each 6-byte place p that starts a header, the header before it
//      (kNoBefore for the first), and kNotHeader for every other place; every split and
//      merge keeps it in step, so freeing a block finds it and its neighbour without a walk.
//  (5) `lowest` is a header with no free block before it, so the first-fit walk starts
//      there and takes the block the walk from the first header would take.
#include "records/pool.h"

#include <cstdint>
#include <cstring>

#include "core/app_state.h"
#include "core/console_print.h"
#include "core/format.h"
#include "core/process.h"
#include "core/seams.h"
#include "records/region_lock.h"

namespace {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kEndMarker = kPoolSize;
constexpr uint32_t kNoNext = 0xFFFFFFFFu;
constexpr int16_t kFree = 0;
constexpr int16_t kInUse = 1;
constexpr int16_t kMarker = -1;

constexpr uint32_t kPlaces = kEndMarker / kHeaderSize + 1;
constexpr uint16_t kNotHeader = 0xFFFF;
constexpr uint16_t kNoBefore = 0xFFFE;

struct PoolState {
  alignas(16) uint8_t bytes[kPoolSize + kHeaderSize];
  bool initialised = false;
  uint16_t before[kPlaces];
  uint32_t lowest = 0;
};
PoolState pool;

uint32_t next_of(uint32_t header) {
  uint32_t next;
  std::memcpy(&next, pool.bytes + header, sizeof next);
  return next;
}
int16_t use_of(uint32_t header) {
  int16_t use;
  std::memcpy(&use, pool.bytes + header + 4, sizeof use);
  return use;
}
void write_header(uint32_t header, uint32_t next, int16_t use) {
  std::memcpy(pool.bytes + header, &next, sizeof next);
  std::memcpy(pool.bytes + header + 4, &use, sizeof use);
}
void set_next(uint32_t header, uint32_t next) { write_header(header, next, use_of(header)); }
void set_use(uint32_t header, int16_t use) { write_header(header, next_of(header), use); }

uint16_t& before_of(uint32_t header) { return pool.before[header / kHeaderSize]; }

void initialise() {
  std::memset(pool.before, 0xFF, sizeof pool.before);
  write_header(0, kEndMarker, kFree);
  write_header(kEndMarker, kNoNext, kMarker);
  before_of(0) = kNoBefore;
  before_of(kEndMarker) = 0;
  pool.lowest = 0;
  pool.initialised = true;
}

// Splits free block h into a block of n bytes in use and a free rest after it.
void split(uint32_t h, uint32_t n) {
  const uint32_t next = next_of(h);
  const uint32_t rest = h + kHeaderSize + n;
  write_header(rest, next, kFree);
  write_header(h, rest, kInUse);
  before_of(rest) = static_cast<uint16_t>(h);
  before_of(next) = static_cast<uint16_t>(rest);
}

// Joins block h with the block after it.
void join_next(uint32_t h) {
  const uint32_t next = next_of(h);
  const uint32_t after = next_of(next);
  set_next(h, after);
  before_of(next) = kNotHeader;
  before_of(after) = static_cast<uint16_t>(h);
}

// The header of the block whose data starts at `pointer`, or kNoNext when it is none; the
// header of the block before it goes to *before (kNoNext for the first).
uint32_t header_of(const void* pointer, uint32_t* before = nullptr) {
  if (!pool.initialised || pointer == nullptr) return kNoNext;
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  const auto base = reinterpret_cast<uintptr_t>(pool.bytes);
  if (address < base + kHeaderSize || address >= base + kEndMarker) return kNoNext;
  const auto wanted = static_cast<uint32_t>(address - base - kHeaderSize);
  if (wanted % kHeaderSize != 0 || before_of(wanted) == kNotHeader) return kNoNext;
  if (before != nullptr) *before = before_of(wanted) == kNoBefore ? kNoNext : before_of(wanted);
  return wanted;
}

void note_free(uint32_t header) {
  if (header < pool.lowest) pool.lowest = header;
}

uint16_t pointer_offset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer) -
                               reinterpret_cast<uintptr_t>(pool.bytes));
}

void merge_free_neighbours() {
  uint32_t h = 0;
  while (next_of(h) != kNoNext) {
    const uint32_t next = next_of(h);
    if (use_of(h) == kFree && use_of(next) == kFree) {
      join_next(h);
    } else {
      h = next;
    }
  }
}

void* first_fit(uint32_t n) {
  uint32_t first_free = kEndMarker;
  for (uint32_t h = pool.lowest; h != kEndMarker; h = next_of(h)) {
    if (use_of(h) != kFree) continue;
    if (first_free == kEndMarker) first_free = h;
    if (int64_t{next_of(h)} - h - 2 * kHeaderSize > n) {
      split(h, n);
      pool.lowest = first_free == h ? next_of(h) : first_free;
      return pool.bytes + h + kHeaderSize;
    }
  }
  pool.lowest = first_free;
  return nullptr;
}

}  // namespace

void* pool_alloc(uint16_t size) {
  if (!pool.initialised) initialise();
  const uint32_t n = (uint32_t{size} + 5) / 6 * 6;
  if (void* block = first_fit(n)) return block;
  merge_free_neighbours();
  return first_fit(n);
}

void pool_free(void* pointer) {
  if (pointer == nullptr) return;
  uint32_t before = kNoNext;
  const uint32_t h = header_of(pointer, &before);
  if (h == kNoNext || use_of(h) != kInUse) {
    console_print("\nAllocation Error. %04x\n", static_cast<unsigned>(pointer_offset(pointer)));
    fatal_exit(0);
  }
  set_use(h, kFree);
  // Every free block was merged with its neighbours when it was freed, so only this block's
  // own neighbours can join it: the result of merging over the whole list, without the walk.
  if (use_of(next_of(h)) == kFree) join_next(h);
  if (before != kNoNext && use_of(before) == kFree) {
    join_next(before);
    note_free(before);
  } else {
    note_free(h);
  }
}

uint16_t pool_block_size(const void* pointer) {
  const uint32_t h = header_of(pointer);
  if (h == kNoNext || use_of(h) != kInUse) return 0;
  return static_cast<uint16_t>(next_of(h) - h - kHeaderSize);
}

void pool_reset() {
  // The lock table's records are pool blocks: no lock may outlive them.
  release_all_locks();
  pool.initialised = false;
  runtime_seams.pool_discarded();
}

void out_of_memory(int16_t site, uint16_t size) {
  // The size is unsigned: a block of 32 KB or more is not a negative need.
  format_string(scratch_text, "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %u",
                app.application_code, app.program_number, app.version_text, site, size);
  runtime_seams.show_fatal_text(scratch_text);
  fatal_exit(0);
}

void pool_mark_free_for_tests(void* pointer) {
  const uint32_t h = header_of(pointer);
  if (h == kNoNext) return;
  set_use(h, kFree);
  note_free(h);
}

void* pool_alloc_or_die(uint16_t size, int16_t site) {
  void* block = pool_alloc(size);
  if (block == nullptr) out_of_memory(site, size);
  return block;
}

void* pool_alloc_aligned(uint32_t size, uint32_t alignment, void** block) {
  *block = nullptr;
  const uint32_t bytes = size + alignment - 1;
  if (size > UINT16_MAX || bytes > UINT16_MAX) return nullptr;
  *block = pool_alloc(static_cast<uint16_t>(bytes));
  if (*block == nullptr) return nullptr;
  std::memset(*block, 0, bytes);
  const auto address = reinterpret_cast<uintptr_t>(*block);
  return reinterpret_cast<void*>((address + alignment - 1) & ~uintptr_t{alignment - 1});
}
