// The memory pool: all dynamic memory of a program, 64,506 bytes, first fit over an
// address-ordered block list with 6-byte headers, discarded as a whole at program end.
//
// Block header (6 bytes, before each block's data):
//   offset size
//      0    4   offset of the next block's header in the pool
//      4    2   in use: 0 free, 1 in use, -1 the end marker (at offset 64,506)
// Invariants:
//  (1) From offset 0, each header's next offset leads to the following header, in address
//      order, up to the end marker at 64,506 (next 0xFFFFFFFF, in-use word -1): the blocks
//      tile the pool.
//  (2) A block's data capacity is next - this - 6; every offset is a multiple of 6, so
//      every capacity and every size handed out is one as well.
//  (3) A block is taken only when its capacity exceeds the request plus one header
//      (strictly), so a split always leaves a free block of at least 6 bytes.
// Blocks start at offsets of 6k + 6 in the pool and are aligned to 2 bytes only: hold values
// wider than 16 bits (pointers, 32-bit integers, doubles) through memcpy or byte arrays, or
// round such structures' places up yourself.
#pragma once
#include <cstdint>

constexpr uint16_t kPoolSize = 64506;

// Gives the block's data, or nullptr when no block fits even after merging free neighbours.
void* pool_alloc(uint16_t size);
// Frees a block. A block that is not in use ends the process with "\nAllocation Error. %04x\n".
void pool_free(void* pointer);
// Data capacity of an in-use block, 0 for a free one.
uint16_t pool_block_size(const void* pointer);
// Discards every block, releases every region lock, and has the screen forget its windows
// (the seam pool_discarded).
void pool_reset();
// Fatal report of a failed allocation at `site` for `size` bytes; never returns.
[[noreturn]] void out_of_memory(int16_t site, uint16_t size);
// pool_alloc that ends through out_of_memory(site, size) when nothing fits.
void* pool_alloc_or_die(uint16_t size, int16_t site);
// A zeroed area of `size` bytes that starts at a multiple of `alignment` (a power of two, at
// most 16) inside a block taken that much larger: for tables of pointers or doubles. Gives
// the area and sets *block to what pool_free takes; null (and *block null) when the block
// would be larger than 16 bits can count or no block fits. Sizes are counted in 32 bits, so
// a table computed too large never wraps around into a small block.
void* pool_alloc_aligned(uint32_t size, uint32_t alignment, void** block);

// Marks an in-use block free without merging, leaving the pool fragmented as a merge
// would find it (tests of the second allocation pass).
void pool_mark_free_for_tests(void* pointer);
