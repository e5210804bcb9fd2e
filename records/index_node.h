// The bytes of an index file: its 32-byte header and its nodes, and the node edits the tree
// operations are made of. Used by the index operations and by the index checker; nothing
// here does I/O.
//
// Header, record 0 (the table in index_file.h): read through the kHeader* offsets below.
// Node: count c (2), p0 (4), then c entries {key (K), child (4)}; entry i (1-based) at
// 6 + (i - 1)(K + 4), so key i is at that offset and child i right after it.
//
// The edits work on buffers of node_slack(K) bytes more than the node size, because an
// insertion holds M + 1 keys in a node until the node is split or rotated.
#pragma once
#include <cstdint>
#include <cstring>
#include "records/byte_order.h"
#include "records/record_file.h"

constexpr int kHeaderFreeStart = 0;
constexpr int kHeaderInUse = 4;
constexpr int kHeaderProvided = 8;
constexpr int kHeaderRoot = 16;
constexpr int kHeaderHeight = 20;
constexpr int kHeaderKeyLength = 22;
constexpr int kHeaderMaxKeys = 24;
constexpr int kHeaderMaxHeight = 26;
constexpr int kHeaderDamaged = 28;
constexpr int kHeaderBytes = 32;
constexpr uint8_t kDamagedMark = 'Y';

constexpr int kNodeCount = 0;
constexpr int kNodeFirstChild = 2;
constexpr int kNodeEntries = 6;
constexpr int kFreeMarkBytes = 6;     // a node whose first six bytes are 255 is free
constexpr int kRecordNumberBytes = 4; // at the end of every key

// Deepest tree any sound header can describe: a height h needs at least 2^h - 1 nodes.
constexpr int kMaxDepth = 31;

struct IndexHeader {
  int32_t free_start;
  int32_t in_use;
  int32_t provided;
  int32_t root;
  int16_t height;
  int16_t key_length;   // K
  int16_t max_keys;     // M
  int16_t max_height;
  bool damaged;
};

IndexHeader decode_index_header(const uint8_t* raw);
// Writes the fields into the 32 raw bytes, leaving the reserved bytes as they are.
void encode_index_header(const IndexHeader& header, uint8_t* raw);

// Empty when the header describes a tree the node size can hold and the operations can walk
// safely: K of at least the record number, M even and positive, 2 + 4 + M(K + 4) bytes
// within the node size (which holds the 32 header bytes and fits a lock length), counts not
// negative, nodes in use within the nodes provided, root and height agreeing (both 0, or a
// root within the nodes and a height of at most the largest height allowed and of at most
// what the nodes provided can hold at the fill rule). Otherwise a short reason.
const char* index_header_fault(const IndexHeader& header, uint16_t node_size);

// Buffers for node edits need this many bytes beyond the node size.
inline int node_slack(int key_length) { return key_length + 4; }

struct NodeShape {
  int key_length;   // K
  int max_keys;     // M
  int32_t provided; // child pointers lie in 1..provided
  int stride() const { return key_length + 4; }
};

inline int node_count(const uint8_t* node) { return get_be16(node + kNodeCount); }
inline void set_node_count(uint8_t* node, int count) {
  put_be16(node + kNodeCount, static_cast<uint16_t>(count));
}
inline uint8_t* node_key(uint8_t* node, int i, const NodeShape& s) {
  return node + kNodeEntries + (i - 1) * s.stride();
}
inline const uint8_t* node_key(const uint8_t* node, int i, const NodeShape& s) {
  return node + kNodeEntries + (i - 1) * s.stride();
}
inline int32_t node_child(const uint8_t* node, int i, const NodeShape& s) {
  return get_be32(node + kNodeFirstChild + i * s.stride());
}
inline void set_node_child(uint8_t* node, int i, int32_t child, const NodeShape& s) {
  put_be32(node + kNodeFirstChild + i * s.stride(), child);
}
// Keys compare as unsigned bytes; their first eight, where a key has them, as one
// big-endian word, which settles most comparisons of a descent without a library call.
inline int compare_keys(const uint8_t* a, const uint8_t* b, const NodeShape& s) {
  if (s.key_length < 8) return std::memcmp(a, b, static_cast<size_t>(s.key_length));
  uint64_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  return std::memcmp(a + 8, b + 8, static_cast<size_t>(s.key_length - 8));
}
// The record number in a key's last four bytes.
inline int32_t key_record(const uint8_t* key, const NodeShape& s) {
  return get_be32(key + s.key_length - kRecordNumberBytes);
}
inline bool node_is_free(const uint8_t* node) { return is_free_mark(node, kFreeMarkBytes); }

// The first key index i (1..c+1) whose key is not below `key`; *equal tells whether key i
// equals it.
int node_lower_bound(const uint8_t* node, const uint8_t* key, const NodeShape& s, bool* equal);
// The first key index (1..c+1) whose key is above `key`.
int node_upper_bound(const uint8_t* node, const uint8_t* key, const NodeShape& s);

// True when the node can be walked: at most M keys, and child pointers all 0 for a leaf,
// all within 1..provided otherwise.
bool node_walkable(const uint8_t* node, bool leaf, const NodeShape& s);
// The check of a node a search walks, which reads one child of it: at most M keys, and its
// first child as the level wants it (0 for a leaf, within 1..provided otherwise), which
// finds a tree whose height disagrees with its depth.
bool node_searchable(const uint8_t* node, bool leaf, const NodeShape& s);

// Makes {key, child} entry i (1..c+1), moving the entries from i on up by one.
void node_insert_entry(uint8_t* node, int i, const uint8_t* key, int32_t child, const NodeShape& s);
// Removes key i and child i (1..c).
void node_remove_entry(uint8_t* node, int i, const NodeShape& s);
// Rotations through separator s of the parent, between its children s - 1 (left) and s
// (right): `moved` entries (at least 1, fewer than the giving node holds) pass through the
// parent from the right node into the left one, or the other way; key order is kept.
void node_move_to_left(uint8_t* parent, int s, uint8_t* left, uint8_t* right, int moved, const NodeShape& shape);
void node_move_to_right(uint8_t* parent, int s, uint8_t* left, uint8_t* right, int moved, const NodeShape& shape);
// How many entries a rotation moves from a node of `giver` keys to one of `taker`: half the
// difference, so that both end near their mean and neither rotates again at once.
inline int rotation_size(int giver, int taker) { return (giver - taker) / 2; }
// The left node takes separator s and every entry of the right node; the parent loses
// separator s and its pointer to the right node.
void node_merge(uint8_t* parent, int s, uint8_t* left, uint8_t* right, const NodeShape& shape);
// Splits a node of M + 1 keys: it keeps its first M/2, key M/2 + 1 is copied to `middle`,
// the last M/2 with their pointers (and the one before them as p0) go to `right`.
void node_split(uint8_t* node, uint8_t* right, uint8_t* middle, const NodeShape& s);
