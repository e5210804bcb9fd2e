// Index header conversion and soundness, and the node edits of the tree operations.
#include "records/index_node.h"

#include <algorithm>

namespace {

// Four bytes as they lie, for a test of all of them against zero.
uint32_t load_word(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A child pointer less one, as unsigned: 0 becomes the largest value.
uint32_t child_less_one(const uint8_t* p) { return static_cast<uint32_t>(get_be32(p)) - 1; }

}  // namespace

IndexHeader decode_index_header(const uint8_t* raw) {
  IndexHeader h{};
  h.free_start = get_be32(raw + kHeaderFreeStart);
  h.in_use = get_be32(raw + kHeaderInUse);
  h.provided = get_be32(raw + kHeaderProvided);
  h.root = get_be32(raw + kHeaderRoot);
  h.height = static_cast<int16_t>(get_be16(raw + kHeaderHeight));
  h.key_length = static_cast<int16_t>(get_be16(raw + kHeaderKeyLength));
  h.max_keys = static_cast<int16_t>(get_be16(raw + kHeaderMaxKeys));
  h.max_height = static_cast<int16_t>(get_be16(raw + kHeaderMaxHeight));
  h.damaged = raw[kHeaderDamaged] == kDamagedMark;
  return h;
}

void encode_index_header(const IndexHeader& h, uint8_t* raw) {
  put_be32(raw + kHeaderFreeStart, h.free_start);
  put_be32(raw + kHeaderInUse, h.in_use);
  put_be32(raw + kHeaderProvided, h.provided);
  put_be32(raw + kHeaderRoot, h.root);
  put_be16(raw + kHeaderHeight, static_cast<uint16_t>(h.height));
  put_be16(raw + kHeaderKeyLength, static_cast<uint16_t>(h.key_length));
  put_be16(raw + kHeaderMaxKeys, static_cast<uint16_t>(h.max_keys));
  put_be16(raw + kHeaderMaxHeight, static_cast<uint16_t>(h.max_height));
  if (h.damaged) raw[kHeaderDamaged] = kDamagedMark;
  else if (raw[kHeaderDamaged] == kDamagedMark) raw[kHeaderDamaged] = ' ';
}

// The greatest height a tree of at most `nodes` nodes can have when every node but the root
// holds at least M/2 keys: height h needs 1 + 2 (1 + (M/2 + 1) + ... + (M/2 + 1)^(h-2)).
static int deepest_tree(int32_t nodes, int max_keys) {
  if (nodes < 1) return 0;
  const int64_t fan = max_keys / 2 + 1;
  int64_t needed = 1, level = 2;
  int height = 1;
  while (height < kMaxDepth && needed + level <= nodes) {
    needed += level;
    level *= fan;
    ++height;
  }
  return height;
}

const char* index_header_fault(const IndexHeader& h, uint16_t node_size) {
  if (node_size < kHeaderBytes || node_size > INT16_MAX) return "node size out of range";
  if (h.key_length < kRecordNumberBytes) return "key length below 4";
  if (h.max_keys < 2 || h.max_keys % 2 != 0) return "largest key count not even and positive";
  const int64_t need = kNodeEntries + int64_t{h.max_keys} * (h.key_length + 4);
  if (need > node_size) return "nodes of this key length and key count exceed the node size";
  if (h.provided < 0 || h.in_use < 0 || h.in_use > h.provided) return "node counts out of range";
  if (h.height < 0 || h.max_height < 0) return "negative height";
  if ((h.height == 0) != (h.root == 0)) return "root and height disagree";
  if (h.height == 0) return nullptr;
  if (h.root < 0 || h.root > h.provided) return "root beyond the nodes provided";
  if (h.height > h.max_height) return "height above the largest allowed";
  if (h.height > deepest_tree(h.provided, h.max_keys)) return "height above what the nodes can hold";
  return nullptr;
}

// The halvings choose their side by masks, not a branch: the keys a descent compares follow
// no pattern, so a branch would be mispredicted about every other step.
int node_lower_bound(const uint8_t* node, const uint8_t* key, const NodeShape& s, bool* equal) {
  int low = 1, high = node_count(node) + 1;
  while (low < high) {
    const int mid = (low + high) / 2;
    const int below = -static_cast<int>(compare_keys(node_key(node, mid, s), key, s) < 0);
    low = ((mid + 1) & below) | (low & ~below);
    high = (high & below) | (mid & ~below);
  }
  *equal = low <= node_count(node) && compare_keys(node_key(node, low, s), key, s) == 0;
  return low;
}

int node_upper_bound(const uint8_t* node, const uint8_t* key, const NodeShape& s) {
  int low = 1, high = node_count(node) + 1;
  while (low < high) {
    const int mid = (low + high) / 2;
    const int within = -static_cast<int>(compare_keys(node_key(node, mid, s), key, s) <= 0);
    low = ((mid + 1) & within) | (low & ~within);
    high = (high & within) | (mid & ~within);
  }
  return low;
}

bool node_walkable(const uint8_t* node, bool leaf, const NodeShape& s) {
  const int count = node_count(node);
  if (count > s.max_keys) return false;
  // Every child is looked at without an early exit, four to a step into four words, so that
  // the loop runs straight through: for a leaf the children ORed (all 0), otherwise the
  // largest child - 1 as unsigned (a child of 0 wraps round to the largest), below provided.
  const uint8_t* child = node + kNodeFirstChild;
  const int stride = s.stride();
  const int children = count + 1;
  int i = 0;
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (leaf) {
    for (; i + 4 <= children; i += 4, child += 4 * stride) {
      a |= load_word(child);
      b |= load_word(child + stride);
      c |= load_word(child + 2 * stride);
      d |= load_word(child + 3 * stride);
    }
    for (; i < children; ++i, child += stride) a |= load_word(child);
    return (a | b | c | d) == 0;
  }
  if (s.provided < 1) return false;
  for (; i + 4 <= children; i += 4, child += 4 * stride) {
    a = std::max(a, child_less_one(child));
    b = std::max(b, child_less_one(child + stride));
    c = std::max(c, child_less_one(child + 2 * stride));
    d = std::max(d, child_less_one(child + 3 * stride));
  }
  for (; i < children; ++i, child += stride) a = std::max(a, child_less_one(child));
  return std::max(std::max(a, b), std::max(c, d)) < static_cast<uint32_t>(s.provided);
}

bool node_searchable(const uint8_t* node, bool leaf, const NodeShape& s) {
  if (node_count(node) > s.max_keys) return false;
  const int32_t first = node_child(node, 0, s);
  return leaf ? first == 0 : first >= 1 && first <= s.provided;
}

void node_insert_entry(uint8_t* node, int i, const uint8_t* key, int32_t child, const NodeShape& s) {
  const int count = node_count(node);
  uint8_t* at = node_key(node, i, s);
  std::memmove(at + s.stride(), at, static_cast<size_t>((count - i + 1) * s.stride()));
  std::memcpy(at, key, static_cast<size_t>(s.key_length));
  set_node_count(node, count + 1);
  set_node_child(node, i, child, s);
}

void node_remove_entry(uint8_t* node, int i, const NodeShape& s) {
  const int count = node_count(node);
  uint8_t* at = node_key(node, i, s);
  std::memmove(at, at + s.stride(), static_cast<size_t>((count - i) * s.stride()));
  set_node_count(node, count - 1);
}

void node_move_to_left(uint8_t* parent, int sep, uint8_t* left, uint8_t* right, int moved, const NodeShape& s) {
  const int held = node_count(left), given = node_count(right);
  const auto key_bytes = static_cast<size_t>(s.key_length);
  // The separator comes down over the right node's first child, its first moved - 1
  // entries follow; key `moved` goes up, and its child becomes the right node's first.
  std::memcpy(node_key(left, held + 1, s), node_key(parent, sep, s), key_bytes);
  set_node_child(left, held + 1, node_child(right, 0, s), s);
  std::memcpy(node_key(left, held + 2, s), node_key(right, 1, s), static_cast<size_t>((moved - 1) * s.stride()));
  set_node_count(left, held + moved);
  std::memcpy(node_key(parent, sep, s), node_key(right, moved, s), key_bytes);
  set_node_child(right, 0, node_child(right, moved, s), s);
  std::memmove(node_key(right, 1, s), node_key(right, moved + 1, s), static_cast<size_t>((given - moved) * s.stride()));
  set_node_count(right, given - moved);
}

void node_move_to_right(uint8_t* parent, int sep, uint8_t* left, uint8_t* right, int moved, const NodeShape& s) {
  const int given = node_count(left), held = node_count(right);
  const auto key_bytes = static_cast<size_t>(s.key_length);
  const int first = given - moved + 1;  // the left node's entry that goes up
  // The right node's entries make room; the separator comes down as entry `moved` over its
  // old first child, the left node's last moved - 1 entries go before it, and key `first`
  // goes up with its child becoming the right node's first.
  std::memmove(node_key(right, moved + 1, s), node_key(right, 1, s), static_cast<size_t>(held * s.stride()));
  std::memcpy(node_key(right, moved, s), node_key(parent, sep, s), key_bytes);
  set_node_child(right, moved, node_child(right, 0, s), s);
  std::memcpy(node_key(right, 1, s), node_key(left, first + 1, s), static_cast<size_t>((moved - 1) * s.stride()));
  set_node_child(right, 0, node_child(left, first, s), s);
  set_node_count(right, held + moved);
  std::memcpy(node_key(parent, sep, s), node_key(left, first, s), key_bytes);
  set_node_count(left, first - 1);
}

void node_merge(uint8_t* parent, int sep, uint8_t* left, uint8_t* right, const NodeShape& s) {
  const int count = node_count(left), moved = node_count(right);
  node_insert_entry(left, count + 1, node_key(parent, sep, s), node_child(right, 0, s), s);
  std::memcpy(node_key(left, count + 2, s), node_key(right, 1, s),
              static_cast<size_t>(moved * s.stride()));
  set_node_count(left, count + 1 + moved);
  node_remove_entry(parent, sep, s);
}

void node_split(uint8_t* node, uint8_t* right, uint8_t* middle, const NodeShape& s) {
  const int keep = s.max_keys / 2;
  const int moved = node_count(node) - keep - 1;
  std::memcpy(middle, node_key(node, keep + 1, s), static_cast<size_t>(s.key_length));
  set_node_count(right, moved);
  set_node_child(right, 0, node_child(node, keep + 1, s), s);
  std::memcpy(node_key(right, 1, s), node_key(node, keep + 2, s),
              static_cast<size_t>(moved * s.stride()));
  set_node_count(node, keep);
}
