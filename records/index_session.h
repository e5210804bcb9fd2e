// One operation on one index file: the header-region lock held from the header's reading to
// the end, the header as read, the nodes in hand in pool buffers, the writes that make the
// change, and the way a failure ends (message, damaged mark). Used by the index operations
// only.
//
// Invariants:
//  (1) The header lock is taken before the header is read and released only when the
//      session ends, after every node write and the header write.
//  (2) Within one change a node is taken in hand at most once; a node met twice (a cycle, a
//      child shared by two parents, a neighbour that is also on the path) is damage. A later
//      change of the same session (a key replaced: the old one out, the new one in) finds
//      the nodes in hand as the earlier change left them.
//  (3) Nothing is written before every change of the session is made in memory: a change
//      that cannot be made (no free node, the height limit) leaves the file as it was.
//  (4) A commit of more than one write first marks the index damaged, and its last write, the
//      header, clears the mark. A process that dies between them (killed, or its disk full)
//      leaves the index marked damaged, never a tree half old and half new: the next
//      station refuses it until it is rebuilt. A commit of one write needs no mark.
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
  // The message context of a failure from here on (a replacement deletes, then inserts).
  void set_context(int16_t context) { context_ = context; }

  // A buffer of node size + slack from the pool (out_of_memory at `site` when none), kept
  // until the session ends.
  uint8_t* scratch(int16_t site);

  // Reads node `node` into the buffer as a search or a walk sees it: gives 0, 32 when it lies
  // beyond the file or cannot be walked at its level, or the file-service result.
  int16_t read_node(int32_t node, uint8_t* buffer, bool leaf);
  // The node in hand for a change, read (and checked as walkable at its level) unless an
  // earlier change of the session holds it. Gives 0 with *buffer set, 32 when this change
  // met it already or it cannot be read as a node, or the file-service result.
  int16_t fetch(int32_t node, bool leaf, int16_t site, uint8_t** buffer);
  // Takes a free node (none in hand) from the header's start node on, wrapping once; nodes
  // in use rise by one. Gives 0 with *node and *buffer set, 31 when there is none, 32 or a
  // file-service result.
  int16_t take_free_node(int16_t site, int32_t* node, uint8_t** buffer);
  // The node in hand has changed: the commit writes it.
  void changed(int32_t node);
  // Frees the node in hand: 255 throughout, written so; nodes in use fall by one and the
  // free-node search starts there.
  void free_node(int32_t node);
  // Starts another change of the tree in the same session.
  void next_change() { ++change_; }

  // Writes every changed node, then the header when it differs from what was read (or
  // carries the mark): the damaged mark first when that is more than one write. Gives 0 or
  // the file-service result (the mark, once written, stays).
  int16_t commit();

  // Structural damage found: gives 32 and, for an update, marks the index when it ends.
  // Cold, so that the walks' paths of soundness are laid out together.
  [[gnu::cold]] int16_t damage();
  // Ends an update: a file-service failure is shown with the context and the index marked
  // damaged; found damage is marked. Gives the result.
  int16_t finish(int16_t result);

 private:
  struct Held {
    int32_t node;
    uint8_t* buffer;
    int change;    // the change that took it in hand last
    bool dirty;
  };
  Held* held(int32_t node);
  uint8_t* take_block(int16_t site);
  int16_t read_raw(int32_t node, uint8_t* buffer);

  // A change reaches at most the path, two neighbours per level and a new node per level and
  // a root; a session holds a few changes.
  static constexpr int kMaxHeld = 8 * kMaxDepth + 8;
  static constexpr int kMaxBlocks = kMaxHeld + 16;

  int16_t handle_;
  int16_t context_;
  uint16_t node_size_ = 0;
  bool locked_ = false;
  bool header_read_ = false;
  bool damage_found_ = false;
  bool marked_ = false;   // the damaged mark of an unfinished commit is on the file
  int change_ = 0;
  uint8_t raw_[kHeaderBytes] = {};
  uint8_t original_[kHeaderBytes] = {};
  IndexHeader header_{};
  NodeShape shape_{};
  int32_t cursor_ = 1;
  // Only the first count entries of these are meaningful (left uninitialised: a session
  // starts at every search).
  Held held_[kMaxHeld];
  int held_count_ = 0;
  uint8_t* blocks_[kMaxBlocks];
  int block_count_ = 0;
};
