// Search, insertion and deletion in a key index. Each operation reads the nodes of one
// descent once, keeps them in pool buffers, makes the whole change in memory, then writes
// only the nodes that changed and the header when it changed.
#include "records/index_file.h"

#include <cstring>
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

struct Level {
  int32_t node;
  uint8_t* buffer;
  int pos;     // the child taken below this node
  bool dirty;
};

// The nodes of one descent, root first, and the other nodes the change touches.
struct Change {
  Level level[kMaxDepth];
  struct Other { int32_t node; uint8_t* buffer; } other[3 * kMaxDepth + 2];
  int others = 0;
  void stage(int32_t node, uint8_t* buffer) { other[others++] = {node, buffer}; }
};

// Descends from the root to a leaf; `choose` gives the child to take below each node, or -1
// to stop there.
template <class Choose>
int16_t descend(IndexSession& s, Change& change, int16_t site, Choose choose) {
  const IndexHeader& h = s.header();
  int32_t node = h.root;
  for (int l = 0; l < h.height; ++l) {
    Level& at = change.level[l];
    at = Level{node, s.buffer(site), 0, false};
    const int16_t result = s.read_node(node, at.buffer, l == h.height - 1);
    if (result != FS_OK) return result;
    const int pos = choose(l, at.buffer);
    if (pos < 0) return FS_OK;
    at.pos = pos;
    node = node_child(at.buffer, pos, s.shape());
  }
  return FS_OK;
}

// Reads the child `index` of the parent, a neighbour of the node at `level`.
int16_t read_neighbour(IndexSession& s, const Level& parent, int index, int level, int16_t site,
                       uint8_t** buffer, int32_t* node) {
  *node = node_child(parent.buffer, index, s.shape());
  *buffer = s.buffer(site);
  return s.read_node(*node, *buffer, level == s.header().height - 1);
}

// Writes every changed node, then the header with the nodes taken or freed.
int16_t commit(IndexSession& s, const Change& change, int depth) {
  for (int l = 0; l < depth; ++l) {
    if (!change.level[l].dirty) continue;
    const int16_t result = s.write_node(change.level[l].node, change.level[l].buffer);
    if (result != FS_OK) return result;
  }
  for (int i = 0; i < change.others; ++i) {
    const int16_t result = s.write_node(change.other[i].node, change.other[i].buffer);
    if (result != FS_OK) return result;
  }
  return s.write_header();
}

void take_nodes_into_header(IndexSession& s) {
  IndexHeader& h = s.header();
  if (s.nodes_taken() == 0) return;
  h.in_use += s.nodes_taken();
  h.free_start = s.free_cursor();
}

int16_t plant_root(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  if (h.max_height < 1) return kTooHigh;
  Change change;
  uint8_t* buffer = s.buffer(kInsertSite);
  int32_t node = 0;
  const int16_t result = s.take_free_node(buffer, &node);
  if (result != FS_OK) return result;
  set_node_count(buffer, 0);
  set_node_child(buffer, 0, 0, s.shape());
  node_insert_entry(buffer, 1, key, 0, s.shape());
  change.stage(node, buffer);
  h.root = node;
  h.height = 1;
  take_nodes_into_header(s);
  return commit(s, change, 0);
}

int16_t insert_key(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return plant_root(s, key);
  Change change;
  bool duplicate = false;
  int16_t result = descend(s, change, kInsertSite, [&](int, const uint8_t* node) {
    bool equal = false;
    const int i = node_lower_bound(node, key, shape, &equal);
    duplicate = equal;
    return equal ? -1 : i - 1;
  });
  // Keys end in their record number, so a key already present is this very entry.
  if (result != FS_OK || duplicate) return result;
  const int depth = h.height;
  Level& leaf = change.level[depth - 1];
  node_insert_entry(leaf.buffer, leaf.pos + 1, key, 0, shape);

  uint8_t* middle = s.buffer(kInsertSite);
  for (int l = depth - 1;; --l) {
    Level& at = change.level[l];
    at.dirty = true;
    if (node_count(at.buffer) <= shape.max_keys) break;
    if (l > 0) {
      // A neighbour with room takes entries through the parent instead of a split, enough to
      // leave both nodes about equally full.
      Level& up = change.level[l - 1];
      const int j = up.pos;
      uint8_t* other = nullptr;
      int32_t other_node = 0;
      if (j >= 1) {
        if ((result = read_neighbour(s, up, j - 1, l, kInsertSite, &other, &other_node))) return result;
        if (node_count(other) < shape.max_keys) {
          const int moved = rotation_size(node_count(at.buffer), node_count(other));
          node_move_to_left(up.buffer, j, other, at.buffer, moved, shape);
          change.stage(other_node, other);
          up.dirty = true;
          break;
        }
        s.give_back(other);
      }
      if (j < node_count(up.buffer)) {
        if ((result = read_neighbour(s, up, j + 1, l, kInsertSite, &other, &other_node))) return result;
        if (node_count(other) < shape.max_keys) {
          const int moved = rotation_size(node_count(at.buffer), node_count(other));
          node_move_to_right(up.buffer, j + 1, at.buffer, other, moved, shape);
          change.stage(other_node, other);
          up.dirty = true;
          break;
        }
        s.give_back(other);
      }
    } else if (h.height >= h.max_height) {
      return kTooHigh;
    }
    uint8_t* right = s.buffer(kInsertSite);
    int32_t right_node = 0;
    if ((result = s.take_free_node(right, &right_node))) return result;
    node_split(at.buffer, right, middle, shape);
    change.stage(right_node, right);
    if (l > 0) {
      Level& up = change.level[l - 1];
      node_insert_entry(up.buffer, up.pos + 1, middle, right_node, shape);
      continue;
    }
    uint8_t* root = s.buffer(kInsertSite);
    int32_t root_node = 0;
    if ((result = s.take_free_node(root, &root_node))) return result;
    set_node_count(root, 0);
    set_node_child(root, 0, at.node, shape);
    node_insert_entry(root, 1, middle, right_node, shape);
    change.stage(root_node, root);
    h.root = root_node;
    ++h.height;
    break;
  }
  take_nodes_into_header(s);
  return commit(s, change, depth);
}

// Frees a node of the change: its buffer becomes 255 throughout and is written so.
void free_node(IndexSession& s, int32_t node, uint8_t* buffer) {
  std::memset(buffer, 255, s.node_size());
  IndexHeader& h = s.header();
  --h.in_use;
  h.free_start = node;
}

int16_t delete_key(IndexSession& s, const uint8_t* key) {
  IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return IDX_NOT_FOUND;
  Change change;
  int found = -1, found_at = 0;
  int16_t result = descend(s, change, kDeleteNodeSite, [&](int l, const uint8_t* node) {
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
  Level& leaf = change.level[depth - 1];
  if (found == depth - 1) {
    node_remove_entry(leaf.buffer, found_at, shape);
  } else {
    // A leaf under an inner node always holds keys; an empty one is a damaged tree.
    if (node_count(leaf.buffer) < 1) return s.damage();
    // A key of an inner node gives way to its successor, the first key of the leaf below.
    Level& inner = change.level[found];
    std::memcpy(node_key(inner.buffer, found_at, shape), node_key(leaf.buffer, 1, shape),
                static_cast<size_t>(shape.key_length));
    inner.dirty = true;
    node_remove_entry(leaf.buffer, 1, shape);
  }

  const int least = shape.max_keys / 2;
  for (int l = depth - 1;; --l) {
    Level& at = change.level[l];
    at.dirty = true;
    if (l == 0) {
      if (node_count(at.buffer) > 0) break;
      const int32_t below = node_child(at.buffer, 0, shape);
      free_node(s, at.node, at.buffer);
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
    Level& up = change.level[l - 1];
    const int j = up.pos;
    uint8_t *left = nullptr, *right = nullptr;
    int32_t left_node = 0, right_node = 0;
    if (j >= 1) {
      if ((result = read_neighbour(s, up, j - 1, l, kDeleteNeighbourSite, &left, &left_node))) return result;
      if (node_count(left) > least) {
        const int moved = rotation_size(node_count(left), node_count(at.buffer));
        node_move_to_right(up.buffer, j, left, at.buffer, moved, shape);
        change.stage(left_node, left);
        up.dirty = true;
        break;
      }
    }
    if (j < node_count(up.buffer)) {
      if ((result = read_neighbour(s, up, j + 1, l, kDeleteNeighbourSite, &right, &right_node))) return result;
      if (node_count(right) > least) {
        const int moved = rotation_size(node_count(right), node_count(at.buffer));
        node_move_to_left(up.buffer, j + 1, at.buffer, right, moved, shape);
        change.stage(right_node, right);
        up.dirty = true;
        break;
      }
    }
    if (left) {
      node_merge(up.buffer, j, left, at.buffer, shape);
      change.stage(left_node, left);
      free_node(s, at.node, at.buffer);
      if (right) s.give_back(right);
    } else if (right) {
      node_merge(up.buffer, j + 1, at.buffer, right, shape);
      free_node(s, right_node, right);
      change.stage(right_node, right);
    } else {
      break;  // a parent with no other child: nothing to balance with
    }
  }
  return commit(s, change, depth);
}

// The record number of the key found by a search; the key is copied into the text.
int32_t search_key(IndexSession& s, uint8_t* text, int16_t prefix, int16_t mode) {
  const IndexHeader& h = s.header();
  const NodeShape& shape = s.shape();
  if (h.height == 0) return IDX_EMPTY;
  const int kept = prefix < 0 ? 0 : prefix > shape.key_length ? shape.key_length : prefix;
  std::memset(text + kept, 0, static_cast<size_t>(shape.key_length - kept));
  uint8_t* node = s.buffer(kSearchSite);
  uint8_t* candidate = s.buffer(kSearchSite);
  bool have = false;
  int32_t number = h.root;
  for (int l = 0; l < h.height; ++l) {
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

int16_t index_insert(const uint8_t* key, int16_t index_handle) {
  IndexSession s(index_handle, kInsertContext);
  int16_t result = s.open();
  if (result == FS_OK) result = insert_key(s, key);
  return s.finish(result);
}

int16_t index_delete(const uint8_t* key, int16_t index_handle) {
  IndexSession s(index_handle, kDeleteContext);
  int16_t result = s.open();
  if (result == FS_OK) result = delete_key(s, key);
  return s.finish(result);
}
