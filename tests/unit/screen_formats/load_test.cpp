// Loading a program's items from a screen-format file: the start index, the keyed search
// behind it, and files whose counts or pointers are wrong.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/show_message.h"
#include "records/byte_order.h"
#include "records/message.h"
#include "records/pool.h"
#include "screen/screen_format.h"
#include "tests/support/services_fixture.h"

namespace {

using Record = std::vector<uint8_t>;

Record disk_item(uint8_t program, uint8_t screen, uint8_t type, uint8_t row, uint8_t col) {
  Record r(kScreenItemLength, 0);
  r[0] = program;
  r[2] = screen;
  r[3] = type;
  r[4] = row;
  r[5] = col;
  return r;
}
Record program_header(uint8_t program, uint16_t records, uint16_t variables) {
  Record r = disk_item(program, 0, ITEM_SCREEN, 0, 0);
  put_be16(&r[kProgramRecords], records);
  put_be16(&r[kProgramVariables], variables);
  return r;
}
Record variable_field(uint8_t program, uint8_t screen, uint8_t row, uint16_t number) {
  Record r = disk_item(program, screen, ITEM_FIELD, row, 10);
  put_be16(&r[kFieldNumber], number);
  r[kFieldSource] = 'V';
  r[kFieldWidth] = 5;
  r[kFieldType] = 'I';
  return r;
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    char pattern[] = "/tmp/screen_formats_XXXXXX";
    dir_ = mkdtemp(pattern);
    setenv("AFILES", (dir_ + "/").c_str(), 1);
    reset_app_state();
    std::memcpy(app.application_code, "QPAY", 5);
    reset_screen_layout();
    message_hold = 1;
    // Program 3: header, screen 1 with a text and two variable fields; program 5: header and
    // one screen; then the start index.
    items_ = {program_header(3, 5, 2),
              disk_item(3, 1, ITEM_SCREEN, 2, 0),
              disk_item(3, 1, ITEM_TEXT, 3, 5),
              variable_field(3, 1, 4, 1),
              variable_field(3, 1, 5, 2),
              program_header(5, 2, 0),
              disk_item(5, 2, ITEM_SCREEN, 2, 0)};
    index_.assign(kScreenItemLength, 0);
    put_be32(&index_[4 * 3], 1);
    put_be32(&index_[4 * 5], 6);
  }
  void TearDown() override {
    message_hold = 0;
    reset_screen_layout();
    pool_reset();
    unsetenv("AFILES");
    std::string file = dir_ + "/QPAYSCFM.DAT";
    unlink(file.c_str());
    rmdir(dir_.c_str());
  }
  void write_file() {
    Record header(kScreenItemLength, 0);
    put_be32(&header[12], last_used_ != 0 ? last_used_ : static_cast<int32_t>(items_.size()));
    std::string bytes(header.begin(), header.end());
    for (const Record& r : items_) bytes.append(r.begin(), r.end());
    bytes.append(index_.begin(), index_.end());
    services_test::write_file(dir_ + "/QPAYSCFM.DAT", bytes);
  }
  int16_t load(uint8_t program) {
    write_file();
    app.program_number = program;
    return load_screen_formats();
  }
  static int table_length() {
    int n = 0;
    while (screen_layout().items[n].screen != kEndScreen) ++n;
    return n;
  }

  std::string dir_;
  std::vector<Record> items_;
  Record index_;
  int32_t last_used_ = 0;   // the header's N; 0: the number of items
};

TEST_F(LoadTest, ThroughTheStartIndex) {
  ASSERT_EQ(load(3), 0);
  const LayoutControl& block = screen_layout();
  EXPECT_EQ(block.handle, -1);
  EXPECT_EQ(block.count, 7);
  ASSERT_EQ(table_length(), 5);
  const ScreenItem* text = find_item(1, ITEM_TEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->row, 3);
  EXPECT_EQ(text->col, 5);
  // Every variable field has its own zeroed slot.
  void* one = value_pointer('S', 1, 1);
  void* two = value_pointer('S', 1, 2);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_EQ(*static_cast<int16_t*>(one), 0);
  EXPECT_EQ(find_item(1, ITEM_SCREEN)->value, nullptr);
  ASSERT_EQ(load(5), 0);   // loading again replaces the table
  EXPECT_EQ(table_length(), 2);
  EXPECT_EQ(find_item(1, ITEM_TEXT), nullptr);
}

TEST_F(LoadTest, KeyedSearchBehindABadIndex) {
  const struct {
    const char* what;
    void (*spoil)(Record& index);
  } cases[] = {
      {"free index record", [](Record& index) { std::memset(index.data(), 0xFF, 6); }},
      {"start beyond N", [](Record& index) { put_be32(&index[4 * 3], 99); }},
      {"start at another program", [](Record& index) { put_be32(&index[4 * 3], 6); }},
      {"start at an item", [](Record& index) { put_be32(&index[4 * 3], 2); }},
      {"no start", [](Record& index) { put_be32(&index[4 * 3], 0); }},
  };
  for (const auto& c : cases) {
    SetUp();
    c.spoil(index_);
    ASSERT_EQ(load(3), 0) << c.what;
    EXPECT_EQ(table_length(), 5) << c.what;
    EXPECT_NE(find_item(1, ITEM_TEXT), nullptr) << c.what;
    TearDown();
  }
}

TEST_F(LoadTest, CountsThatDisagreeWithTheRecords) {
  items_[0] = program_header(3, 40, 0);   // more records than the program has, no variables
  ASSERT_EQ(load(3), 0);
  EXPECT_EQ(table_length(), 5);            // stops at program 5's header
  EXPECT_NE(value_pointer('S', 1, 2), nullptr);
  items_[5] = program_header(5, 9, 0);     // runs past N into the start index
  ASSERT_EQ(load(5), 0);
  EXPECT_EQ(table_length(), 2);
  // N as high as a record number goes: no start index lies beyond it, and the keyed search
  // runs into the end of the file.
  last_used_ = INT32_MAX;
  EXPECT_EQ(load(3), 5);
  EXPECT_EQ(screen_layout().items, nullptr);
}

// Program 3's fields repeat once, its occurrence 2 at row 10 (a repetition item after them).
void repeat_fields(std::vector<Record>& items, Record& index) {
  put_be32(&items[3][kFieldRepeats], 1);
  Record pairs = disk_item(3, 1, ITEM_REPEAT, 4, 10);
  pairs[kRepeatCount] = 1;
  pairs[kRepeatPairs] = 10;
  pairs[kRepeatPairs + 1] = 10;
  items.insert(items.begin() + 5, pairs);
  put_be16(&items[0][kProgramRecords], 6);
  put_be32(&index[4 * 5], 7);
}

// Every position an item gives is checked at loading: one off the 80 x 24 screen makes the
// file damaged (47) and leaves nothing loaded, so no drawing or entry routine is handed it.
TEST_F(LoadTest, PositionsOffTheScreen) {
  using Items = std::vector<Record>;
  const struct {
    const char* what;
    int16_t result;
    void (*spoil)(Items& items, Record& index);
  } cases[] = {
      {"every position on the screen", 0, [](Items&, Record&) {}},
      {"a field reaching the last column", 0, [](Items& items, Record&) { items[3][5] = 75; }},
      {"a repeated field", 0, repeat_fields},
      {"a field at column 80", 47, [](Items& items, Record&) { items[3][5] = 80; }},
      {"a field at column 161 (the editor's look-up column 81)", 47,
       [](Items& items, Record&) { items[3][5] = 161; }},
      {"a field running past column 79", 47, [](Items& items, Record&) { items[3][5] = 76; }},
      {"a text at row 24", 47, [](Items& items, Record&) { items[2][4] = 24; }},
      {"a line ending at column 80", 47,
       [](Items& items, Record&) {
         items[2][3] = ITEM_LINE;
         items[2][kLineLastRow] = 3;
         items[2][kLineLastCol] = 80;
       }},
      {"a screen reaching row 24", 47, [](Items& items, Record&) { items[1][kScreenLastRow] = 24; }},
      {"a repetition pair at column 200", 47,
       [](Items& items, Record& index) {
         repeat_fields(items, index);
         items[5][kRepeatPairs + 1] = 200;
       }},
      {"a repeated field moved off the screen", 47,
       [](Items& items, Record& index) {
         repeat_fields(items, index);
         items[5][kRepeatPairs] = 23;   // the second field would be at row 24
       }},
  };
  for (const auto& c : cases) {
    SetUp();
    c.spoil(items_, index_);
    EXPECT_EQ(load(3), c.result) << c.what;
    EXPECT_EQ(screen_layout().items == nullptr, c.result != 0) << c.what;
    TearDown();
  }
}

TEST_F(LoadTest, Failures) {
  EXPECT_EQ(load(7), 44);   // no such program
  EXPECT_EQ(screen_layout().items, nullptr);
  items_.clear();
  EXPECT_EQ(load(3), 44);
  unsetenv("AFILES");
  EXPECT_EQ(load_screen_formats(), 1);     // no file in the current directory
  EXPECT_EQ(screen_layout().items, nullptr);
}

}  // namespace
