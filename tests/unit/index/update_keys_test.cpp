// Key upkeep of one record through the open-file table: keys built from the current values
// or from the saved copies, and a key index that is not open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/dictionary.h"
#include "records/index_check.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "tests/support/index_fixture.h"
#include "tests/unit/records/records_test_base.h"

namespace {

using records_test::kCode;

// Checks update_keys against a data file and its key index, both reached through the open-file
// table. Each test sets a code with field_put, calls update_keys, and judges the return code or
// the keys that check_index reads back from the index. The fixture files have to be written before
// they are opened, and a failed open in SetUp keeps the test body from running.
class UpdateKeys : public records_test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    records_test::write_keyed_fixture(dir.path(), 20, 16);
    ASSERT_EQ(files.open(), 0);
  }
  void TearDown() override {
    files.close();
    RecordsTest::TearDown();
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> found;
    const IndexReport report = check_index(files.index, &found);
    EXPECT_TRUE(report.sound) << report.problem;
    return found;
  }
  std::string key(const char* code, int32_t record) const {
    return index_test::make_key(code, record, records_test::kKeyLength);
  }

  records_test::KeyedFiles files;
};

TEST_F(UpdateKeys, OldKeyFromSavedCopiesNewKeyFromCurrentValues) {
  ASSERT_EQ(field_put(2, kCode, "ABC", files.data), 0);
  int32_t record = 0;
  ASSERT_EQ(record_op(2, &record, files.data, 'A'), 0);  // enters ABC and saves the copies
  EXPECT_EQ(keys(), std::vector<std::string>{key("ABC", record)});

  ASSERT_EQ(field_put(2, kCode, "XYZ", files.data), 0);
  // The current value is already XYZ, so the index ends up empty only if the removed key was built
  // from the saved ABC.
  EXPECT_EQ(update_keys(record, files.data, -1, -1), 0);
  EXPECT_EQ(keys(), std::vector<std::string>{});
  EXPECT_EQ(update_keys(record, files.data, 0, 1), 0);
  EXPECT_EQ(keys(), std::vector<std::string>{key("XYZ", record)});
  // With 0 as the last argument the key to remove comes from the current XYZ; a second call finds
  // nothing left.
  EXPECT_EQ(update_keys(record, files.data, -1, 0), 0);
  EXPECT_EQ(keys(), std::vector<std::string>{});
  EXPECT_EQ(update_keys(record, files.data, -1, 0), IDX_NOT_FOUND);
}

TEST_F(UpdateKeys, IndexNotOpenGives12) {
  ASSERT_EQ(field_put(2, kCode, "ABC", files.data), 0);
  open_file_table()[files.index].file_number = 255;
  EXPECT_EQ(update_keys(3, files.data, -1, 1), 12);
  EXPECT_EQ(update_keys(3, files.data, 1, 1), 0);  // no key 1: nothing to do
  // The table entry is global, so the number goes back before TearDown closes the files.
  open_file_table()[files.index].file_number = records_test::kIndexFile;
}

}  // namespace
