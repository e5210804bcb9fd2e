// Paging: the band figures a list program pages by, pages completed to their length, and
// pages that cannot be completed (a band taller than the page, a page length of 0).
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/report/report_fixture.h"

namespace report_test {
namespace {

class Paging : public ReportTest {};

TEST_F(Paging, BandInfo) {
  write_layout({format_header(1, 10, 12, 3), band_header(1, 2), text(1, 1, 1, "h"),
                band_header(4, 1, kBandRepeating), repetition(4, {0, 5}), text(4, 1, 1, "r")});
  ASSERT_EQ(load_format(), 0);
  BandInfo info;
  ASSERT_EQ(band_info(1, &info), 0);
  EXPECT_EQ(info.usable_lines, 9);
  EXPECT_EQ(info.band_lines, 2);
  EXPECT_EQ(info.repetitions, 0);
  ASSERT_EQ(band_info(4, &info), 0);
  EXPECT_EQ(info.repetitions, 2);
  EXPECT_EQ(band_info(2, &info), 52);
}

TEST_F(Paging, EndPageCompletesThePage) {
  struct Case {
    const char* what;
    uint8_t length;
    int bands;          // prints of a 3-line band before end_page
    int lines_written;  // lines in the file afterwards
  } cases[] = {
      {"blank lines up to the page length", 8, 1, 8},
      {"a page already full gets none", 6, 2, 6},
      {"a band taller than the page ends the page at once", 2, 1, 3},
      {"a page length of 0 ends it at once", 0, 1, 3},
  };
  for (const Case& c : cases) {
    write_layout({format_header(1, 3, c.length, 0), band_header(1, 3), text(1, 1, 1, "a")});
    ASSERT_EQ(load_format(), 0) << c.what;
    to_file();
    begin_report_output();
    for (int b = 0; b < c.bands; ++b) print_band(1, 0, 'N');
    end_page();
    EXPECT_EQ(lines_on_page(), 0) << c.what;
    close_report_output();
    const std::string out = output();
    int lines = 0;
    for (size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, c.lines_written) << c.what;
  }
}

TEST_F(Paging, WithoutALayoutAPageEndsWithAFormFeed) {
  to_file();
  begin_report_output();
  end_page();
  close_report_output();
  EXPECT_EQ(output(), "\f\r\n");
}

}  // namespace
}  // namespace report_test
