// Verification of a key index against every invariant of its tree, for the administration
// tool's check and for the tests. Reads the whole file under the header lock; changes nothing.
//
// What a sound index satisfies (the invariants of index_file.h, spelt out):
//  (1) The header is not marked damaged and describes a tree its node size can hold, of no
//      more nodes than the file holds.
//  (2) Keys ascend strictly within each node and in tree order (so each key is held once);
//      every key under p(i-1) is below k(i), every key under p(i) at or above it.
//  (3) The root holds 1..M keys, every other node M/2..M.
//  (4) Nodes above the leaf level have child pointers within 1..nodes provided, leaves 0;
//      so all leaves lie at the depth the header gives as the height.
//  (5) No node is reached twice; the nodes reached are exactly as many as the header's nodes
//      in use, and every other node of 1..nodes provided is 255 throughout.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct IndexReport {
  bool sound = false;
  std::string problem;  // the first violation, empty when sound
  int32_t keys = 0;     // keys reached
  int32_t nodes = 0;    // nodes reached
};

// Checks the open index file (node size from its open-file table entry). When `keys` is
// given, it receives every key reached, in tree order (also when a violation is found later).
// A failed lock or read is reported as the problem with its result code.
IndexReport check_index(int16_t handle, std::vector<std::string>* keys = nullptr);
// As above, giving each key reached to `each_key` (its bytes, the header's key length of
// them, valid only during the call) instead of keeping it.
using KeyVisitor = std::function<void(const uint8_t* key, int length)>;
IndexReport check_index(int16_t handle, const KeyVisitor& each_key);
