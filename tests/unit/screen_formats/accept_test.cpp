// Accepting typed texts for the current field: the checks of every value type, the rule
// kinds that need no file, and what is stored into the program variable.
#include <cmath>
#include <string>

#include <stdlib.h>

#include <cstdio>

#include "core/numbers.h"
#include "screen/screen_entry.h"
#include "core/app_state.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/unit/screen_formats/screen_format_fixture.h"

namespace {

union Value {
  double real;
  int32_t long_value;
  int16_t short_value;
  uint8_t byte;
  char text[81];
};

class AcceptTest : public ScreenFormatTest {
 protected:
  // Accepts `typed` for a field of the type, width and decimals (and optional rule).
  int16_t accept(char type, uint8_t width, uint8_t decimals, const char* typed,
                 const ScreenItem* rule = nullptr, char justify = 0) {
    ScreenItem f = field(1, 4, 10, 1, width, type);
    f.at(kFieldDecimals) = decimals;
    f.at(kFieldJustify) = static_cast<uint8_t>(justify);
    std::vector<ScreenItem> items = {header(1, 2, 0, 20, 79), f};
    if (rule != nullptr) {
      items[1].at(kFieldHasRule) = 'Y';
      items.push_back(*rule);
    }
    use(items);
    std::memset(&value, 0x5A, sizeof value);
    at(1).value = &value;
    current_field = &at(1);
    std::strcpy(text, typed);
    return accept_field(1, text);
  }
  static ScreenItem rule(char kind) {
    ScreenItem r = item(1, ITEM_RULE, 4, 10);
    r.at(kRuleKind) = static_cast<uint8_t>(kind);
    return r;
  }
  static ScreenItem range(const char* low, const char* high) {
    ScreenItem r = rule('R');
    std::memcpy(&r.at(kRuleLow), low, std::strlen(low));
    std::memcpy(&r.at(kRuleHigh), high, std::strlen(high));
    return r;
  }
  Value value;
  char text[81];
};

TEST_F(AcceptTest, NumberLimitsByType) {
  const struct {
    char type;
    uint8_t width, decimals;
    const char* typed;
    int16_t result;
  } cases[] = {
      {'D', 10, 2, "999999.99", 0},   {'D', 10, 2, "1000000", -1},  {'D', 10, 2, "-999999.99", 0},
      {'D', 10, 2, "-1000000", -1},   {'D', 10, 2, "12.50-", 0},
      {'D', 10, NO_SIGN_COLUMN | 2, "9999999.99", 0}, {'D', 10, NO_SIGN_COLUMN | 2, "10000000", -1},
      {'D', 4, 0, "999", 0},          {'D', 4, 0, "1000", -1},      {'D', 15, 0, "999999999", 0},
      {'D', 15, 0, "1000000000", -1},                               // at most nine integer digits
      {'D', 3, 2, "0", 0},            {'D', 3, 2, "0.01", -1},      // no room for digits at all
      {'D', 10, 2, "abc", -1},
      {'F', 10, 2, "214748.36", 0},   {'F', 10, 2, "214748.37", -1}, {'F', 10, 2, "-214748.36", 0},
      {'I', 6, 0, "2.5", -1},         {'I', 6, 0, "40000", -1},     {'I', 6, 0, "-32768", 0},
      {'I', 6, 0, "32767", 0},        {'I', 6, 0, "x", -1},
      {'Y', 3, 0, "256", -1},         {'Y', 3, 0, "255", 0},        {'Y', 3, 0, "-1", -1},
      {'L', 11, 0, "2147483647", 0},  {'L', 11, 0, "2147483648", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(accept(c.type, c.width, c.decimals, c.typed), c.result)
        << c.type << " " << int(c.width) << " " << c.typed;
}

TEST_F(AcceptTest, StoresByType) {
  ASSERT_EQ(accept('D', 10, 2, "1234.567"), 0);
  EXPECT_DOUBLE_EQ(value.real, 1234.57);       // rounded by the field's rounding byte
  ASSERT_EQ(accept('D', 10, 2, "12.50-"), 0);
  EXPECT_DOUBLE_EQ(value.real, -12.5);
  ASSERT_EQ(accept('I', 6, 0, "-32768"), 0);
  EXPECT_EQ(value.short_value, -32768);
  ASSERT_EQ(accept('L', 8, 0, "123456"), 0);
  EXPECT_EQ(value.long_value, 123456);
  ASSERT_EQ(accept('Y', 3, 0, "255"), 0);
  EXPECT_EQ(value.byte, 255);
  std::memcpy(working_date(), "06.10.24", 9);
  ASSERT_EQ(accept('J', 8, 0, "0301"), 0);
  EXPECT_STREQ(text, "03.01.24");
  EXPECT_EQ(value.real, 36526 + 365 * 24 + 6 + 59);   // a double day number
  ASSERT_EQ(accept('J', 8, 0, "1301"), 0);          // no date: stored as 0
  EXPECT_STREQ(text, "00/00/00");
  EXPECT_EQ(value.real, 0);
  ASSERT_EQ(accept('T', 6, 0, "ab", nullptr, 'L'), 0);
  EXPECT_STREQ(value.text, "ab    ");
  ASSERT_EQ(accept('T', 6, 0, "ab  ", nullptr, 'R'), 0);
  EXPECT_STREQ(value.text, "    ab");
  ASSERT_EQ(accept('C', 6, 0, "ab"), 0);
  EXPECT_EQ(value.byte, 0x5A);                      // nothing stored
  ASSERT_EQ(accept('I', 6, 0, "40000"), -1);
  EXPECT_EQ(value.byte, 0x5A);                      // a rejected text stores nothing
}

TEST_F(AcceptTest, RulesWithoutFiles) {
  ScreenItem list = rule('3');
  list.at(kRuleListCount) = 2;
  std::memcpy(&list.at(kRuleListValues), "A|B|", 4);
  const ScreenItem low_high = range("1", "10");
  const ScreenItem letters = range("B", "D");
  ScreenItem dated = rule('R');
  const struct {
    char type;
    const ScreenItem* rule;
    const char* typed;
    int16_t result;
  } cases[] = {
      {'T', &list, "A", 0},    {'T', &list, "B", 0},   {'T', &list, "AB", -1},
      {'T', &list, "", -1},    {'T', &list, "A|", -1},
      {'I', &low_high, "5", 0}, {'I', &low_high, "10", 0}, {'I', &low_high, "11", -1},
      {'I', &low_high, "0", -1},
      {'T', &letters, "C", 0}, {'T', &letters, "B", 0}, {'T', &letters, "E", -1},
      {'T', &letters, "A", -1},
      {'J', &dated, "1301", -1},   // "00/00/00" fails a date field's rule
  };
  for (const auto& c : cases)
    EXPECT_EQ(accept(c.type, 6, 0, c.typed, c.rule), c.result) << c.type << " " << c.typed;
  ScreenItem record_kind = rule('2');
  EXPECT_EQ(accept('L', 6, 0, "0", &record_kind), -1);   // kind 2 rejects 0
  EXPECT_EQ(accept('L', 6, 0, "-3", &record_kind), -1);
}

// A look-up rule searches the field's file through an index whose header gives the key
// length. A header claiming keys longer than any the rule's own key buffer once held (300
// bytes) is searched like any other: nothing is written beyond the key.
TEST_F(AcceptTest, LookUpRuleOnAnIndexOfLongKeys) {
  using namespace records_test;
  platform_test::TempDir dir;
  setenv("AUSER", dir.path(), 1);
  constexpr int kLongKey = 300, kMaxKeys = 4;
  std::vector<FileSpec> files = keyed_files();
  files[1].record_length = static_cast<uint16_t>(6 + kMaxKeys * (kLongKey + 4));
  write_path_table(dir.path(), {dir.path()});
  write_dictionary(std::string(dir.path()) + "QPAY01FR.DAT", files);
  write_data_file(std::string(dir.path()) + "QPAY0101.DAT", kDataRecordLength, 4);
  const std::string index = std::string(dir.path()) + "QPAY0102.DAT";
  write_index_file(index, kLongKey, kMaxKeys, 4);
  // One leaf, node 1, holding one key of record 1.
  const int node = files[1].record_length;
  std::string leaf(static_cast<size_t>(node), '\0');
  leaf[1] = 1;
  std::memset(&leaf[6], 'Z', kLongKey - 4);
  leaf[6 + kLongKey - 1] = 1;
  FILE* f = std::fopen(index.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  const uint8_t root[6] = {0, 0, 0, 1, 0, 1};   // root 1, height 1
  const uint8_t in_use[4] = {0, 0, 0, 1};
  std::fseek(f, 4, SEEK_SET);
  std::fwrite(in_use, 1, 4, f);
  std::fseek(f, 16, SEEK_SET);
  std::fwrite(root, 1, 6, f);
  std::fseek(f, node, SEEK_SET);
  std::fwrite(leaf.data(), 1, leaf.size(), f);
  std::fclose(f);
  KeyedFiles open_files;
  ASSERT_EQ(open_files.open(), 0);
  ScreenItem exists = rule('1');
  std::memcpy(&exists.at(kRuleApplication), "QPAY", 5);
  exists.at(kRuleFile) = kIndexFile;
  EXPECT_EQ(accept('T', 6, 0, "ABLE", &exists), -1);   // not on file
  open_files.close();
  unsetenv("AUSER");
}

}  // namespace
