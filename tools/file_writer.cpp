// Installation files written through the file services.
#include "tools/file_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_file.h"
#include "records/byte_order.h"
#include "records/file_service.h"
#include "records/index_node.h"
#include "records/record_file.h"

namespace {

int16_t create(const std::string& path, int16_t& handle) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  return fs_create(name.data(), 1, &handle);
}

// Writes `records` (0 first) padded to `length`, as many records to a transfer as one takes
// (a file of free slots is written in blocks, not slot by slot), then closes.
int16_t write_file(const std::string& path, int length, std::vector<std::string>& records) {
  int16_t handle = -1;
  int16_t rc = create(path, handle);
  if (rc != 0) return rc;
  // A transfer's byte count is an int16_t, at most 32767: records of 70 bytes go 468 at a time,
  // 32760 bytes, and the next block starts at record 468.
  const size_t per_block = std::max(1, INT16_MAX / length);
  std::string block;
  for (size_t first = 0; first < records.size() && rc == 0; first += per_block) {
    block.clear();
    for (size_t i = first; i < records.size() && i < first + per_block; ++i) {
      // This changes the caller's strings. It cuts a record longer than the length as well as
      // padding a shorter one, so record i lies at i x length.
      records[i].resize(length, '\0');
      block += records[i];
    }
    rc = fs_seek(handle, static_cast<int32_t>(first * length));
    if (rc == 0) rc = fs_write(block.data(), -1, static_cast<int16_t>(block.size()), handle);
  }
  // The file is closed after a failed write too; the close's own result counts only when the
  // writes went well.
  int16_t closed = fs_close(handle);
  return rc != 0 ? rc : closed;
}

}  // namespace

int16_t write_records(const std::string& path, int length, const RecordHeader& header,
                      const std::vector<std::string>& records, const std::string& header_bytes) {
  std::vector<std::string> all;
  all.reserve(records.size() + 1);
  std::string zero(length, '\0');
  // The given bytes go in first and the header is encoded over them, so the header's fields win
  // where both set a byte. What goes past the record length is cut off.
  if (!header_bytes.empty()) zero.replace(0, std::min<size_t>(header_bytes.size(), length),
                                          header_bytes.substr(0, length));
  encode_record_header(header, reinterpret_cast<uint8_t*>(zero.data()));
  all.push_back(zero);
  all.insert(all.end(), records.begin(), records.end());
  return write_file(path, length, all);
}

// Taken by value because write_file resizes the records it is given.
int16_t write_plain_records(const std::string& path, int length, std::vector<std::string> records) {
  return write_file(path, length, records);
}

// Nothing is sorted here: the records must arrive in key order. Three records give the header {4,
// 3, 3, 3}; none gives {1, 0, 0, 0} and a file of record 0 alone.
int16_t write_sorted_file(const std::string& path, int length,
                          const std::vector<std::string>& records) {
  auto n = static_cast<int32_t>(records.size());
  return write_records(path, length, RecordHeader{n + 1, n, n, n}, records);
}

int16_t create_data_file(const std::string& path, int length, int32_t capacity) {
  std::vector<std::string> slots(capacity, std::string(length, '\xff'));
  return write_records(path, length, RecordHeader{1, 0, capacity, 0}, slots);
}

int16_t create_index_file(const std::string& path, int node_size, int32_t nodes, int key_length,
                          int order, int max_height) {
  std::vector<std::string> all(nodes + 1, std::string(node_size, '\xff'));
  std::string& h = all[0];
  // The header record drops the 255 fill of a free node, so bytes that no header field sets are
  // zero.
  h.assign(node_size, '\0');
  auto* raw = reinterpret_cast<uint8_t*>(h.data());
  // A new index is marked sound in so many words.
  raw[kHeaderDamaged] = 'N';
  encode_index_header(IndexHeader{1, 0, nodes, 0, 0, static_cast<int16_t>(key_length),
                                  static_cast<int16_t>(order), static_cast<int16_t>(max_height),
                                  false},
                      raw);
  return write_file(path, node_size, all);
}

int16_t read_file_blocks(const std::string& path, int length,
                         const std::function<void(int32_t, const char*, int32_t)>& take) {
  // One record must fit the int16_t byte count of a transfer, and the lower bound keeps the
  // divisions below from dividing by zero.
  if (length < 1 || length > INT16_MAX) return FS_SHORT;
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int16_t handle = -1;
  int16_t rc = fs_open(name.data(), 0, &handle);
  if (rc != 0) return rc;
  const int64_t size = platform::dos_seek(handle, 0, 2);
  const int64_t records = size / length;
  const int32_t per_block = INT16_MAX / length;
  std::vector<char> block(static_cast<size_t>(per_block) * length);
  if (size < 0) rc = FS_UNCLASSIFIED;
  for (int64_t first = 0; rc == 0 && first < records; first += per_block) {
    // The last block may be short: 1000 records of 70 bytes come as 468, 468 and 64.
    const auto count = static_cast<int32_t>(std::min<int64_t>(per_block, records - first));
    rc = fs_seek(handle, static_cast<int32_t>(first * length));
    if (rc == 0) rc = fs_read(block.data(), -1, static_cast<int16_t>(count * length), handle);
    // The buffer is used again for the next block, so `take` must copy what it wants to keep.
    // Blocks already handed over stay so when a later read fails.
    if (rc == 0) take(static_cast<int32_t>(first), block.data(), count);
  }
  fs_close(handle);
  return rc;
}

int16_t read_all_records(const std::string& path, int length, std::vector<std::string>& records) {
  records.clear();
  int16_t rc = read_file_blocks(path, length, [&](int32_t, const char* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) records.emplace_back(bytes + static_cast<size_t>(i) * length, length);
  });
  // Blocks collected before a failure are dropped, so the caller gets the whole file or nothing.
  if (rc != 0) records.clear();
  return rc;
}

int16_t copy_whole_file(const std::string& from, const std::string& to) {
  std::string bytes;
  // The source is read whole into memory before the target is created, so a failed read leaves the
  // target as it was. With records of length 1 there is no partial tail to leave out.
  int16_t rc = read_file_blocks(from, 1, [&](int32_t, const char* block, int32_t count) {
    bytes.append(block, static_cast<size_t>(count));
  });
  if (rc != 0) return rc;
  int16_t handle = -1;
  rc = create(to, handle);
  if (rc != 0) return rc;
  constexpr size_t kTransfer = 16 * 1024;
  // Pieces of 16384 bytes fit the int16_t count: 40000 bytes go as 16384, 16384 and 7232. An empty
  // source skips the loop and leaves an empty target.
  for (size_t at = 0; at < bytes.size() && rc == 0; at += kTransfer) {
    rc = fs_seek(handle, static_cast<int32_t>(at));
    const size_t length = std::min(kTransfer, bytes.size() - at);
    if (rc == 0) rc = fs_write(bytes.data() + at, -1, static_cast<int16_t>(length), handle);
  }
  const int16_t closed = fs_close(handle);
  return rc != 0 ? rc : closed;
}
