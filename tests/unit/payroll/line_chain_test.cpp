// Line chains over a table of chains in real files: the insertion point and duplicate test,
// the page placement after an insertion and a removal, link, unlink and move with the
// chain's links and the owner's ends as the next reader finds them, a full line file, a
// damaged chain met by every walk, and changes failing at each read and write.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/show_message.h"
#include "payroll/line_chain.h"
#include "platform/dos_file.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tests/support/platform_station.h"
#include "tests/support/records_fixture.h"
#include "tests/support/services_fixture.h"

namespace records_test {
namespace {

using platform::Fault;
using platform::fault_calls;
using platform::inject_fault;
using platform::reset_faults;

// Work orders (file 11) and their pay type lines (file 17), as the payroll dictionary has
// the fields the chains use.
constexpr int kOwnerLength = 24;
constexpr int kLineLength = 32;
constexpr int32_t kOwners = 3;
const std::vector<FieldSpec> kHeader = {{1, 'J', 4}, {2, 'J', 4}, {3, 'J', 4}, {4, 'J', 4}};

void write_fixture(const std::string& directory, int32_t line_capacity) {
  write_path_table(directory, {directory});
  write_dictionary(directory + "QPAY01FR.DAT",
                   {FileSpec{FILE_COST_CENTERS, kOwnerLength, 'M', 1, {}, kHeader,
                             {{260, 'T', 8}, {8, 'L', 4}, {9, 'L', 4}, {10, 'L', 4}, {11, 'L', 4}}},
                    FileSpec{FILE_PAY_LINES, kLineLength, 'M', 1, {}, kHeader,
                             {{308, 'Y', 1}, {5, 'L', 4}, {6, 'L', 4}, {7, 'L', 4},
                              {309, 'I', 2}, {49, 'T', 6}, {290, 'Y', 1}, {310, 'D', 8}}}});
  write_data_file(directory + "QPAY0111.DAT", kOwnerLength, kOwners);
  write_data_file(directory + "QPAY0117.DAT", kLineLength, line_capacity);
}

// A line's key fields: "pay type/code/union".
struct Key {
  int item = 0;
  const char* code = "";
  int union_number = 0;
};
std::string text_of(const Key& k) {
  return std::to_string(k.item) + "/" + k.code + "/" + std::to_string(k.union_number);
}

// The changed fields a test's store routine puts into the line (change_line).
int16_t line_file = -1;
Key stored{0, "", 0};
void store_key() {
  const auto item = static_cast<int16_t>(stored.item);
  field_put(PART_DATA, LN_PAY_TYPE, &item, line_file);
  field_put(PART_DATA, LN_WC_CODE, stored.code, line_file);
}

class LineChains : public ::testing::Test {
 protected:
  void SetUp() override { open(40); }
  void TearDown() override {
    reset_faults();
    clear_open_file_table();
    services_test::reset_records_state();
  }
  void open(int32_t line_capacity) {
    clear_open_file_table();
    services_test::reset_records_state();
    setenv("AUSER", dir.path(), 1);
    message_hold = 1;
    write_fixture(dir.path(), line_capacity);
    ASSERT_EQ(open_file_list("QPAY", "01", list), 0);
    line_file = lines;
    for (int32_t o = 1; o <= kOwners; ++o) {
      clear_record_part(PART_DATA, owners);
      field_put(PART_DATA, 260, "WO", owners);
      int32_t record = 0;
      ASSERT_EQ(record_op(PART_DATA, &record, owners, 'A'), 0);
    }
  }
  // The chain of owner 1 as the files hold it now.
  LineChain chain(int32_t owner = 1) {
    int32_t record = owner;
    EXPECT_EQ(record_op(PART_DATA, &record, owners, 'G'), 0);
    return line_chain(lines, kPayLineChain, owners, owner, FILE_COST_CENTERS);
  }
  // Writes `keys` as the chain of `owner`, each line linked to the one before, straight
  // through the record layer; gives their records.
  std::vector<int32_t> build(const std::vector<Key>& keys, int32_t owner = 1) {
    std::vector<int32_t> records;
    for (const Key& k : keys) {
      clear_record_part(PART_DATA, lines);
      put_line_fields(k, owner, records.empty() ? 0 : records.back());
      int32_t record = 0;
      EXPECT_EQ(record_op(PART_DATA, &record, lines, 'A'), 0);
      if (!records.empty()) set(records.back(), LN_NEXT, record);
      records.push_back(record);
    }
    int32_t o = owner;
    record_op(PART_DATA, &o, owners, 'G');
    const int32_t first = records.empty() ? 0 : records.front(), last = records.empty() ? 0 : records.back();
    field_put(PART_DATA, CC_FIRST_PAY_LINE, &first, owners);
    field_put(PART_DATA, CC_LAST_PAY_LINE, &last, owners);
    EXPECT_EQ(record_op(PART_DATA, &o, owners, 'P'), 0);
    return records;
  }
  void put_line_fields(const Key& k, int32_t owner, int32_t previous) {
    const uint8_t kind = FILE_COST_CENTERS;
    const auto item = static_cast<int16_t>(k.item);
    const auto union_number = static_cast<uint8_t>(k.union_number);
    field_put(PART_DATA, LN_PAY_OWNER_KIND, &kind, lines);
    field_put(PART_DATA, LN_OWNER, &owner, lines);
    field_put(PART_DATA, LN_PREVIOUS, &previous, lines);
    field_put(PART_DATA, LN_PAY_TYPE, &item, lines);
    field_put(PART_DATA, LN_WC_CODE, k.code, lines);
    field_put(PART_DATA, LN_UNION, &union_number, lines);
  }
  // A long field of a line, rewritten as a damaged file might hold it.
  void set(int32_t line, int16_t field, int32_t value) {
    ASSERT_EQ(record_op(PART_DATA, &line, lines, 'G'), 0);
    field_put(PART_DATA, field, &value, lines);
    ASSERT_EQ(record_op(PART_DATA, &line, lines, 'P'), 0);
  }
  // The line `k` built in the line area for link_line.
  void prepare(const Key& k, int32_t owner = 1) {
    clear_record_part(PART_DATA, lines);
    put_line_fields(k, owner, 0);
  }
  static void key(const Key& k, uint8_t* out) { pay_line_key(k.item, k.code, k.union_number, out); }

  // The chain of owner 1 read back, forwards, checked against its previous links, its ends
  // and the live lines: "1/3632/0 2/5403/1", or what is wrong with it.
  std::string contents() {
    LineChain c = chain();
    std::string out, problem;
    int32_t previous = 0;
    int count = 0;
    for (int32_t line = c.first; line != 0 && count <= c.capacity; ++count) {
      if (read_chain_line(c, line) != 0) return "damaged at " + std::to_string(line);
      int32_t back = 0, next = 0;
      int16_t item = 0;
      uint8_t union_number = 0;
      char code[7] = {};
      field_get(PART_DATA, LN_PREVIOUS, &back, lines);
      field_get(PART_DATA, LN_NEXT, &next, lines);
      field_get(PART_DATA, LN_PAY_TYPE, &item, lines);
      field_get(PART_DATA, LN_WC_CODE, code, lines);
      field_get(PART_DATA, LN_UNION, &union_number, lines);
      if (back != previous) problem += " line " + std::to_string(line) + " previous " + std::to_string(back);
      std::string trimmed = code;
      trimmed.erase(trimmed.find_last_not_of(' ') + 1);
      out += (out.empty() ? "" : " ") + text_of({item, trimmed.c_str(), union_number});
      previous = line;
      line = next;
    }
    if (previous != c.last) problem += " last " + std::to_string(c.last);
    if (live_lines() != count) problem += " live " + std::to_string(live_lines());
    return out + problem;
  }
  // The keys of `walked` lines, "1//0 2//0".
  std::string forward(const std::vector<int32_t>& walked) {
    std::string out;
    LineChain c = chain();
    for (int32_t line : walked) {
      read_chain_line(c, line);
      uint8_t k[kMaxLineKeyLength];
      pay_line_key_of(lines, k);
      char code[7] = {};
      std::memcpy(code, k + 2, 6);
      out += (out.empty() ? "" : " ") + text_of({k[0] << 8 | k[1], code, k[8]});
    }
    return out;
  }
  // The chain as contents() gives it after the next user with the owner's lock settled it.
  std::string settled_contents() {
    LineChain c = chain();
    const int16_t result = settle_chain(c);
    return result == 0 ? contents() : "settling failed: " + std::to_string(result);
  }
  // Live slots of the line file (the header's count may wait for its next holder).
  int live_lines() {
    int live = 0;
    for (int32_t n = 1; n <= chain().capacity; ++n) live += record_is_live(n, lines) == REC_SLOT_IN_USE;
    return live;
  }

  platform_test::TempDir dir;
  int16_t owners = -1, lines = -1;
  FileListEntry list[3] = {{FILE_COST_CENTERS, 0, 0, &owners}, {FILE_PAY_LINES, 0, 0, &lines}, {0, 0, 0, nullptr}};
};

// Lines 1..5 of owner 1, in key order.
const std::vector<Key> kChain = {
    {1, "3632", 0}, {1, "5403", 1}, {1, "5403", 12}, {2, "5403", 1}, {9, "", 0},
};

TEST_F(LineChains, InsertionPointWalksBackFromTheLastLine) {
  const struct Case {
    const char* what;
    Key key;
    int32_t skip;
    int16_t result;
    int32_t current;
  } cases[] = {
      {"below every line: in front of the first", {1, "", 0}, 0, 0, 0},
      {"above every line: behind the last", {12, "", 0}, 0, 0, 5},
      {"between two pay types", {1, "8810", 0}, 0, 0, 3},
      {"the union decides between equal codes", {1, "5403", 5}, 0, 0, 2},
      {"no code sorts before every code", {2, "", 0}, 0, 0, 3},
      {"an equal key is a duplicate", {1, "5403", 12}, 0, LINE_DUPLICATE, 0},
      {"a code typed with blanks is the code", {1, "5403  ", 1}, 0, LINE_DUPLICATE, 0},
      {"the line being changed is passed over", {1, "5403", 12}, 3, 0, 2},
      {"and so is its place in the walk", {1, "5403", 13}, 3, 0, 2},
      {"a changed first line may go in front", {1, "", 0}, 1, 0, 0},
  };
  build(kChain);
  build({{1, "5403", 3}}, 2);   // another owner's line with a key between
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineChain ch = chain();
    ch.current = -1;
    uint8_t k[kMaxLineKeyLength];
    key(c.key, k);
    EXPECT_EQ(find_insertion_point(ch, kPayLineOrder, k, c.skip), c.result);
    if (c.result == 0) {
      EXPECT_EQ(ch.current, c.current);
    }
  }
  LineChain empty = chain(3);
  uint8_t k[kMaxLineKeyLength];
  key({1, "", 0}, k);
  empty.current = -1;
  EXPECT_EQ(find_insertion_point(empty, kPayLineOrder, k, 0), 0);
  EXPECT_EQ(empty.current, 0);
}

TEST_F(LineChains, LinkUnlinkAndMoveKeepTheChainAndItsEnds) {
  const struct Case {
    const char* what;
    std::vector<Key> before;
    char operation;   // L link `key`, U unlink line `line`, M move line `line` to `key`'s place
    Key key;
    int32_t line;
    const char* after;
  } cases[] = {
      {"link into an empty chain", {}, 'L', {4, "", 0}, 0, "4//0"},
      {"link in front", {{2, "", 0}, {3, "", 0}}, 'L', {1, "", 0}, 0, "1//0 2//0 3//0"},
      {"link behind the last", {{2, "", 0}, {3, "", 0}}, 'L', {4, "", 0}, 0, "2//0 3//0 4//0"},
      {"link between", {{2, "", 0}, {3, "", 0}}, 'L', {2, "8810", 0}, 0, "2//0 2/8810/0 3//0"},
      {"unlink the only line", {{2, "", 0}}, 'U', {}, 1, ""},
      {"unlink the first", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'U', {}, 1, "2//0 3//0"},
      {"unlink the last", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'U', {}, 3, "1//0 2//0"},
      {"unlink the middle", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'U', {}, 2, "1//0 3//0"},
      {"move the first behind the last", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'M', {5, "", 0}, 1,
       "2//0 3//0 5//0"},
      {"move the last in front", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'M', {0, "", 0}, 3,
       "0//0 1//0 2//0"},
      {"move a line past its neighbour", {{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}}, 'M',
       {3, "8810", 0}, 2, "1//0 3//0 3/8810/0 4//0"},
      {"a change that keeps the place", {{1, "", 0}, {2, "", 0}, {3, "", 0}}, 'M', {2, "8810", 0}, 2,
       "1//0 2/8810/0 3//0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(40);
    const std::vector<int32_t> records = build(c.before);
    LineChain ch = chain();
    uint8_t k[kMaxLineKeyLength];
    key(c.key, k);
    if (c.operation == 'L') {
      ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, 0), 0);
      prepare(c.key);
      ASSERT_EQ(link_line(ch), 0);
      EXPECT_GT(ch.line, 0);
    } else if (c.operation == 'U') {
      ch.line = c.line;
      ASSERT_EQ(unlink_line(ch), 0);
    } else {
      ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, c.line), 0);
      ch.line = c.line;
      stored = c.key;
      ASSERT_EQ(change_line(ch, store_key), 0);
    }
    EXPECT_EQ(contents(), c.after);
    // The ends as the owner record holds them, read fresh, agree with the chain's.
    const LineChain fresh = chain();
    EXPECT_EQ(fresh.first, ch.first);
    EXPECT_EQ(fresh.last, ch.last);
  }
}

// A station that only looks at a chain (Repeat Add Deds. reading its source employee)
// and meets a line another station changed after it read the owner starts over from the
// owner's ends as they are now; a chain that stays damaged is named after three walks.
TEST_F(LineChains, ALookingWalkStartsOverWhenTheChainChangedMeanwhile) {
  const std::vector<int32_t> records = build({{1, "", 0}, {2, "", 0}, {3, "", 0}});
  LineChain looked = chain();
  LineChain changed = chain();
  changed.line = records[0];
  ASSERT_EQ(unlink_line(changed), 0);
  std::vector<int32_t> seen;
  int starts = 0;
  auto visit = [&](int32_t line) {
    if (line == 0) ++starts, seen.clear();
    else seen.push_back(line);
  };
  EXPECT_EQ(look_along_chain(looked, visit), 0);
  EXPECT_EQ(seen, (std::vector<int32_t>{records[1], records[2]}));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(looked.first, records[1]);

  set(records[2], LN_NEXT, records[0]);
  LineChain damaged = chain();
  starts = 0;
  EXPECT_EQ(look_along_chain(damaged, visit), MSG_CHAIN_DAMAGED);
  EXPECT_EQ(starts, 2);
}

TEST_F(LineChains, AFullLineFileRefusesALinkAndMovesALine) {
  open(3);
  build({{1, "", 0}, {2, "", 0}, {3, "", 0}});
  LineChain ch = chain();
  uint8_t k[kMaxLineKeyLength];
  key({4, "", 0}, k);
  ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, 0), 0);
  prepare({4, "", 0});
  EXPECT_EQ(link_line(ch), REC_FULL);
  EXPECT_EQ(contents(), "1//0 2//0 3//0");
  // The same record goes to its new place: no slot is needed.
  ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, 1), 0);
  ch.line = 1;
  stored = {4, "", 0};
  ASSERT_EQ(change_line(ch, store_key), 0);
  EXPECT_EQ(contents(), "2//0 3//0 4//0");
}

// A walk that meets the damage says so with message 225 and stops: no loop, no line of
// another owner; the insertion point walks the previous links, the list and the page the
// next links. A delete of a damaged chain deletes nothing.
TEST_F(LineChains, ADamagedChainStopsEveryWalkThatMeetsIt) {
  const struct Case {
    const char* what;
    int32_t line;
    int16_t field;
    int32_t value;
    int16_t insertion, list, page;
  } cases[] = {
      {"previous links in a circle", 2, LN_PREVIOUS, 4, MSG_CHAIN_DAMAGED, 0, 0},
      {"next links in a circle", 4, LN_NEXT, 2, 0, MSG_CHAIN_DAMAGED, MSG_CHAIN_DAMAGED},
      {"a previous link to another owner's line", 3, LN_PREVIOUS, 6, MSG_CHAIN_DAMAGED, 0, 0},
      {"a next link to another owner's line", 3, LN_NEXT, 6, 0, MSG_CHAIN_DAMAGED, MSG_CHAIN_DAMAGED},
      {"a next link to a free slot", 3, LN_NEXT, 30, 0, MSG_CHAIN_DAMAGED, MSG_CHAIN_DAMAGED},
      {"a previous link beyond the file", 3, LN_PREVIOUS, 400, MSG_CHAIN_DAMAGED, 0, 0},
      {"a previous link to a line of the chain before it", 3, LN_PREVIOUS, 1, 0, 0, 0},
      {"a line in the middle that says it is the first", 3, LN_PREVIOUS, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(40);
    build(kChain);
    build({{1, "5403", 3}}, 2);
    set(c.line, c.field, c.value);
    LineChain ch = chain();
    uint8_t k[kMaxLineKeyLength];
    key({1, "", 0}, k);
    EXPECT_EQ(find_insertion_point(ch, kPayLineOrder, k, 0), c.insertion);
    std::vector<int32_t> all;
    EXPECT_EQ(chain_lines(ch, &all), c.list);
    LinePage page;
    EXPECT_EQ(fill_page(ch, page), c.page);
    const std::string files = platform_test::file_bytes(std::string(dir.path()) + "QPAY0117.DAT");
    // The damaged line is not taken out on the word of its previous link; a list the
    // next links cannot walk is not deleted.
    if (c.field == LN_PREVIOUS) {
      ch = chain();
      ch.line = c.line;
      EXPECT_EQ(unlink_line(ch), MSG_CHAIN_DAMAGED);
    } else {
      EXPECT_EQ(delete_chain(ch), MSG_CHAIN_DAMAGED);
    }
    EXPECT_EQ(platform_test::file_bytes(std::string(dir.path()) + "QPAY0117.DAT"), files);
  }
}

// Pages of 3 rows over a chain of 7 lines, keys 10, 20, ... 70 (pay type numbers).
class Pages : public LineChains {
 protected:
  std::vector<int32_t> records;
  void build_pages() {
    std::vector<Key> keys;
    for (int item = 10; item <= 70; item += 10) keys.push_back({item, "", 0});
    records = build(keys);
  }
  // The pay types of the page's rows, "10 20 30".
  std::string shown(const LinePage& page) {
    std::string out;
    LineChain ch = chain();
    for (int r = 0; r < page.size && page.rows[r] != 0; ++r) {
      read_chain_line(ch, page.rows[r]);
      int16_t item = 0;
      field_get(PART_DATA, LN_PAY_TYPE, &item, lines);
      out += (out.empty() ? "" : " ") + std::to_string(item);
    }
    return out;
  }
  // Fresh files with the chain, and its page filled from the line with pay type `from` (10
  // or 0: from the first).
  LinePage page_from(int from) {
    open(40);
    build_pages();
    LinePage page;
    page.size = 3;
    page.start = from <= 10 ? 0 : records[from / 10 - 2];
    EXPECT_EQ(fill_page(chain(), page), 0);
    return page;
  }
};

TEST_F(Pages, RPagesThroughTheChainAndBackToTheFirst) {
  build_pages();
  LinePage page;
  page.size = 3;
  std::vector<std::string> pages;
  for (int n = 0; n < 5; ++n) {
    ASSERT_EQ(fill_page(chain(), page), 0);
    pages.push_back(shown(page));
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"10 20 30", "40 50 60", "70", "10 20 30", "40 50 60"}));
}

TEST_F(Pages, AnInsertedLineIsShown) {
  const struct Case {
    const char* what;
    int page_from;   // the page shown before: from pay type n (0 the first)
    int added;       // the pay type added
    const char* shown;
  } cases[] = {
      {"below row 1: the page begins with it", 40, 35, "35 40 50"},
      {"within a full page: the page keeps its first line", 40, 45, "40 45 50"},
      {"behind a full page: the page begins with it", 10, 35, "35 40 50"},
      {"on a short page: the page keeps its first line", 70, 75, "70 75"},
      {"in front of the chain", 10, 5, "5 10 20"},
      {"at the end of a full page that ends the chain", 50, 80, "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePage page = page_from(c.page_from);
    LineChain ch = chain();
    uint8_t k[kMaxLineKeyLength];
    key({c.added, "", 0}, k);
    ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, 0), 0);
    prepare({c.added, "", 0});
    ASSERT_EQ(link_line(ch), 0);
    ASSERT_EQ(place_page_after_insertion(ch, kPayLineOrder, page), 0);
    EXPECT_EQ(shown(page), c.shown);
  }
  // The first line of an empty chain.
  open(40);
  LinePage page;
  page.size = 3;
  LineChain ch = chain();
  ASSERT_EQ(fill_page(ch, page), 0);
  prepare({10, "", 0});
  ASSERT_EQ(link_line(ch), 0);
  ASSERT_EQ(place_page_after_insertion(ch, kPayLineOrder, page), 0);
  EXPECT_EQ(shown(page), "10");
}

TEST_F(Pages, AMovedLineIsShownAlsoWhenItWasARowOfThePage) {
  const struct Case {
    const char* what;
    int page_from;
    int moved;     // the pay type of the line changed
    int to;        // its new pay type
    const char* shown;
  } cases[] = {
      {"row 1 moved behind the page", 40, 40, 65, "65 70"},
      {"the last row moved within the page's reach", 40, 60, 65, "40 50 65"},
      {"the last row moved behind the page", 40, 60, 75, "75"},
      {"a row moved within the page", 40, 50, 55, "40 55 60"},
      {"a line behind the page moved onto it", 40, 70, 45, "40 45 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePage page = page_from(c.page_from);
    LineChain ch = chain();
    uint8_t k[kMaxLineKeyLength];
    key({c.to, "", 0}, k);
    ch.line = records[c.moved / 10 - 1];
    ASSERT_EQ(find_insertion_point(ch, kPayLineOrder, k, ch.line), 0);
    stored = {c.to, "", 0};
    ASSERT_EQ(change_line(ch, store_key), 0);
    ASSERT_EQ(place_page_after_insertion(ch, kPayLineOrder, page), 0);
    EXPECT_EQ(shown(page), c.shown);
  }
}

TEST_F(Pages, AfterARemovalThePageKeepsItsPlace) {
  const struct Case {
    const char* what;
    int page_from;
    int row;         // the row removed
    const char* shown;
  } cases[] = {
      {"row 1: the page begins with the line that followed it", 40, 1, "50 60 70"},
      {"another row: the page keeps its first line", 40, 2, "40 60 70"},
      {"row 1 of the first page", 0, 1, "20 30 40"},
      {"the only row of the last page: back to the first page", 70, 1, "10 20 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePage page = page_from(c.page_from);
    LineChain ch = chain();
    ch.line = page.rows[c.row - 1];
    ASSERT_EQ(read_chain_line(ch, ch.line), 0);
    int32_t previous = 0;
    field_get(PART_DATA, LN_PREVIOUS, &previous, lines);
    ASSERT_EQ(unlink_line(ch), 0);
    ASSERT_EQ(place_page_after_removal(ch, page, c.row, previous), 0);
    ASSERT_EQ(fill_page(ch, page), 0);
    EXPECT_EQ(shown(page), c.shown);
  }
}

// A link, an unlink, a move and the delete of a chain failing at each of their calls in
// turn: a change that reports a failure leaves the chain as it was (a chain being deleted:
// the lines not yet deleted), one that succeeds as it should be once the next user settled
// the mark a failing last write may leave.
// The changes of a chain of lines 1..4 that the trials make fail.
const struct ChainChangeCase {
  const char* what;
  const char* after;
  int16_t (*change)(LineChain&, int16_t lines);
} kChanges[] = {
    {"link", "1//0 2//0 2/8810/0 3//0 4//0",
     [](LineChain& ch, int16_t lines) {
       uint8_t k[kMaxLineKeyLength];
       pay_line_key(2, "8810", 0, k);
       int16_t r = find_insertion_point(ch, kPayLineOrder, k, 0);
       if (r != 0) return r;
       clear_record_part(PART_DATA, lines);
       const uint8_t kind = FILE_COST_CENTERS;
       const int16_t item = 2;
       field_put(PART_DATA, LN_PAY_OWNER_KIND, &kind, lines);
       field_put(PART_DATA, LN_OWNER, &ch.owner, lines);
       field_put(PART_DATA, LN_PAY_TYPE, &item, lines);
       field_put(PART_DATA, LN_WC_CODE, "8810", lines);
       return link_line(ch);
     }},
    {"unlink", "1//0 2//0 4//0",
     [](LineChain& ch, int16_t) {
       ch.line = 3;
       return unlink_line(ch);
     }},
    {"move", "2//0 3//0 3/8810/0 4//0",
     [](LineChain& ch, int16_t) {
       uint8_t k[kMaxLineKeyLength];
       pay_line_key(3, "8810", 0, k);
       int16_t r = find_insertion_point(ch, kPayLineOrder, k, 1);
       if (r != 0) return r;
       ch.line = 1;
       stored = {3, "8810", 0};
       return change_line(ch, store_key);
     }},
    {"delete the chain", "", [](LineChain& ch, int16_t) { return delete_chain(ch); }},
};
const char* const kBeforeChange = "1//0 2//0 3//0 4//0";

TEST_F(LineChains, AChangeThatFailsLeavesTheChainAsItWas) {
  for (const ChainChangeCase& c : kChanges) {
    // Failures the file services report as messages (a wrong handle, a full disk).
    const struct {
      Fault kind;
      const char* name;
      int error;
    } kinds[] = {{Fault::read, "read", EBADF},     {Fault::write, "write", ENOSPC}, {Fault::lock, "lock", EBADF},
                 {Fault::unlock, "unlock", EBADF}, {Fault::seek, "seek", EBADF}};
    for (const auto& f : kinds) {
      const Fault kind = f.kind;
      int failed = 0;
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(c.what) + " " + f.name + " " + std::to_string(nth));
        open(40);
        build({{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}});
        LineChain ch = chain();
        const int64_t calls = fault_calls(kind);
        inject_fault(kind, nth, f.error);
        const int16_t result = c.change(ch, lines);
        const bool fired = fault_calls(kind) - calls >= nth;
        reset_faults();
        // Only a change that is done may leave its mark (its last write failing): the next
        // user's settling finds it done.
        // A chain being deleted that fails keeps the lines not yet deleted, its front.
        const std::string left = contents(), settled = settled_contents();
        if (result == 0) {
          EXPECT_EQ(settled, c.after);
        } else if (c.after[0] == '\0') {
          EXPECT_EQ(left, settled);
          EXPECT_EQ(std::string(kBeforeChange).rfind(settled, 0), 0u) << settled;
        } else {
          EXPECT_EQ(left, kBeforeChange) << "result " << result;
        }
        if (result != 0) ++failed;
        if (!fired) break;
      }
      if (kind == Fault::read || kind == Fault::write || (kind == Fault::lock && std::string(c.what) == "unlink")) {
        EXPECT_GT(failed, 0);
      }
    }
  }
}

// A station stopped after any write of a change (every write from the nth on fails, the
// undoing too): the next links still lead through live lines of the owner from its first
// line, to the chain as it was or as it should be, and the settling of the next change
// (this station's own, on the chain it holds) leaves the chain whole, as it was or as it
// should be: no line in no chain, no link that disagrees.
TEST_F(LineChains, AStationStoppedInAChangeLeavesAChainTheNextUserSettles) {
  for (const ChainChangeCase& c : kChanges) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.what) + " stopped before write " + std::to_string(nth));
      open(40);
      build({{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}});
      LineChain ch = chain();
      const int64_t calls = fault_calls(Fault::write);
      inject_fault(Fault::write, nth, ENOSPC, true);
      c.change(ch, lines);
      const bool fired = fault_calls(Fault::write) - calls >= nth;
      reset_faults();
      std::vector<int32_t> walked;
      ASSERT_EQ(chain_lines(chain(), &walked), 0);
      // The station itself, going on with the chain it holds, settles it first.
      const int16_t again = settle_chain(ch);
      const std::string found = forward(walked), settled = again == 0 ? contents() : "settling failed";
      const bool moved_out = std::string(c.what) == "move" && found == "2//0 3//0 4//0";
      EXPECT_TRUE(found == kBeforeChange || found == c.after || moved_out) << found;
      EXPECT_TRUE(settled == kBeforeChange || settled == c.after) << settled;
      if (!fired) break;
    }
  }
}

}  // namespace
}  // namespace records_test
