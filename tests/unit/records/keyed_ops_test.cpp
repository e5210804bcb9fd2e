// Record operations on the keyed fixture: adds enter keys, writes renew changed keys only,
// deletes remove them.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/dos_file.h"
#include "records/file_service.h"
#include "records/index_file.h"
#include "tests/unit/records/records_test_base.h"

namespace records_test {
namespace {

class KeyedOpsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    write_keyed_fixture(dir.path(), 8, 16);
    ASSERT_EQ(files.open(), 0);
  }
  int32_t add(const char* code, const char* name) {
    clear_record_part(2, files.data);
    field_put(2, kCode, code, files.data);
    field_put(2, kName, name, files.data);
    int32_t record = 0;
    EXPECT_EQ(record_op(2, &record, files.data, 'A'), 0);
    return record;
  }
  // The record the index gives for the code, or the negative result.
  int32_t lookup(const char* code) {
    uint8_t text[kKeyLength] = {};
    std::snprintf(reinterpret_cast<char*>(text), sizeof text, "%-6s", code);
    return index_search(text, kCodeLength, 0, files.index);
  }
  // Every key of the index: code -> record.
  std::map<std::string, int32_t> keys() {
    std::map<std::string, int32_t> out;
    uint8_t text[kKeyLength] = {};
    for (int32_t r = index_search(text, 0, 0, files.index); r > 0;
         r = index_search(text, kKeyLength, 1, files.index)) {
      out[std::string(reinterpret_cast<char*>(text), kCodeLength)] = r;
    }
    return out;
  }
  KeyedFiles files;
};

TEST_F(KeyedOpsTest, AddEntersKeys) {
  const int32_t a = add("AAA", "first");
  const int32_t b = add("BBB", "second");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(keys(), (std::map<std::string, int32_t>{{"AAA   ", 1}, {"BBB   ", 2}}));
}

TEST_F(KeyedOpsTest, WriteRenewsOnlyChangedKeys) {
  add("AAA", "first");
  int32_t record = add("BBB", "second");
  ASSERT_EQ(lock_record(record, files.data), 0);
  ASSERT_EQ(record_op(2, &record, files.data, 'G'), 0);
  field_put(2, kName, "renamed", files.data);
  ASSERT_EQ(record_op(2, &record, files.data, 'P'), 0);
  EXPECT_EQ(lookup("BBB"), record);
  field_put(2, kCode, "CCC", files.data);
  ASSERT_EQ(record_op(2, &record, files.data, 'P'), 0);
  unlock_record(record, files.data);
  EXPECT_EQ(keys(), (std::map<std::string, int32_t>{{"AAA   ", 1}, {"CCC   ", 2}}));
  EXPECT_EQ(find_descriptor(2, kCode, files.data)->flag, 'N');
}

TEST_F(KeyedOpsTest, DeleteRemovesTheKeyOfTheRecordOnFile) {
  add("AAA", "first");
  int32_t record = add("BBB", "second");
  add("CCC", "third");
  // The buffer holds another record's values: the key removed is the one read from the file.
  field_put(2, kCode, "ZZZ", files.data);
  ASSERT_EQ(lock_record(record, files.data), 0);
  ASSERT_EQ(record_op(2, &record, files.data, 'D'), 0);
  EXPECT_EQ(keys(), (std::map<std::string, int32_t>{{"AAA   ", 1}, {"CCC   ", 3}}));
  EXPECT_EQ(add("DDD", "fourth"), record);   // the freed slot is taken again
}

// An unclassified failure inside the key upkeep waits at "Touch RTN:" only once the add has
// undone itself and given back the data file's header and the index's: the other stations
// go on meanwhile, and input ending at the prompt ends no update halfway.
TEST_F(KeyedOpsTest, UnknownErrorWaitsForTheKeyWithNoHeaderHeld) {
  add("AAA", "first");
  bool data_free = false, index_free = false;
  auto free_elsewhere = [&](const std::string& name, int record_length) {
    const int16_t other = platform::dos_open(name.c_str(), platform::Share::deny_none);
    const bool lockable = other >= 0 && platform::dos_lock(other, 0, record_length) == 0;
    if (other >= 0) platform::dos_close(other);
    return lockable;
  };
  services_test::ConsoleCapture console;
  {
    services_test::LateKeys typist(console, "Touch RTN:", "\r", [&] {
      data_free = free_elsewhere(path("QPAY0101.DAT"), kDataRecordLength);
      index_free = free_elsewhere(path("QPAY0102.DAT"), open_file(files.index)->record_length);
    });
    // The writes of the add: the header's mark, the record, the index leaf, the header.
    platform::inject_fault(platform::Fault::write, 3, EIO);
    clear_record_part(2, files.data);
    field_put(2, kCode, "BBB", files.data);
    int32_t record = 0;
    EXPECT_EQ(record_op(2, &record, files.data, 'A'), FS_UNCLASSIFIED);
  }
  EXPECT_NE(console.text().find("Unknown Error:Function Code:5: errno:5:"), std::string::npos);
  EXPECT_TRUE(data_free);
  EXPECT_TRUE(index_free);
  EXPECT_EQ(record_is_live(2, files.data), 0);
}

}  // namespace
}  // namespace records_test
