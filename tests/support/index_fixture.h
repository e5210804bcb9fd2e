// Test helper of the index room: a key index file built directly (header and free nodes
// through the file services), open and entered in the open-file table, with helpers to lay
// out nodes by hand and to read back the header and nodes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/index_node.h"
#include "tests/support/platform_station.h"

namespace index_test {

struct IndexSpec {
  int key_length = 8;   // K, record number included
  int max_keys = 4;     // M
  int32_t nodes = 64;   // nodes provided
  int node_size = 0;    // 0: the smallest that holds M keys (at least 32)
  int max_height = 8;
};

// A key of K bytes: the text blank-padded to K - 4, then the record number big-endian.
std::string make_key(const std::string& text, int32_t record, int key_length);

class IndexFile {
 public:
  explicit IndexFile(const IndexSpec& spec = {});
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  int16_t handle() const { return handle_; }
  int key_length() const { return spec_.key_length; }
  int node_size() const { return node_size_; }
  const std::string& path() const { return name_; }
  std::string key(const std::string& text, int32_t record) const {
    return make_key(text, record, spec_.key_length);
  }

  IndexHeader header() const;
  void put_header(const IndexHeader& header);
  std::vector<uint8_t> raw_header() const;
  // Writes node n: p0, then the entries {key, child}.
  void put_node(int32_t n, int32_t p0, const std::vector<std::pair<std::string, int32_t>>& entries);
  std::vector<uint8_t> node(int32_t n) const;
  // The keys of node n, in order.
  std::vector<std::string> node_keys(int32_t n) const;
  // The whole file, for comparisons before and after a refused change.
  std::vector<uint8_t> contents() const;

  // Hand-built trees of letter keys: "A".."Z" with record numbers 1..26.
  std::string letter_key(char letter) const { return key(std::string(1, letter), letter - 'A' + 1); }
  // Leaf entries {key, 0} of the letters given.
  std::vector<std::pair<std::string, int32_t>> letter_leaf(const std::string& letters) const;
  // Root 1 over leaves 2, 3 (and, with sep2, 4) of the letters given; free search from 5.
  void put_two_levels(const std::string& left, char sep1, const std::string& middle, char sep2 = 0,
                      const std::string& right = "");

  // Back to a fresh file: the header as created and every node free.
  void reset();
  // Lays out a tree by hand: header root/height/in use and the nodes given by put_node.
  void set_tree(int32_t root, int16_t height, int32_t in_use, int32_t free_start = 1);

 private:
  IndexSpec spec_;
  int node_size_;
  platform_test::TempDir dir_;
  std::string name_;
  int16_t handle_ = -1;
};

}  // namespace index_test
