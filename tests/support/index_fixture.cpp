/*
 * Builds a key index file by hand through the file services, so that index code can be tried on
 * trees whose exact shape is known. The constructor creates the file, has reset() write a header
 * node and the free nodes after it, and then fills the handle's slot in the open-file table. Trees
 * are laid out in two steps: put_node() writes the nodes, and set_tree() makes the header point at
 * them. A file service that fails is reported as a test failure, and the helper goes on.
 */
#include "tests/support/index_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "records/message.h"
#include "tests/support/services_fixture.h"

namespace index_test {

namespace {
constexpr int kWriteChunk = 4096;
}

// Text longer than K - 4 is cut. The big-endian number makes keys of equal text sort by record
// under a plain byte comparison: make_key("A", 1, 8) gives "A", three blanks, then 00 00 00 01.
// key_length must be at least 4, or the subtraction goes negative before the cast.
std::string make_key(const std::string& text, int32_t record, int key_length) {
  std::string key(static_cast<size_t>(key_length - 4), ' ');
  std::copy_n(text.begin(), std::min(text.size(), key.size()), key.begin());
  uint8_t number[4];
  put_be32(number, record);
  key.append(reinterpret_cast<const char*>(number), 4);
  return key;
}

// Node 0 holds the header, so a node is never computed smaller than kHeaderBytes. With the default
// spec an entry takes 8 + 4 = 12 bytes, and four of them follow kNodeEntries.
IndexFile::IndexFile(const IndexSpec& spec)
    : spec_(spec),
      node_size_(spec.node_size ? spec.node_size
                                : std::max(kHeaderBytes, kNodeEntries + spec.max_keys * (spec.key_length + 4))) {
  services_test::reset_records_state();
  clear_open_file_table();
  message_hold = 1;
  name_ = std::string(dir_.path()) + "QPAY0120.DAT";
  std::vector<char> name(name_.begin(), name_.end());
  name.push_back(0);
  EXPECT_EQ(fs_create(name.data(), 0, &handle_), 0);
  reset();
  // The slot is filled by hand with what the name QPAY0120.DAT says: application QPAY, company 01,
  // file 20.
  OpenFile& slot = open_file_table()[handle_];
  slot.record_length = static_cast<uint16_t>(node_size_);
  slot.file_number = 20;
  std::strcpy(slot.application, "QPAY");
  std::strcpy(slot.company, "01");
  slot.kind = 'I';
}

// Writes nodes + 1 node sizes: node 0 zeroed with the header fields set over it, the rest filled
// with 255. Header bytes not set here stay 0.
void IndexFile::reset() {
  const IndexSpec& spec = spec_;
  std::vector<uint8_t> file(static_cast<size_t>(spec.nodes + 1) * node_size_, 255);
  std::fill_n(file.begin(), node_size_, 0);
  put_be32(&file[kHeaderFreeStart], 1);
  put_be32(&file[kHeaderProvided], spec.nodes);
  put_be16(&file[kHeaderKeyLength], static_cast<uint16_t>(spec.key_length));
  put_be16(&file[kHeaderMaxKeys], static_cast<uint16_t>(spec.max_keys));
  put_be16(&file[kHeaderMaxHeight], static_cast<uint16_t>(spec.max_height));
  file[kHeaderDamaged] = ' ';
  EXPECT_EQ(fs_seek(handle_, 0), 0);
  // The length is an int16_t, so the file goes out in chunks. Record number -1 continues where the
  // last write ended, which is why the seek to 0 comes first. 65 nodes of 128 bytes are 8320
  // bytes: 4096, 4096, then 128.
  for (size_t at = 0; at < file.size(); at += kWriteChunk) {
    const auto length = static_cast<int16_t>(std::min<size_t>(kWriteChunk, file.size() - at));
    EXPECT_EQ(fs_write(&file[at], -1, length, handle_), 0);
  }
}

// The handle is closed while its table slot still exists. The directory goes last, when the member
// dir_ is destroyed after this body.
IndexFile::~IndexFile() {
  fs_close(handle_);
  clear_open_file_table();
  services_test::reset_records_state();
}

std::vector<uint8_t> IndexFile::raw_header() const {
  std::vector<uint8_t> raw(kHeaderBytes);
  EXPECT_EQ(fs_read(raw.data(), 0, kHeaderBytes, handle_), 0);
  return raw;
}

IndexHeader IndexFile::header() const { return decode_index_header(raw_header().data()); }

// Starts from the bytes on file, so that header bytes the encoder does not set are kept.
void IndexFile::put_header(const IndexHeader& header) {
  std::vector<uint8_t> raw = raw_header();
  encode_index_header(header, raw.data());
  EXPECT_EQ(fs_write(raw.data(), 0, kHeaderBytes, handle_), 0);
}

void IndexFile::put_node(int32_t n, int32_t p0, const std::vector<std::pair<std::string, int32_t>>& entries) {
  // Room for more entries than the node holds: only the node's size is written.
  const NodeShape shape{spec_.key_length, spec_.max_keys, spec_.nodes};
  std::vector<uint8_t> node(std::max<size_t>(static_cast<size_t>(node_size_),
                                             kNodeEntries + entries.size() * static_cast<size_t>(shape.stride())), 0);
  // The count is that of the entries given, even above max_keys, so an overfull node can be laid
  // out.
  set_node_count(node.data(), static_cast<int>(entries.size()));
  set_node_child(node.data(), 0, p0, shape);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Copies K bytes whatever the string's size, so each key must have at least K bytes, as those
    // of make_key do.
    std::memcpy(node_key(node.data(), static_cast<int>(i + 1), shape), entries[i].first.data(),
                static_cast<size_t>(spec_.key_length));
    set_node_child(node.data(), static_cast<int>(i + 1), entries[i].second, shape);
  }
  EXPECT_EQ(fs_write(node.data(), n, static_cast<int16_t>(node_size_), handle_), 0);
}

std::vector<uint8_t> IndexFile::node(int32_t n) const {
  std::vector<uint8_t> node(static_cast<size_t>(node_size_));
  EXPECT_EQ(fs_read(node.data(), n, static_cast<int16_t>(node_size_), handle_), 0);
  return node;
}

std::vector<std::string> IndexFile::node_keys(int32_t n) const {
  const std::vector<uint8_t> at = node(n);
  const NodeShape shape{spec_.key_length, spec_.max_keys, spec_.nodes};
  std::vector<std::string> keys;
  // A count above max_keys is cut, which keeps the reads inside the node.
  const int count = std::min(node_count(at.data()), spec_.max_keys);
  for (int i = 1; i <= count; ++i)
    keys.emplace_back(reinterpret_cast<const char*>(node_key(at.data(), i, shape)),
                      static_cast<size_t>(spec_.key_length));
  return keys;
}

std::vector<uint8_t> IndexFile::contents() const {
  std::vector<uint8_t> all;
  for (int32_t n = 0; n <= spec_.nodes; ++n) {
    const std::vector<uint8_t> at = node(n);
    all.insert(all.end(), at.begin(), at.end());
  }
  return all;
}

std::vector<std::pair<std::string, int32_t>> IndexFile::letter_leaf(const std::string& letters) const {
  std::vector<std::pair<std::string, int32_t>> out;
  for (char c : letters) out.emplace_back(letter_key(c), 0);
  return out;
}

// Separators stand in the root only. ("AB", 'C', "DE") gives root 1 with key C between children 2
// and 3, height 2 and 3 nodes in use. The letters are written in the order given, so the caller
// keeps them ascending.
void IndexFile::put_two_levels(const std::string& left, char sep1, const std::string& middle, char sep2,
                               const std::string& right) {
  std::vector<std::pair<std::string, int32_t>> root{{letter_key(sep1), 3}};
  if (sep2) root.emplace_back(letter_key(sep2), 4);
  put_node(1, 2, root);
  put_node(2, 0, letter_leaf(left));
  put_node(3, 0, letter_leaf(middle));
  if (sep2) put_node(4, 0, letter_leaf(right));
  set_tree(1, 2, sep2 ? 4 : 3, 5);
}

// Changes four header fields and no node; the others keep their values.
void IndexFile::set_tree(int32_t root, int16_t height, int32_t in_use, int32_t free_start) {
  IndexHeader h = header();
  h.root = root;
  h.height = height;
  h.in_use = in_use;
  h.free_start = free_start;
  put_header(h);
}

}  // namespace index_test
