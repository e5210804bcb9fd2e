// Record operations on a data file without keys, the free-slot search under bad headers,
// reads against another station's lock, and the binary search of sorted files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "records/byte_order.h"
#include "records/file_service.h"
#include "tests/support/platform_station.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

// Runs record_op and the sorted searches on files whose slots and header each test lays down by
// hand. open_plain() must come first, as it writes the files and sets handle; lay_out() then
// writes slots and header directly, so a header may contradict the slots. Results are checked in
// the returned number, in the header read back and in the bytes on disk, where a refused call must
// change nothing. SortedSearchTest needs no dictionary: it writes its own file and opens it with
// fs_open.
constexpr int kCapacity = 6;

class RecordFileTest : public RecordsTest {
 protected:
  // The keyed fixture's data file alone, without its key, so no index is involved.
  void open_plain(int32_t capacity = kCapacity) {
    std::vector<FileSpec> files = keyed_files();
    files[0].keys.clear();
    write_path_table(dir.path(), {dir.path()});
    write_dictionary(path("QPAY01FR.DAT"), {files[0]});
    write_data_file(data_path(), kDataRecordLength, capacity);
    list[0] = {kDataFile, 0, 0, &handle};
    // The zero file number ends the list.
    list[1] = {0, 0, 0, nullptr};
    ASSERT_EQ(open_file_list("QPAY", "01", list), 0);
  }
  // Makes the slots live (code "Rn") and sets the header.
  void lay_out(const std::vector<int32_t>& live, RecordHeader header) {
    for (int32_t r : live) {
      uint8_t record[kDataRecordLength] = {};
      // R and a number padded to five places make the 6-character code, "R1    " for record 1. The
      // limit of 7 leaves room for the NUL, which falls on a byte that is zero already.
      std::snprintf(reinterpret_cast<char*>(record), 7, "R%-5d", r);
      ASSERT_EQ(fs_write(record, r, kDataRecordLength, handle), FS_OK);
    }
    ASSERT_EQ(write_header(&header, handle), FS_OK);
  }
  // Another station holding the data file's record locked; its result is the lock's.
  std::unique_ptr<platform_test::OtherStation> lock_elsewhere(int32_t record) const {
    const std::string name = data_path();
    return std::make_unique<platform_test::OtherStation>([name, record] {
      // fs_open takes a writable char pointer, and the captured string is const inside the lambda.
      std::string text = name;
      int16_t h = -1;
      if (fs_open(text.data(), 0, &h) != FS_OK) return -1;
      // The handle stays open on purpose, since the lock has to last until the station is
      // released.
      return static_cast<int>(fs_lock(record, kDataRecordLength, h));
    });
  }
  RecordHeader header() {
    RecordHeader h{};
    // An EXPECT, because ASSERT cannot be used in a function that returns a value; if the read
    // fails, the caller gets zeros.
    EXPECT_EQ(read_header(&h, handle), FS_OK);
    return h;
  }
  // Record 0 beyond the four header numbers, which no record operation may change.
  std::string header_tail() { return platform_test::file_bytes(data_path()).substr(16, kDataRecordLength - 16); }

  int16_t handle = -1;
  FileListEntry list[2];
};

// The order is that of the brace lists in the cases: {2, 2, 6, 3} means next_free 2, in_use 2,
// capacity 6 and last_used 3.
void expect_header(const RecordHeader& got, const RecordHeader& want) {
  EXPECT_EQ(got.next_free, want.next_free);
  EXPECT_EQ(got.in_use, want.in_use);
  EXPECT_EQ(got.capacity, want.capacity);
  EXPECT_EQ(got.last_used, want.last_used);
}

TEST_F(RecordFileTest, DeleteKeepsHeaderInStep) {
  // Deleting 2 of {1, 2, 3} lowers next_free from 4 to 2 and leaves last_used at 3. Deleting the
  // highest record moves last_used down to the next live one: from 4 past the free slots 3 and 2
  // to 1, or to 0 when none is left. An in_use of 0 is not taken below 0.
  struct Case {
    const char* name;
    std::vector<int32_t> live;
    RecordHeader before;
    int32_t record;
    RecordHeader after;
  } cases[] = {
      {"lower record lowers next_free", {1, 2, 3}, {4, 3, 6, 3}, 2, {2, 2, 6, 3}},
      {"highest lowers last_used past free slots", {1, 4}, {2, 2, 6, 4}, 4, {2, 1, 6, 1}},
      {"highest with a live one below", {1, 2, 3}, {4, 3, 6, 3}, 3, {3, 2, 6, 2}},
      {"last record empties the file", {1}, {2, 1, 6, 1}, 1, {1, 0, 6, 0}},
      {"negative counts stay sane", {2}, {3, 0, 6, -5}, 2, {2, 0, 6, -5}},
      {"capacity below last_used", {1, 5}, {2, 2, 3, 5}, 5, {2, 1, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    open_plain();
    lay_out(c.live, c.before);
    const std::string tail = header_tail();
    int32_t record = c.record;
    ASSERT_EQ(lock_record(record, handle), FS_OK);
    EXPECT_EQ(record_op(2, &record, handle, 'D'), 0);
    EXPECT_EQ(record_is_live(c.record, handle), 0);
    expect_header(header(), c.after);
    EXPECT_EQ(header_tail(), tail);
    TearDown();
  }
}

TEST_F(RecordFileTest, DeleteOfFreeSlotChangesNothing) {
  open_plain();
  lay_out({1, 3}, {2, 2, kCapacity, 3});
  const std::string before = platform_test::file_bytes(data_path());
  int32_t record = 2;
  // Deleting a free slot reports success, but in_use must not be lowered a second time.
  EXPECT_EQ(record_op(2, &record, handle, 'D'), 0);
  EXPECT_EQ(platform_test::file_bytes(data_path()), before);
}

TEST_F(RecordFileTest, RecordZeroOfDataPartIsRefused) {
  open_plain();
  lay_out({1}, {2, 1, kCapacity, 1});
  const std::string before = platform_test::file_bytes(data_path());
  // Record 0 holds the header, so a data write there would destroy the counts. 'A' is not listed
  // because it chooses its own slot.
  for (char op : {'D', 'G', 'g', 'P', 'p'}) {
    SCOPED_TRACE(op);
    int32_t record = 0;
    EXPECT_EQ(record_op(2, &record, handle, op), REC_BAD_NUMBER);
    record = -3;
    EXPECT_EQ(record_op(2, &record, handle, op), REC_BAD_NUMBER);
  }
  EXPECT_EQ(platform_test::file_bytes(data_path()), before);
}

TEST_F(RecordFileTest, AddTakesFreeSlotUnderAnyHeader) {
  // The search starts at next_free and wraps: from 4, with 4, 5 and 6 live, it goes on to 1 and
  // takes 2. A next_free of 0 or 99 starts it at 1. In the last successful case the capacity is
  // only 3, yet last_used stays at 5, because a live record is there.
  struct Case {
    const char* name;
    std::vector<int32_t> live;
    RecordHeader before;
    // An in_use equal to the capacity gives REC_FULL even though slots 2 to 6 are free. When the
    // counts promise room that is not there, even a capacity of INT32_MAX on a six-slot file, the
    // search must still end with REC_FULL.
    int16_t result;
    int32_t slot;           // when the add succeeds
    RecordHeader after;     // when it succeeds
  } cases[] = {
      {"from next_free", {1, 2}, {3, 2, 6, 2}, 0, 3, {4, 3, 6, 3}},
      {"wraps to a hole below", {1, 3, 4, 5, 6}, {4, 5, 6, 6}, 0, 2, {3, 6, 6, 6}},
      {"next_free zero", {}, {0, 0, 6, 0}, 0, 1, {2, 1, 6, 1}},
      {"next_free beyond capacity", {}, {99, 0, 6, 0}, 0, 1, {2, 1, 6, 1}},
      {"capacity below last_used", {1, 5}, {2, 2, 3, 5}, 0, 2, {3, 3, 3, 5}},
      {"full by the header", {1}, {2, 6, 6, 1}, REC_FULL, 0, {}},
      {"negative capacity", {}, {1, 0, -4, 0}, REC_FULL, 0, {}},
      {"header counts too few, no slot free", {1, 2, 3, 4, 5, 6}, {1, -3, 6, 6}, REC_FULL, 0, {}},
      {"capacity far beyond the file", {1, 2, 3, 4, 5, 6}, {1, 0, INT32_MAX, 6}, REC_FULL, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    open_plain();
    lay_out(c.live, c.before);
    const std::string before = platform_test::file_bytes(data_path());
    field_put(2, kName, "ADDED", handle);
    // The number passed in is not used; the add puts the slot it took here.
    int32_t record = -1;
    EXPECT_EQ(record_op(2, &record, handle, 'A'), c.result);
    if (c.result == 0) {
      EXPECT_EQ(record, c.slot);
      expect_header(header(), c.after);
      // A live slot is reported as REC_SLOT_IN_USE and a free one as 0, so the result is a code
      // and not a plain yes or no.
      EXPECT_EQ(record_is_live(c.slot, handle), REC_SLOT_IN_USE);
      EXPECT_EQ(platform_test::file_bytes(data_path()).substr(16, kDataRecordLength - 16),
                before.substr(16, kDataRecordLength - 16));
    } else {
      EXPECT_EQ(platform_test::file_bytes(data_path()), before);
    }
    TearDown();
  }
}

TEST_F(RecordFileTest, ReadAndWriteRoundTrip) {
  open_plain();
  lay_out({}, {1, 0, kCapacity, 0});
  field_put(2, kName, "FIRST", handle);
  int32_t record = 0;
  ASSERT_EQ(record_op(2, &record, handle, 'A'), 0);
  field_put(2, kName, "SECOND", handle);
  ASSERT_EQ(record_op(2, &record, handle, 'P'), 0);
  // Empties the buffer, so SECOND can only have come from the file.
  clear_record_part(2, handle);
  ASSERT_EQ(record_op(2, &record, handle, 'g'), 0);
  char name[21];
  field_get(2, kName, name, handle);
  EXPECT_STREQ(name, "SECOND              ");
  // The header record through part 1: capacity is field 3.
  int32_t zero = 0;
  // Record 0 is allowed here because part 1 is the header; only the data part refuses it.
  ASSERT_EQ(record_op(1, &zero, handle, 'G'), 0);
  int32_t capacity = 0;
  field_get(1, 3, &capacity, handle);
  EXPECT_EQ(capacity, kCapacity);
}

TEST_F(RecordFileTest, ReadOfRecordLockedByAnotherStation) {
  open_plain();
  lay_out({1}, {2, 1, kCapacity, 1});
  const auto other = lock_elsewhere(1);
  ASSERT_EQ(other->result(), FS_OK);
  int32_t record = 1;
  // 'g' does not wait: it comes back while the lock is still held.
  EXPECT_EQ(record_op(2, &record, handle, 'g'), FS_LOCKED);

  // 'G' waits for the lock: it comes back only after the other station has let go.
  std::atomic<bool> released{false};
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before the release: once 'G' can get the lock, the flag is already true. In the other
    // order 'G' could return first and the check would fail by chance.
    released = true;
    other->release();
  });
  EXPECT_EQ(record_op(2, &record, handle, 'G'), 0);
  EXPECT_TRUE(released);
  // The thread uses local variables by reference, so it must end before they go.
  releaser.join();
  char code[7];
  field_get(2, kCode, code, handle);
  EXPECT_STREQ(code, "R1    ");
}

TEST_F(RecordFileTest, AddSkipsSlotLockedByAnotherStation) {
  open_plain();
  lay_out({1}, {2, 1, kCapacity, 1});
  const auto other = lock_elsewhere(2);
  ASSERT_EQ(other->result(), FS_OK);
  int32_t record = 0;
  EXPECT_EQ(record_op(2, &record, handle, 'A'), 0);
  // Slot 2 is free but locked, so the add goes on to 3 instead of waiting. next_free becomes 4,
  // and slot 2 stays a hole that a search wrapping round can still find.
  EXPECT_EQ(record, 3);
  expect_header(header(), {4, 2, kCapacity, 3});
}

// A sorted file of 8-byte records, the key 3 bytes at offset 2; records given by key, "" free.
class SortedSearchTest : public RecordsTest {
 protected:
  void write(const std::vector<std::string>& keys) {
    // A test may call write() twice, and the earlier handle would otherwise stay open.
    if (handle >= 0) fs_close(handle);
    std::vector<Record> records;
    for (size_t i = 0; i < keys.size(); ++i) {
      // A slot filled with FF bytes counts as free.
      Record r(8, 0xFF);
      if (!keys[i].empty()) {
        r.assign(8, 0);
        // Three bytes are always copied, so a key that is not empty must have three characters.
        std::memcpy(r.data() + 2, keys[i].data(), 3);
        // The last byte holds the record's number, which tells records with equal keys apart in
        // the buffer.
        r[7] = static_cast<uint8_t>(i + 1);
      }
      records.push_back(r);
    }
    const auto n = static_cast<int32_t>(keys.size());
    const int32_t header[4] = {n + 1, n, n, n};
    write_record_file(path("SORTED.DAT"), 8, header, records);
    std::string name = path("SORTED.DAT");
    ASSERT_EQ(fs_open(name.data(), 0, &handle), FS_OK);
  }
  int32_t search(int32_t low, int32_t high, const char* key, bool first = false) {
    return first ? search_sorted_first(low, high, key, 3, buffer, 8, 2, handle, 1, 0)
                 : search_sorted(low, high, key, 3, buffer, 8, 2, handle, 1, 0);
  }
  int16_t handle = -1;
  uint8_t buffer[8] = {};
};

TEST_F(SortedSearchTest, FindsAndReportsNotFound) {
  write({"AAA", "BBB", "CCC", "DDD", "", "", "", ""});
  struct Case {
    int32_t low, high;
    const char* key;
    // A positive result is the record, 0 means not found and a negative one is a file error with
    // its sign turned. With bounds near INT32_MAX, low + high does not fit in 32 bits, so the
    // middle must be worked out without that sum.
    int32_t found;
  } cases[] = {
      {1, 8, "BBB", 2},
      {1, 8, "DDD", 4},
      {1, 8, "EEE", 0},           // the upper half is free: the skip runs past the bound
      {1, 8, "AA0", 0},
      {0, 4, "AAA", 1},           // record 0 is never taken as a record
      {5, 4, "AAA", 0},           // empty range
      {1, 1000, "ZZZ", -FS_SHORT},  // a range larger than the file
      {INT32_MAX - 10, INT32_MAX, "AAA", -FS_SHORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.low << ".." << c.high);
    EXPECT_EQ(search(c.low, c.high, c.key), c.found);
  }
}

TEST_F(SortedSearchTest, FirstOfEqualKeys) {
  write({"AAA", "BBB", "BBB", "BBB", "CCC"});
  // Halving 1 to 5 lands on record 3, which matches but is not the first, so the search has to go
  // on down to 2 and leave that record in the buffer.
  EXPECT_EQ(search(1, 5, "BBB", true), 2);
  EXPECT_EQ(buffer[7], 2);   // the first match is left in the buffer
  write({"BBB", "BBB", "CCC"});
  // Here the equal keys begin at the lower bound, and the search must stop at 1 without going on
  // to record 0.
  EXPECT_EQ(search(1, 3, "BBB", true), 1);
  EXPECT_EQ(buffer[7], 1);
}

}  // namespace
}  // namespace records_test
