// Loading a print layout: the company copy before the default one, the format chosen, the
// memory and disk modes printing alike, the binding of program fields, and layout bytes
// that lie (widths, repetitions, counts) kept inside the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/report/report_fixture.h"

namespace report_test {
namespace {

class Layout : public ReportTest {
 protected:
  // Band 1: a heading with the page number; band 2: a number shown twice and a name; band 3:
  // the same number as band 2's, a value of its own; 40 texts of band 9 make the item table
  // larger than the pool's last bytes.
  std::vector<Record> sample() {
    std::vector<Record> r = {format_header(1, 24, 4, 1),
                             band_header(1, 1),
                             text(1, 1, 1, "Page"),
                             field(1, 1, 6, 1, 4, 'D'),
                             band_header(2, 2),
                             field(2, 1, 1, 1, 5, 'D'),
                             field(2, 1, 7, 2, 10, 'T'),
                             field(2, 2, 1, 1, 5, 'D'),
                             band_header(3, 1),
                             field(3, 1, 1, 1, 5, 'D'),
                             band_header(9, 40)};
    for (uint8_t line = 1; line <= 40; ++line) r.push_back(text(9, line, 1, "padding"));
    return r;
  }
  std::string print_sample() {
    double page = 1, number = 12, other = 345;
    char name[] = "Overtime";
    EXPECT_EQ(bind_value('R', 1, 1, &page), 0);
    EXPECT_EQ(bind_value('R', 2, 1, &number), 0);
    EXPECT_EQ(bind_value('R', 2, 2, name), 0);
    EXPECT_EQ(bind_value('R', 3, 1, &other), 0);
    return print({1, 2, 3});
  }
};

TEST_F(Layout, DiskModePrintsWhatMemoryModePrints) {
  write_layout(sample());
  ASSERT_EQ(load_format(), 0);
  ASSERT_NE(report_block().items, nullptr);
  const std::string in_memory = print_sample();
  EXPECT_EQ(in_memory,
            "Page   1                \r\n"
            "  12  Overtime          \r\n"
            "  12                    \r\n"
            " 345                    \r\n")
      << "two fields with one number in a band print one value, the number in another band another";
  free_layout();
  pool_reset();
  leave_pool(600);
  ASSERT_EQ(load_format(), 0);
  EXPECT_EQ(report_block().items, nullptr);
  ASSERT_NE(report_block().variable_entries, nullptr) << "the items are left on disk";
  EXPECT_GE(report_block().handle, 0) << "the layout file stays open";
  EXPECT_EQ(print_sample(), in_memory);
  free_layout();
  EXPECT_EQ(report_block().handle, -1);
}

TEST_F(Layout, BindingResults) {
  write_layout(sample());
  double value = 0;
  for (bool on_disk : {false, true}) {
    pool_reset();
    if (on_disk) leave_pool(600);
    ASSERT_EQ(load_format(), 0);
    ASSERT_EQ(report_block().items == nullptr, on_disk);
    EXPECT_EQ(bind_value('R', 2, 2, &value), 0);
    EXPECT_EQ(value_pointer('R', 2, 2), &value);
    EXPECT_EQ(bind_value('R', 2, 9, &value), on_disk ? 1 : 46) << "no field with that number";
    if (!on_disk) {
      EXPECT_EQ(bind_value('R', 5, 1, &value), 42) << "no such band";
    }
    free_layout();
  }
  EXPECT_EQ(bind_value('R', 2, 2, &value), 42) << "no layout loaded";
}

TEST_F(Layout, ALayoutLeftWhenAProgramEndedIsNotFreedAgain) {
  write_layout(sample());
  ASSERT_EQ(load_format(), 0);
  // The end of a program discards the pool; the next program's start resets the block.
  pool_reset();
  reset_report_layout();
  ASSERT_EQ(load_format(), 0);
  EXPECT_EQ(print_sample().substr(0, 8), "Page   1");
}

TEST_F(Layout, CompanyCopyFirstAndFormatsByNumber) {
  write_layout({format_header(1, 7, 1, 0), band_header(1, 1), text(1, 1, 1, "default"),
                format_header(2, 7, 1, 0), band_header(1, 1, kBandNormal, 2), text(1, 1, 1, "second", 2)});
  ASSERT_EQ(load_format(2), 0);
  EXPECT_EQ(print({1}), "second \r\n");
  EXPECT_EQ(load_format(3), 55) << "no format 3";
  EXPECT_EQ(report_block().items, nullptr) << "a failed load leaves the block reset";
  EXPECT_EQ(load_format(0), 55) << "no format chosen";
  write_layout({format_header(1, 7, 1, 0), band_header(1, 1), text(1, 1, 1, "company")}, "QPAY01PL.DAT");
  ASSERT_EQ(load_format(1), 0);
  EXPECT_EQ(print({1}), "company\r\n");
  // A company copy that exists but cannot be read is reported, not passed over.
  services_test::write_file(path("QPAY01PL.DAT"), "short");
  EXPECT_EQ(load_format(1), FS_SHORT);
}

TEST_F(Layout, BytesThatLieStayInsideTheLine) {
  struct Case {
    const char* what;
    std::vector<Record> records;
    std::string line;
  } cases[] = {
      {"a width above 243 is 243",
       {format_header(1, 250, 1, 0), band_header(1, 1), rule(1, 1, 1, 255, '-')},
       std::string(243, '-')},
      {"more than 27 repetitions are 27",
       {format_header(1, 60, 1, 0), band_header(1, 1, kBandRepeating),
        repetition(1, std::vector<uint8_t>(40, 2)), text(1, 1, 1, "r")},
       "  r" + std::string(57, ' ')},
      {"fields beyond the header's count print as zero",
       [] {
         std::vector<Record> r = {format_header(1, 6, 1, 0), band_header(1, 1), field(1, 1, 1, 1, 6, 'D')};
         put_be16(&r[0][PL_RECORDS], 3);   // records right, program fields 0
         return r;
       }(),
       "    0 "},
      {"a record count beyond the file ends with the file",
       [] {
         std::vector<Record> r = {format_header(1, 4, 1, 0), band_header(1, 1), text(1, 1, 2, "ok")};
         put_be16(&r[0][PL_RECORDS], 60000);
         return r;
       }(),
       " ok "},
  };
  for (const Case& c : cases) {
    write_layout(c.records);
    ASSERT_EQ(load_format(), 0) << c.what;
    to_file();
    begin_report_output();
    for (int k = 0; k < 27; ++k) print_band(1, 1, 'N');   // a repeating band needs 27 calls
    finish_report_output();
    close_report_output();
    const std::string out = output();
    EXPECT_EQ(out.substr(0, out.find("\r\n")), c.line) << c.what;
  }
}

}  // namespace
}  // namespace report_test
