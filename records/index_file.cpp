// Search, insertion, deletion and replacement in a key index, and the settling of one
// record's keys. Each operation takes the nodes it needs in hand once (pool buffers), makes
// its whole change in memory, then writes only the nodes that changed and the header when it
// changed, under the damaged mark when that is more than one write (index_session.h).
#include "records/index_file.h"

#include <cstring>
#include "platform/inlining.h"
#include "records/file_service.h"
#include "records/index_session.h"

namespace {

constexpr int16_t kInsertContext = 2;
constexpr int16_t kDeleteContext = 36;
constexpr int16_t kInsertSite = 2;
constexpr int16_t kDeleteNodeSite = 3;
constexpr int16_t kDeleteNeighbourSite = 36;
constexpr int16_t kSearchSite = 75;
// A root split beyond the largest height: refused like damage, but nothing is marked.
constexpr int16_t kTooHigh = IDX_DAMAGED;
// A record has one key in an index; after a station was stopped in a key change it may have
// two. More than this many is damage.
constexpr int kMostKeysOfARecord = 4;

struct Level {
  int32_t node;
  uint8_t* buffer;
  int pos;     // the child taken below this node
};

// Descends from the root to a leaf, taking each node in hand; `choose` gives the child to
// take below each node, or -1 to stop there.
template <class Choose>
int16_t descend(IndexSession& s, Level* path, int16_t site, Choose choose) {
  const IndexHeader& h = s.header();
  int32_t node = h.root;
  for (int l = 0; l < h.height; ++l) {
    Level& at = path[l];
    at = Level{node, nullptr, 0};
    const int16_t result = s.fetch(node, l == h.height - 1, site, &at.buffer);
    if (result != FS_OK) return result;
    const int pos = choose(l, at.buffer);
    if (pos < 0) return FS_OK;
    at.pos = pos;
    node = node_child(at.buffer, pos, s.shape());
  }
  return FS_OK;
}

// Takes child `index` of the parent in hand, a neighbour of the node at `level`.
int16_t fetch_neighbour(IndexSession& s, const Level& parent, int index, int level, int16_t site,
                        uint8_t** buffer, int32_t* node) {
  *node = node_child(parent.buffer, index, s.shape());
  return s.fetch(*node, level == s.header().height - 1, site, buffer);
}

int16_t plant_root(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  if (h.max_height < 1) return kTooHigh;
  uint8_t* buffer = nullptr;
  int32_t node = 0;
  const int16_t result = s.take_free_node(kInsertSite, &node, &buffer);
  if (result != FS_OK) return result;
  set_node_count(buffer, 0);
  set_node_child(buffer, 0, 0, s.shape());
  node_insert_entry(buffer, 1, key, 0, s.shape());
  h.root = node;
  h.height = 1;
  return FS_OK;
}

// Enters the key in memory; the commit writes it.
int16_t insert_key(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return plant_root(s, key);
  Level path[kMaxDepth];
  bool duplicate = false;
  int16_t result = descend(s, path, kInsertSite, [&](int, const uint8_t* node) {
    bool equal = false;
    const int i = node_lower_bound(node, key, shape, &equal);
    duplicate = equal;
    return equal ? -1 : i - 1;
  });
  // Keys end in their record number, so a key already present is this very entry.
  if (result != FS_OK || duplicate) return result;
  const int depth = h.height;
  Level& leaf = path[depth - 1];
  node_insert_entry(leaf.buffer, leaf.pos + 1, key, 0, shape);

  uint8_t* middle = nullptr;   // the key a split moves up, taken at the first split
  for (int l = depth - 1;; --l) {
    Level& at = path[l];
    s.changed(at.node);
    if (node_count(at.buffer) <= shape.max_keys) break;
    if (l > 0) {
      // A neighbour with room takes entries through the parent instead of a split, enough to
      // leave both nodes about equally full.
      Level& up = path[l - 1];
      const int j = up.pos;
      uint8_t* other = nullptr;
      int32_t other_node = 0;
      if (j >= 1) {
        if ((result = fetch_neighbour(s, up, j - 1, l, kInsertSite, &other, &other_node))) return result;
        if (node_count(other) < shape.max_keys) {
          const int moved = rotation_size(node_count(at.buffer), node_count(other));
          node_move_to_left(up.buffer, j, other, at.buffer, moved, shape);
          s.changed(other_node);
          s.changed(up.node);
          break;
        }
      }
      if (j < node_count(up.buffer)) {
        if ((result = fetch_neighbour(s, up, j + 1, l, kInsertSite, &other, &other_node))) return result;
        if (node_count(other) < shape.max_keys) {
          const int moved = rotation_size(node_count(at.buffer), node_count(other));
          node_move_to_right(up.buffer, j + 1, at.buffer, other, moved, shape);
          s.changed(other_node);
          s.changed(up.node);
          break;
        }
      }
    } else if (h.height >= h.max_height) {
      return kTooHigh;
    }
    uint8_t* right = nullptr;
    int32_t right_node = 0;
    if ((result = s.take_free_node(kInsertSite, &right_node, &right))) return result;
    if (middle == nullptr) middle = s.scratch(kInsertSite);
    node_split(at.buffer, right, middle, shape);
    if (l > 0) {
      Level& up = path[l - 1];
      node_insert_entry(up.buffer, up.pos + 1, middle, right_node, shape);
      continue;
    }
    uint8_t* root = nullptr;
    int32_t root_node = 0;
    if ((result = s.take_free_node(kInsertSite, &root_node, &root))) return result;
    set_node_count(root, 0);
    set_node_child(root, 0, at.node, shape);
    node_insert_entry(root, 1, middle, right_node, shape);
    h.root = root_node;
    ++h.height;
    break;
  }
  return FS_OK;
}

// Removes the key in memory (-33 when it is not there); the commit writes it.
int16_t delete_key(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return IDX_NOT_FOUND;
  Level path[kMaxDepth];
  int found = -1, found_at = 0;
  int16_t result = descend(s, path, kDeleteNodeSite, [&](int l, const uint8_t* node) {
    if (found >= 0) return 0;  // on to the successor, leftmost below the key found
    bool equal = false;
    const int i = node_lower_bound(node, key, shape, &equal);
    if (!equal) return i - 1;
    found = l;
    found_at = i;
    return i;
  });
  if (result != FS_OK) return result;
  if (found < 0) return IDX_NOT_FOUND;
  const int depth = h.height;
  Level& leaf = path[depth - 1];
  if (found == depth - 1) {
    node_remove_entry(leaf.buffer, found_at, shape);
  } else {
    // A leaf under an inner node always holds keys; an empty one is a damaged tree.
    if (node_count(leaf.buffer) < 1) return s.damage();
    // A key of an inner node gives way to its successor, the first key of the leaf below.
    Level& inner = path[found];
    std::memcpy(node_key(inner.buffer, found_at, shape), node_key(leaf.buffer, 1, shape),
                static_cast<size_t>(shape.key_length));
    s.changed(inner.node);
    node_remove_entry(leaf.buffer, 1, shape);
  }

  const int least = shape.max_keys / 2;
  for (int l = depth - 1;; --l) {
    Level& at = path[l];
    s.changed(at.node);
    if (l == 0) {
      if (node_count(at.buffer) > 0) break;
      const int32_t below = node_child(at.buffer, 0, shape);
      s.free_node(at.node);
      if (h.height == 1) {
        h.root = 0;
        h.height = 0;
        h.free_start = 1;
      } else {
        h.root = below;
        --h.height;
      }
      break;
    }
    if (node_count(at.buffer) >= least) break;
    // Borrow from a neighbour with keys to spare (enough to leave both about equally full),
    // else merge with one.
    Level& up = path[l - 1];
    const int j = up.pos;
    uint8_t *left = nullptr, *right = nullptr;
    int32_t left_node = 0, right_node = 0;
    if (j >= 1) {
      if ((result = fetch_neighbour(s, up, j - 1, l, kDeleteNeighbourSite, &left, &left_node))) return result;
      if (node_count(left) > least) {
        const int moved = rotation_size(node_count(left), node_count(at.buffer));
        node_move_to_right(up.buffer, j, left, at.buffer, moved, shape);
        s.changed(left_node);
        s.changed(up.node);
        break;
      }
    }
    if (j < node_count(up.buffer)) {
      if ((result = fetch_neighbour(s, up, j + 1, l, kDeleteNeighbourSite, &right, &right_node))) return result;
      if (node_count(right) > least) {
        const int moved = rotation_size(node_count(right), node_count(at.buffer));
        node_move_to_left(up.buffer, j + 1, at.buffer, right, moved, shape);
        s.changed(right_node);
        s.changed(up.node);
        break;
      }
    }
    if (left) {
      node_merge(up.buffer, j, left, at.buffer, shape);
      s.changed(left_node);
      s.free_node(at.node);
    } else if (right) {
      node_merge(up.buffer, j + 1, at.buffer, right, shape);
      s.free_node(right_node);
    } else {
      break;  // a parent with no other child: nothing to balance with
    }
  }
  return FS_OK;
}

// The keys whose record number is `record` (other than `keep`), in the subtree of `node`,
// copied into found[0..*count). The walk reads each node once into the buffer of its level;
// it stops at damage (32) or when more than the most keys of a record turn up.
struct RecordKeys {
  int32_t record;
  const uint8_t* keep;
  uint8_t* level[kMaxDepth];
  uint8_t* found[kMostKeysOfARecord];
  int count = 0;
  int32_t visits = 0;
};

int16_t collect_keys(IndexSession& s, RecordKeys& r, int32_t node, int depth) {
  const IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  // A sound tree reaches each node once: more visits than nodes is a cycle.
  if (++r.visits > h.provided) return s.damage();
  uint8_t* at = r.level[depth - 1];
  const bool leaf = depth == h.height;
  int16_t result = s.read_node(node, at, leaf);
  if (result != FS_OK) return result;
  const int count = node_count(at);
  for (int i = 0; i <= count; ++i) {
    if (!leaf && (result = collect_keys(s, r, node_child(at, i, shape), depth + 1)) != FS_OK) return result;
    if (i == count) break;
    const uint8_t* key = node_key(at, i + 1, shape);
    if (key_record(key, shape) != r.record) continue;
    if (r.keep && compare_keys(key, r.keep, shape) == 0) continue;
    if (r.count == kMostKeysOfARecord) return s.damage();
    std::memcpy(r.found[r.count++], key, static_cast<size_t>(shape.key_length));
  }
  return FS_OK;
}

// The record number of the key found by a search; the key is copied into the text.
int32_t search_key(IndexSession& s, uint8_t* text, int16_t prefix, int16_t mode) {
  const IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return IDX_EMPTY;
  const int kept = prefix < 0 ? 0 : prefix > shape.key_length ? shape.key_length : prefix;
  std::memset(text + kept, 0, static_cast<size_t>(shape.key_length - kept));
  uint8_t* node = s.scratch(kSearchSite);
  uint8_t* candidate = s.scratch(kSearchSite);
  bool have = false;
  int32_t number = h.root;
  int32_t path[kMaxDepth];
  for (int l = 0; l < h.height; ++l) {
    // A node met twice on the way down is a cycle.
    for (int i = 0; i < l; ++i)
      if (path[i] == number) return IDX_DAMAGED_SEARCH;
    path[l] = number;
    const int16_t result = s.read_node(number, node, l == h.height - 1);
    if (result == IDX_DAMAGED) return IDX_DAMAGED_SEARCH;
    if (result != FS_OK) return static_cast<int32_t>(-result);
    bool equal = false;
    const int i = mode > 0 ? node_upper_bound(node, text, shape) : node_lower_bound(node, text, shape, &equal);
    const int count = node_count(node);
    const int pick = mode < 0 ? i - 1 : i;
    if (pick >= 1 && pick <= count) {
      std::memcpy(candidate, node_key(node, pick, shape), static_cast<size_t>(shape.key_length));
      have = true;
    }
    if (mode == 0 && equal) break;
    number = node_child(node, i - 1, shape);
  }
  if (!have) return IDX_NOT_FOUND;
  if (mode == 0 && std::memcmp(candidate, text, static_cast<size_t>(kept)) != 0) return IDX_NOT_FOUND;
  const int32_t record = key_record(candidate, shape);
  if (record == 0) return IDX_NOT_FOUND;
  if (record < 0) return IDX_DAMAGED_SEARCH;
  std::memcpy(text, candidate, static_cast<size_t>(shape.key_length));
  return record;
}

}  // namespace

int32_t index_search(uint8_t* text, int16_t prefix, int16_t mode, int16_t index_handle) {
  IndexSession s(index_handle, 0);
  const int16_t result = s.open();
  if (result == IDX_DAMAGED) return IDX_DAMAGED_SEARCH;
  if (result != FS_OK) return -result;
  return search_key(s, text, prefix, mode);
}

QPAY_INLINE_ACROSS_BEGIN
QPAY_INLINE_ACROSS int16_t index_insert(const uint8_t* key, int16_t index_handle) {
  IndexSession s(index_handle, kInsertContext);
  int16_t result = s.open();
  if (result == FS_OK) result = insert_key(s, key);
  if (result == FS_OK) result = s.commit();
  return s.finish(result);
}

QPAY_INLINE_ACROSS int16_t index_delete(const uint8_t* key, int16_t index_handle) {
  IndexSession s(index_handle, kDeleteContext);
  int16_t result = s.open();
  if (result == FS_OK) result = delete_key(s, key);
  if (result == FS_OK) result = s.commit();
  return s.finish(result);
}
QPAY_INLINE_ACROSS_END

int16_t index_replace(const uint8_t* old_key, const uint8_t* new_key, int16_t index_handle) {
  IndexSession s(index_handle, kDeleteContext);
  int16_t result = s.open();
  if (result == FS_OK) result = delete_key(s, old_key);
  // An old key that is gone already leaves only the new one to enter.
  if (result == IDX_NOT_FOUND) result = FS_OK;
  if (result == FS_OK) {
    s.next_change();
    s.set_context(kInsertContext);
    result = insert_key(s, new_key);
  }
  if (result == FS_OK) result = s.commit();
  return s.finish(result);
}

int16_t index_settle_record(int32_t record, const uint8_t* keep, int16_t index_handle) {
  IndexSession s(index_handle, kDeleteContext);
  int16_t result = s.open();
  if (result != FS_OK) return s.finish(result);
  RecordKeys keys{record, keep, {}, {}};
  const IndexHeader& h = s.header();
  if (h.height > 0) {
    for (int l = 0; l < h.height; ++l) keys.level[l] = s.scratch(kDeleteNodeSite);
    for (uint8_t*& found : keys.found) found = s.scratch(kDeleteNodeSite);
    result = collect_keys(s, keys, h.root, 1);
  }
  for (int i = 0; i < keys.count && result == FS_OK; ++i) {
    s.next_change();
    result = delete_key(s, keys.found[i]);
  }
  if (result == FS_OK && keep) {
    s.next_change();
    s.set_context(kInsertContext);
    result = insert_key(s, keep);
  }
  if (result == FS_OK) result = s.commit();
  // A key the walk found and the descent did not is a tree out of order.
  if (result == IDX_NOT_FOUND) result = s.damage();
  return s.finish(result);
}
