// One operation on one index file: the header-region lock held from the header's reading to
// the end, the header as read, the node buffers taken from the pool, the nodes in hand, and
// the way a failure ends (message, damaged mark). Used by the index operations only.
//
// Invariants:
//  (1) The header lock is taken before the header is read and released only when the
//      session ends, after every node write and the header write.
//  (2) A node is read into the session at most once; a node met twice (a cycle, a child
//      shared by two parents, a neighbour that is also on the path) is damage.
//  (3) Nothing is written before the whole change is known: a change that cannot be made
//      (no free node, the height limit) leaves the file as it was.
#pragma once
#include <cstdint>
#include "records/index_node.h"

class IndexSession {
 public:
  // context: 0 for a search, else the message context of the update (2 insert, 36 delete).
  IndexSession(int16_t handle, int16_t context);
  ~IndexSession();
  IndexSession(const IndexSession&) = delete;
  IndexSession& operator=(const IndexSession&) = delete;

  // Locks the header region (retrying while another station holds it), reads the header
  // and checks it. Gives 0, the file-service result of a failed lock or read, or 32 when the
  // index is marked damaged or its header is unsound.
  int16_t open();

  IndexHeader& header() { return header_; }
  const NodeShape& shape() const { return shape_; }
  uint16_t node_size() const { return node_size_; }

  // A node buffer of node size + slack from the pool (out_of_memory at `site` when none);
  // buffers handed back with give_back are reused first.
  uint8_t* buffer(int16_t site);
  void give_back(uint8_t* buffer);

  // Reads a node of the tree: gives 0, 32 when it is already in hand, lies beyond the file
  // or cannot be walked at its level, or the file-service result.
  int16_t read_node(int32_t node, uint8_t* buffer, bool leaf);
  // Finds a free node from the header's start node on (wrapping once), reads it into the
  // buffer and takes it. Gives 0 with *node set, 31 when there is none, 32 or a file result.
  int16_t take_free_node(uint8_t* buffer, int32_t* node);
  int32_t nodes_taken() const { return taken_; }
  // Where the next free-node search should start.
  int32_t free_cursor() const { return cursor_; }

  int16_t write_node(int32_t node, const uint8_t* buffer);
  // Writes the first 32 bytes of record 0 when the header differs from what was read.
  int16_t write_header();

  // Structural damage found: gives 32 and, for an update, marks the index when it ends.
  int16_t damage();
  // Ends an update: a file-service failure is shown with the context and the index marked
  // damaged; found damage is marked. Gives the result.
  int16_t finish(int16_t result);

 private:
  bool claim(int32_t node);
  int16_t read_raw(int32_t node, uint8_t* buffer);

  static constexpr int kMaxBuffers = 4 * kMaxDepth + 8;
  static constexpr int kMaxClaims = 4 * kMaxDepth + 8;

  int16_t handle_;
  int16_t context_;
  uint16_t node_size_ = 0;
  bool locked_ = false;
  bool header_read_ = false;
  bool damage_found_ = false;
  uint8_t raw_[kHeaderBytes] = {};
  uint8_t original_[kHeaderBytes] = {};
  IndexHeader header_{};
  NodeShape shape_{};
  // Only the first count entries of these are meaningful (left uninitialised: a session
  // starts at every search).
  uint8_t* buffers_[kMaxBuffers];
  int buffer_count_ = 0;
  uint8_t* spare_[kMaxBuffers];
  int spare_count_ = 0;
  int32_t claims_[kMaxClaims];
  int claim_count_ = 0;
  int32_t taken_ = 0;
  int32_t cursor_ = 1;
};
