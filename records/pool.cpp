// The memory pool: one static area of 64,506 bytes plus the end marker's header, carved
// first fit into blocks with 6-byte headers that hold offsets, never host pointers.
//
// Keeps the invariants listed in pool.h.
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

struct PoolState {
  alignas(16) uint8_t bytes[kPoolSize + kHeaderSize];
  bool initialised = false;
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

void initialise() {
  write_header(0, kEndMarker, kFree);
  write_header(kEndMarker, kNoNext, kMarker);
  pool.initialised = true;
}

// The header of the block whose data starts at `pointer`, or kNoNext when it is none; the
// header of the block before it goes to *before (kNoNext for the first).
uint32_t header_of(const void* pointer, uint32_t* before = nullptr) {
  if (!pool.initialised || pointer == nullptr) return kNoNext;
  const auto address = reinterpret_cast<uintptr_t>(pointer);
  const auto base = reinterpret_cast<uintptr_t>(pool.bytes);
  if (address < base + kHeaderSize || address >= base + kEndMarker) return kNoNext;
  const auto wanted = static_cast<uint32_t>(address - base - kHeaderSize);
  uint32_t previous = kNoNext;
  for (uint32_t h = 0; h != kEndMarker; previous = h, h = next_of(h)) {
    if (h == wanted) {
      if (before != nullptr) *before = previous;
      return h;
    }
    if (h > wanted) break;
  }
  return kNoNext;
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
      set_next(h, next_of(next));
    } else {
      h = next;
    }
  }
}

void* first_fit(uint32_t n) {
  for (uint32_t h = 0; h != kEndMarker; h = next_of(h)) {
    const uint32_t next = next_of(h);
    if (use_of(h) == kFree && int64_t{next} - h - 2 * kHeaderSize > n) {
      const uint32_t rest = h + kHeaderSize + n;
      write_header(rest, next, kFree);
      write_header(h, rest, kInUse);
      return pool.bytes + h + kHeaderSize;
    }
  }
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
  const uint32_t next = next_of(h);
  if (use_of(next) == kFree) set_next(h, next_of(next));
  if (before != kNoNext && use_of(before) == kFree) set_next(before, next_of(h));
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
  format_string(scratch_text, "\a%4s%02d:%5s:%d/26R Out Of Memory. Size Needed - %d",
                app.application_code, app.program_number, app.version_text, site, size);
  runtime_seams.show_fatal_text(scratch_text);
  fatal_exit(0);
}

void pool_mark_free_for_tests(void* pointer) {
  const uint32_t h = header_of(pointer);
  if (h != kNoNext) set_use(h, kFree);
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
