// Whole files written and read through the file services in blocks: every record in order
// across block boundaries, each padded to the record length, a partial record at the end
// left out when reading.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/platform_station.h"
#include "tests/unit/admin/admin_fixture.h"
#include "tools/file_writer.h"

namespace {

TEST(ReadAllRecords, KeepsEveryWholeRecordAcrossBlocks) {
  const std::string dir = temp_dir();
  struct Case {
    int length;
    int records;
    int tail;   // bytes of a partial record after the last whole one
  } cases[] = {{100, 0, 0}, {100, 1, 0}, {100, 327, 0}, {100, 328, 50}, {640, 1000, 639}, {32767, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.records));
    const std::string path = dir + "/BLOCKS.DAT";
    std::string bytes;
    for (int n = 0; n < c.records; ++n) {
      std::string record(c.length, static_cast<char>('a' + n % 26));
      const std::string number = std::to_string(n);   // each record told apart by its number
      record.replace(0, number.size(), number);
      bytes += record;
    }
    bytes += std::string(c.tail, 'z');
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<std::string> records;
    ASSERT_EQ(read_all_records(path, c.length, records), 0);
    ASSERT_EQ(records.size(), static_cast<size_t>(c.records));
    for (int n = 0; n < c.records; ++n) ASSERT_EQ(records[n], bytes.substr(static_cast<size_t>(n) * c.length, c.length)) << n;
  }
  std::vector<std::string> records;
  EXPECT_EQ(read_all_records(dir + "/MISSING.DAT", 100, records), 1);
  remove_tree(dir);
}

TEST(WritePlainRecords, WritesEveryRecordPaddedAcrossBlocks) {
  const std::string dir = temp_dir();
  struct Case {
    int length;
    int records;
  } cases[] = {{100, 1}, {100, 327}, {100, 328}, {100, 1000}, {32767, 3}, {6, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.records));
    const std::string path = dir + "/WRITTEN.DAT";
    std::vector<std::string> records;
    std::string expected;
    for (int n = 0; n < c.records; ++n) {
      records.push_back(std::to_string(n).substr(0, static_cast<size_t>(c.length)));
      expected += records.back() + std::string(c.length - records.back().size(), '\0');
    }
    ASSERT_EQ(write_plain_records(path, c.length, records), 0);
    EXPECT_TRUE(platform_test::file_bytes(path) == expected);
  }
  remove_tree(dir);
}

}  // namespace
