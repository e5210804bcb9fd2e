// The index checker: reads every node record, walks the tree from the root and compares
// what it reaches with the header's accounting.
#include "records/index_check.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/index_node.h"
#include "records/region_lock.h"

namespace {

class Checker {
 public:
  Checker(const IndexHeader& header, uint16_t node_size, const KeyVisitor& each_key)
      : h_(header), size_(node_size), each_key_(each_key),
        shape_{header.key_length, header.max_keys, header.provided},
        free_node_(node_size, 255), kept_at_(static_cast<size_t>(header.provided) + 1, kFree),
        reached_(static_cast<size_t>(header.provided) + 1, false) {}

  // Reads nodes 1..provided; gives "" or what failed. The nodes come in blocks of as many as
  // one transfer carries (one lock check and one read per block instead of per node); of
  // them only the nodes not free are kept, one after another.
  std::string load(int16_t handle) {
    const int32_t per_block = INT16_MAX / size_;
    std::vector<uint8_t> block(static_cast<size_t>(std::min(per_block, h_.provided)) * size_);
    kept_.reserve(static_cast<size_t>(std::min(h_.in_use, h_.provided)) * size_);
    for (int32_t n = 1; n <= h_.provided; n += per_block) {
      const int32_t count = std::min(per_block, h_.provided - n + 1);
      int16_t result = fs_seek(handle, n * size_);
      if (result == FS_OK)
        result = fs_read(block.data(), -1, static_cast<int16_t>(count * size_), handle);
      if (result != FS_OK)
        return "nodes from " + std::to_string(n) + " unreadable, result " + std::to_string(result);
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* at = block.data() + static_cast<size_t>(i) * size_;
        if (std::memcmp(at, free_node_.data(), size_) == 0) continue;
        kept_at_[n + i] = static_cast<int32_t>(kept_.size() / size_);
        kept_.insert(kept_.end(), at, at + size_);
      }
    }
    return "";
  }

  void run(IndexReport* report) {
    report_ = report;
    if (h_.height > 0) walk(h_.root, 1, nullptr, nullptr);
    if (!report_->problem.empty()) return;
    if (report_->nodes != h_.in_use)
      return fail("nodes in use " + std::to_string(h_.in_use) + ", reached " + std::to_string(report_->nodes));
    for (int32_t n = 1; n <= h_.provided; ++n) {
      if (!reached_[n] && kept_at_[n] != kFree) return fail("unreached node " + std::to_string(n) + " not free");
    }
  }

 private:
  void fail(const std::string& text) {
    if (report_->problem.empty()) report_->problem = text;
  }
  // The name is built only here: the walk reaches every node and fails at most once.
  void fail_at(int32_t node, const char* what) { fail("node " + std::to_string(node) + what); }

  // Whether the `count` keys of node `at` ascend strictly and lie in [low, high): as they
  // ascend, the first against low and the last against high tell for all of them.
  bool keys_in_order(const uint8_t* at, int count, const uint8_t* low, const uint8_t* high) const {
    for (int i = 2; i <= count; ++i)
      if (compare_keys(node_key(at, i - 1, shape_), node_key(at, i, shape_), shape_) >= 0) return false;
    return count == 0 || ((!low || compare_keys(node_key(at, 1, shape_), low, shape_) >= 0) &&
                          (!high || compare_keys(node_key(at, count, shape_), high, shape_) < 0));
  }

  // Walks the subtree of `node` at `depth`; its keys must lie in [low, high).
  void walk(int32_t node, int depth, const uint8_t* low, const uint8_t* high) {
    if (node < 1 || node > h_.provided) return fail_at(node, " beyond the nodes provided");
    if (reached_[node]) return fail_at(node, " reached twice");
    reached_[node] = true;
    ++report_->nodes;
    const uint8_t* at = this->node(node);
    const int count = node_count(at);
    const bool leaf = depth == h_.height;
    if (count > h_.max_keys) return fail_at(node, " holds more than M keys");
    const int least = depth == 1 ? 1 : h_.max_keys / 2;
    if (count < least) return fail_at(node, " holds fewer keys than the fill rule");
    if (!node_walkable(at, leaf, shape_))
      return fail_at(node, leaf ? " is a leaf with child pointers" : " has a child pointer out of range");
    if (!keys_in_order(at, count, low, high)) {
      // Find the first key at fault, in key order, to name what is wrong with it.
      for (int i = 1; i <= count; ++i) {
        const uint8_t* key = node_key(at, i, shape_);
        if (i > 1 && compare_keys(node_key(at, i - 1, shape_), key, shape_) >= 0)
          return fail_at(node, " keys out of order");
        if ((low && compare_keys(key, low, shape_) < 0) || (high && compare_keys(key, high, shape_) >= 0))
          return fail_at(node, " key outside its parent's separators");
      }
    }
    for (int i = 0; i <= count; ++i) {
      if (!leaf) {
        walk(node_child(at, i, shape_), depth + 1, i == 0 ? low : node_key(at, i, shape_),
             i == count ? high : node_key(at, i + 1, shape_));
        if (!report_->problem.empty()) return;
      }
      if (i < count) {
        const uint8_t* key = node_key(at, i + 1, shape_);
        if (last_ && compare_keys(last_, key, shape_) >= 0) return fail_at(node, " key not above the key before it in tree order");
        last_ = key;
        ++report_->keys;
        if (each_key_) each_key_(key, h_.key_length);
      }
    }
  }

  IndexHeader h_;
  uint16_t size_;
  const KeyVisitor& each_key_;
  NodeShape shape_;
  // Node n's bytes (a free node's are 255 throughout).
  const uint8_t* node(int32_t n) const {
    return kept_at_[n] == kFree ? free_node_.data() : kept_.data() + static_cast<size_t>(kept_at_[n]) * size_;
  }
  static constexpr int32_t kFree = -1;
  const std::vector<uint8_t> free_node_;   // a free node: 255 throughout
  std::vector<int32_t> kept_at_;           // by node number: its place in kept_, or kFree
  std::vector<uint8_t> kept_;              // the nodes not free, in node order
  std::vector<bool> reached_;
  IndexReport* report_ = nullptr;
  const uint8_t* last_ = nullptr;  // the key reached last in tree order
};

IndexReport check_locked(int16_t handle, uint16_t node_size, const KeyVisitor& each_key) {
  IndexReport report;
  uint8_t raw[kHeaderBytes];
  const int16_t result = fs_read(raw, 0, kHeaderBytes, handle);
  if (result != FS_OK) {
    report.problem = "header unreadable, result " + std::to_string(result);
    return report;
  }
  const IndexHeader header = decode_index_header(raw);
  if (header.damaged) {
    report.problem = "marked damaged";
    return report;
  }
  if (const char* fault = index_header_fault(header, node_size)) {
    report.problem = std::string("header: ") + fault;
    return report;
  }
  // The tables of the walk are as long as the nodes the header claims: a claim beyond what
  // the file holds is refused before anything is sized by it.
  const int64_t size = platform::dos_seek(handle, 0, 2);
  const int64_t held = size < node_size ? 0 : size / node_size - 1;
  if (header.provided > held) {
    report.problem = "header: " + std::to_string(header.provided) + " nodes provided, the file holds " +
                     std::to_string(held);
    return report;
  }
  Checker checker(header, node_size, each_key);
  report.problem = checker.load(handle);
  if (!report.problem.empty()) return report;
  checker.run(&report);
  report.sound = report.problem.empty();
  return report;
}

}  // namespace

IndexReport check_index(int16_t handle, std::vector<std::string>* keys) {
  if (!keys) return check_index(handle, KeyVisitor());
  return check_index(handle, [keys](const uint8_t* key, int length) {
    keys->emplace_back(reinterpret_cast<const char*>(key), static_cast<size_t>(length));
  });
}

IndexReport check_index(int16_t handle, const KeyVisitor& each_key) {
  IndexReport report;
  if (handle < 0 || handle >= kOpenFileSlots) {
    report.problem = "no such handle";
    return report;
  }
  const uint16_t node_size = open_file_table()[handle].record_length;
  if (node_size < kHeaderBytes || node_size > INT16_MAX) {
    report.problem = "node size out of range";
    return report;
  }
  const auto length = static_cast<int16_t>(node_size);
  int16_t result;
  while ((result = fs_lock(0, length, handle)) == FS_LOCKED) retry_pause();
  if (result != FS_OK) {
    report.problem = "header lock refused, result " + std::to_string(result);
    return report;
  }
  report = check_locked(handle, node_size, each_key);
  fs_unlock(0, length, handle);
  return report;
}
