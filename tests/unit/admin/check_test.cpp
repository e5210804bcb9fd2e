// The checker finds each planted fault, and nothing else; a file a station holds a record of
// is named without its chains; reindex repairs a broken index.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <climits>
#include <sstream>
#include <tuple>

#include "platform/dos_file.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/file_service.h"
#include "tests/support/platform_station.h"
#include "tests/unit/admin/admin_fixture.h"
#include "tools/company_files.h"

namespace {

std::string be32(int32_t v) {
  std::string b(4, '\0');
  put_be32(b.data(), v);
  return b;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = temp_dir();
    ASSERT_EQ(run_admin("init " + root_ + "/base --demo"), 0);
    Diagnostics diag;
    ASSERT_TRUE(load_dictionary(source_data() + "dictionary/qpay.dict", dict_, diag));
  }
  static void TearDownTestSuite() { remove_tree(root_); }
  void SetUp() override {
    inst_ = root_ + "/case" + std::to_string(++cases_);
    copy_installation(root_ + "/base", inst_);
  }
  // Byte offset of `field` of record `n` of data file `file`.
  static long offset(int file, int32_t n, int field) {
    const FileDef& f = *dict_.file(file);
    return static_cast<long>(n) * f.record_length + data_field_offsets(f)[field];
  }
  std::string data(int file) const {
    char b[16];
    std::snprintf(b, sizeof b, "QPAY01%02d.DAT", file);
    return inst_ + "/data/" + b;
  }
  std::string check(int expected_status) {
    std::string out;
    EXPECT_EQ(run_admin("check --dir " + inst_, &out), expected_status) << out;
    return out;
  }
  static std::string root_;
  static Dictionary dict_;
  static int cases_;
  std::string inst_;
};
std::string Demo::root_;
Dictionary Demo::dict_;
int Demo::cases_ = 0;

TEST_F(Demo, FreshDemoIsSound) { EXPECT_NE(check(0).find("no problems"), std::string::npos); }

TEST_F(Demo, EachPlantedFaultIsFoundAlone) {
  // Employee 1 owns pay type line 29 (file 17) and deduction lines 6..10 (file 16); work
  // order WO-1003 (record 7 of file 11) owns pay type lines 9..28 in order of their keys,
  // line 9 (pay type 1, code 3632, no union) before line 10 (pay type 1, 3632, union 12).
  struct Fault {
    const char* what;
    int file;
    std::vector<std::pair<long, std::string>> patches;   // bytes at offsets of the file
    std::vector<std::string> expected;   // one fragment per reported line
  } faults[] = {
      {"header count", 5, {{4, be32(12)}}, {"QPAY0105.DAT: header in_use is 12, 13 slots are live"}},
      {"header last used", 6, {{12, be32(4)}}, {"QPAY0106.DAT: header last_used is 4, the highest live slot is 10"}},
      {"key field changed under its index", 9, {{offset(9, 2, 241), "5404"}},
       {"QPAY0110.DAT: the key of record 2 of file 9 is missing",
        "QPAY0110.DAT: key \"5403  \" of record 2 has no live record of its own"}},
      {"damaged index", 2, {{28, "Y"}}, {"QPAY0102.DAT: the tree is not sound"}},
      {"previous link", 16, {{offset(16, 7, 7), be32(13)}}, {"QPAY0116.DAT: line 7 names 13 as its previous line"}},
      {"owner's last field", 1, {{offset(1, 1, 9), be32(9)}}, {"QPAY0116.DAT: the chain of record 1 of file 1 ends at line 10, its last field says 9"}},
      {"owner kind", 17, {{offset(17, 29, 308), std::string(1, '\x0b')}}, {"QPAY0117.DAT: line 29 in the chain of record 1 of file 1 names owner kind 11"}},
      // Walking back from the last line reaches the lines behind the break: no line is lost.
      {"next link into a free slot", 17, {{offset(17, 15, 6), be32(1500)}},
       {"QPAY0117.DAT: the chain of record 7 of file 11 reaches line 1500, which is not live"}},
      // Lines reached from neither end belong to no chain.
      {"a chain broken at both ends", 17, {{offset(17, 15, 6), be32(1500)}, {offset(17, 20, 7), be32(0)}},
       {"QPAY0117.DAT: the chain of record 7 of file 11 reaches line 1500, which is not live",
        "QPAY0117.DAT: walking back, the chain of record 7 of file 11 ends at line 20, its first field says 9",
        "QPAY0117.DAT: line 16 (owner kind 11 record 7) belongs to no chain",
        "QPAY0117.DAT: line 17 (owner kind 11 record 7) belongs to no chain",
        "QPAY0117.DAT: line 18 (owner kind 11 record 7) belongs to no chain",
        "QPAY0117.DAT: line 19 (owner kind 11 record 7) belongs to no chain"}},
      {"lines out of order", 17, {{offset(17, 10, 309), std::string("\0\3", 2)}},
       {"QPAY0117.DAT: line 11 of the chain of record 7 of file 11 sorts before line 10, which comes before it"}},
      {"two lines with one key", 17, {{offset(17, 10, 290), std::string(1, '\0')}},
       {"QPAY0117.DAT: lines 9 and 10 of the chain of record 7 of file 11 have the same key"}},
      // Employee 1's deduction lines 6..10 hold deduction types 1, 2, 3, 4 and 7 of ADMIN.
      {"employee lines out of order", 16, {{offset(16, 7, 294), std::string("\0\5", 2)}},
       {"QPAY0116.DAT: line 8 of the chain of record 1 of file 1 sorts before line 7, which comes before it"}},
      {"two employee lines with one key", 16, {{offset(16, 7, 294), std::string("\0\1", 2)}},
       {"QPAY0116.DAT: lines 6 and 7 of the chain of record 1 of file 1 have the same key"}},
      {"live slot in a later block of the file", 1, {{150L * 640, std::string(6, '\0')}},
       {"QPAY0101.DAT: header in_use is 20, 21 slots are live",
        "QPAY0101.DAT: header last_used is 20, the highest live slot is 150",
        "QPAY0102.DAT: the key of record 150 of file 1 is missing",
        "QPAY0103.DAT: the key of record 150 of file 1 is missing",
        "QPAY0104.DAT: the key of record 150 of file 1 is missing",
        "QPAY0116.DAT: the chain of record 150 of file 1 reaches line -1, which is not live",
        "QPAY0117.DAT: the chain of record 150 of file 1 reaches line -1, which is not live",
        "QPAY0118.DAT: the chain of record 150 of file 1 reaches line -1, which is not live"}},
      {"line outside every chain", 1, {{offset(1, 1, 10), be32(0) + be32(0)}}, {"QPAY0117.DAT: line 29 (owner kind 1 record 1) belongs to no chain"}},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    remove_tree(inst_);
    copy_installation(root_ + "/base", inst_);
    for (const auto& [at, bytes] : f.patches) patch(data(f.file), at, bytes);
    std::vector<std::string> reported = lines_of(check(1));
    ASSERT_EQ(reported.size(), f.expected.size()) << ::testing::PrintToString(reported);
    for (size_t i = 0; i < reported.size(); ++i) EXPECT_NE(reported[i].find(f.expected[i]), std::string::npos) << reported[i];
  }
}

TEST_F(Demo, ReindexRestoresABrokenIndex) {
  struct Damage {
    const char* what;
    void (*apply)(const std::string& index);
  } damages[] = {
      {"marked damaged", [](const std::string& p) { patch(p, 28, "Y"); }},
      {"deleted", [](const std::string& p) { std::filesystem::remove(p); }},
      {"root node overwritten", [](const std::string& p) { patch(p, 256, std::string(256, '\0')); }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    remove_tree(inst_);
    copy_installation(root_ + "/base", inst_);
    std::string index = data(2);
    d.apply(index);
    std::string out;
    ASSERT_EQ(run_admin("reindex " + index + " --dir " + inst_, &out), 0) << out;
    EXPECT_NE(out.find("20 keys entered"), std::string::npos) << out;
    check(0);
  }
  EXPECT_EQ(run_admin("reindex " + data(5) + " --dir " + inst_), 1);
}

// Counts in a file's header that the file cannot back are named without being used: an
// index claiming 2^31 - 1 nodes is not walked (nor are tables sized by the claim), a
// capacity of 2^31 - 1 overflows nothing, and a dictionary whose record length leaves key
// and chain fields outside the record has them left out instead of read past the records.
TEST_F(Demo, CountsBeyondTheFileAreNamedNotUsed) {
  struct Claim {
    const char* what;
    std::string file;
    long at;
    std::string bytes;
    const char* expected;
  } claims[] = {
      {"nodes provided", data(2), 8, be32(INT32_MAX), "QPAY0102.DAT: the tree is not sound: header: 2147483647 nodes provided"},
      {"capacity", data(5), 8, be32(INT32_MAX), "QPAY0105.DAT: the file provides 99 slots, its capacity is 2147483647"},
      {"record length", inst_ + "/user/QPAY01FR.DAT", 0, "", "QPAY01FR.DAT: cannot be opened: result 38"},
  };
  for (Claim& c : claims) {
    SCOPED_TRACE(c.what);
    remove_tree(inst_);
    copy_installation(root_ + "/base", inst_);
    if (c.bytes.empty()) {
      // The record length of file 1 in its file record (part 0), two bytes after its number.
      const std::string dictionary = platform_test::file_bytes(c.file);
      long at = -1;
      for (size_t r = kDictionaryRecordLength; r + kDictionaryRecordLength <= dictionary.size(); r += kDictionaryRecordLength)
        if (dictionary[r] == 1 && dictionary[r + 1] == 0) at = static_cast<long>(r);
      ASSERT_GE(at, 0);
      c.at = at + DICT_RECORD_LENGTH;
      c.bytes = std::string("\0\x08", 2);
    }
    patch(c.file, c.at, c.bytes);
    const std::string out = check(1);
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

// A reindex sizes the new index by the slots its data file holds: a data header claiming a
// capacity of 2^31 - 1 neither overflows the node count nor makes the tool build an index
// for slots the file does not have.
TEST_F(Demo, ReindexSizesTheIndexByTheSlotsTheFileHolds) {
  const auto size = std::filesystem::file_size(data(2));
  patch(data(1), 8, be32(INT32_MAX));
  std::string out;
  ASSERT_EQ(run_admin("reindex " + data(2) + " --dir " + inst_, &out), 0) << out;
  EXPECT_NE(out.find("20 keys entered"), std::string::npos) << out;
  EXPECT_LE(std::filesystem::file_size(data(2)), size);
}

// A file that cannot be read because a station holds one of its records (a clerk changing an
// employee) is named, and its lines are not taken for lines outside every chain.
TEST_F(Demo, AFileAStationHoldsIsNamedAloneWithoutItsChains) {
  const std::string employees = data(1);
  platform_test::OtherStation clerk([employees] {
    std::string name = employees;
    int16_t handle = -1;
    if (fs_open(name.data(), 0, &handle) != FS_OK) return -1;
    return static_cast<int>(fs_lock(4, 640, handle));
  });
  ASSERT_EQ(clerk.result(), FS_OK);
  const std::vector<std::string> reported = lines_of(check(1));
  ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
  EXPECT_NE(reported[0].find("QPAY0101.DAT: cannot be read: result 6"), std::string::npos) << reported[0];
  clerk.release();
  check(0);
}

// What a station stopped in an operation on the employee file leaves: a delete or a key change
// marks the header (-(2 n + 1), slot 5, live), an add names its slot in its process's entry
// of the side page beside the file (slot 21, free: the station was stopped before it wrote the
// record, so the settling only clears the entry). The check names it; a reindex, which rebuilds with every index usable, settles it.
TEST_F(Demo, AnOperationCutShortIsNamedAndSettledByReindex) {
  auto note_add = [this] {
    std::string page(4096, '\0');
    const uint32_t taken = 1, slot = 21;
    const uint64_t identity = platform::dos_name_identity(data(1).c_str());
    std::memcpy(&page[0], &taken, 4);
    std::memcpy(&page[32], &identity, 8);
    std::memcpy(&page[40], &slot, 4);
    std::ofstream(data(1) + ".ADDS", std::ios::binary) << page;
  };
  const struct {
    const char* what;
    std::function<void()> leave;
    const char* named;
  } cases[] = {
      {"a delete", [this] { patch(data(1), 0, be32(-11)); }, "QPAY0101.DAT: an operation on slot 5 was cut short"},
      {"an add", note_add, "QPAY0101.DAT: an add into slot 21 is under way or was cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    const std::vector<std::string> reported = lines_of(check(1));
    ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
    EXPECT_NE(reported[0].find(c.named), std::string::npos) << reported[0];
    std::string out;
    ASSERT_EQ(run_admin("reindex " + data(2) + " --dir " + inst_, &out), 0) << out;
    EXPECT_NE(out.find("is settled"), std::string::npos) << out;
    check(0);
  }
}

// What a station stopped in a change of the lines of work order WO-1003 (record 7 of file
// 11, pay type lines 9..28) leaves: the mark in the owner's last field, -(2 n + 1) for line n
// being moved, -(2 n) for one being added or deleted (or the first of a chain being deleted).
// The check names the mark alone; a reindex of the line file settles the chain, which the
// check then finds sound: no line left in no chain, no link that disagrees.
TEST_F(Demo, AChainChangeCutShortIsNamedAndSettledByReindex) {
  const struct {
    const char* what;
    std::vector<std::tuple<int, long, std::string>> patches;   // file, offset, bytes
    int32_t last;                                               // the owner's last field
  } cases[] = {
      // Line 15's delete: line 14 leads past it, line 16 still names it.
      {"a delete", {{17, offset(17, 14, 6), be32(16)}}, -30},
      // Line 15 being moved, out of the chain: it goes back where its links place it.
      {"a move", {{17, offset(17, 14, 6), be32(16)}, {17, offset(17, 16, 7), be32(14)}}, -31},
      // The chain being deleted, no line deleted yet: its first field emptied.
      {"the delete of the chain", {{11, offset(11, 7, 10), be32(0)}}, -18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    remove_tree(inst_);
    copy_installation(root_ + "/base", inst_);
    for (const auto& [file, at, bytes] : c.patches) patch(data(file), at, bytes);
    patch(data(11), offset(11, 7, 11), be32(c.last));
    const std::vector<std::string> reported = lines_of(check(1));
    ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
    EXPECT_NE(reported[0].find("QPAY0117.DAT: a change of the chain of record 7 of file 11 was cut short"),
              std::string::npos) << reported[0];
    std::string out;
    ASSERT_EQ(run_admin("reindex " + data(17) + " --dir " + inst_, &out), 0) << out;
    EXPECT_NE(out.find("1 chain of lines settled"), std::string::npos) << out;
    check(0);
  }
}

}  // namespace
