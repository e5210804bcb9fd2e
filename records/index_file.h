// Key index files: a balanced multi-way tree of fixed-size nodes per key, shared by all
// stations and updated under the header-region lock.
//
// Header, record 0 (all integers big-endian):
//   offset size
//      0    4   node number where the search for a free node starts
//      4    4   nodes in use
//      8    4   node records the file provides (nodes 1..this)
//     12    4   reserved
//     16    4   root node (0 = empty tree)
//     20    2   height (0 = empty)
//     22    2   key length K, the 4-byte record number at its end included
//     24    2   M, the largest number of keys of a node (even)
//     26    2   largest height allowed
//     28    1   'Y' = damaged
// Node n at n x node size: key count c (2), p0 (4), then c x {key (K), child (4)}.
// Leaves have child pointers 0; a free node is 255 throughout.
//
// Invariants:
//  (1) Keys ascend in byte order within a node and across the tree; keys under p(i-1)
//      are below k(i), keys under p(i) at or above it.
//  (2) Every node but the root holds at least M/2 keys and at most M; all leaves lie at
//      the same depth, the height.
//  (3) Nodes in use = the nodes reachable from the root; every other node is free.
//  (4) Every operation holds the header lock from reading the header to its end.
//  (5) What the next holder of the lock sees is the tree before an update or after it, never
//      a part of one: an update that writes more than one record marks the index damaged
//      first and clears the mark with its last write, the header.
#pragma once
#include <cstdint>

enum IndexResult : int16_t {
  IDX_NO_FREE_NODE = 31,
  IDX_DAMAGED = 32,       // damaged, or would grow beyond its largest height
  IDX_NOT_FOUND = -33,
  IDX_EMPTY = -223,
  IDX_DAMAGED_SEARCH = -224,
};

// Every operation below holds the header lock throughout. An index whose header or nodes
// cannot be walked safely (K or M not fitting the node size, odd M, more than M keys in a
// node, a child pointer 0 or beyond the file, a cycle, a height unlike the depth) is
// damaged: a search gives -224, an update 32 and marks it 'Y'.

// `text` holds K bytes; bytes from `prefix` on are set to 0 first. mode 0: the smallest key
// not below the text whose first `prefix` bytes equal the text's; 1 (any positive mode): the
// smallest key above the text; -1 (any negative): the largest key below it. Gives the record
// number (> 0) with the key found copied into `text`, -33 when there is none, -223 for an
// empty index, -224 for a damaged one, or a negated file-service result.
int32_t index_search(uint8_t* text, int16_t prefix, int16_t mode, int16_t index_handle);
// Enters the K-byte key. Gives 0 (also when the key is already there), 31 when a split finds
// no free node, 32 when the index is damaged or the root would grow beyond the largest
// height (31 and the height limit leave the file untouched), or a file-service result: that
// failure is shown with context 2 and the index marked damaged.
int16_t index_insert(const uint8_t* key, int16_t index_handle);
// Removes the K-byte key. Gives 0, -33 when the key is not there (nothing changes), 32 when
// the index is damaged, or a file-service result (shown with context 36, index marked).
int16_t index_delete(const uint8_t* key, int16_t index_handle);
// Removes the old key (when it is there) and enters the new one as one update: no station
// sees the index with neither or both. Gives 0, 31, 32 or a file-service result as insert.
int16_t index_replace(const uint8_t* old_key, const uint8_t* new_key, int16_t index_handle);
// Makes the index hold, of the keys ending in `record`, exactly `keep` (none when null), as
// one update: every other key of the record is removed, `keep` entered. For the settling of
// a record operation a stopped station left unfinished; it walks the whole tree. Gives 0, 31,
// 32 (damaged, also when the tree holds more keys of the record than a record can have) or a
// file-service result (shown with context 36 or 2, index marked).
int16_t index_settle_record(int32_t record, const uint8_t* keep, int16_t index_handle);
// Inserts (direction > 0) or removes (0: the key of the current values, negative: of the
// saved copies) the keys of one record: key `key_number` (>= 0) or every 'P'/'S' key of
// the data file. Gives 0, 12 when a key's index file is not open (shown with context 2 for
// an insertion, 36 for a removal), or the first failure of build_key, insert or delete.
int16_t update_keys(int32_t record, int16_t data_handle, int16_t key_number, int16_t direction);
