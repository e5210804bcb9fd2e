// Printing bands: where each kind of item lands on the line, what cuts it, the print codes,
// bands printed across the line, and the line ends each device gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/report/report_fixture.h"

namespace report_test {
namespace {

// Each test builds a small layout in memory, writes it as the layout file, loads it, binds program
// variables where values are needed, prints bands to OUT.TXT and compares the bytes. Expected
// lines are padded with blanks to the format's width and end in CR LF. Tests that print one band
// in one go use the fixture's print; those that check the line count partway or change a value
// between prints call the output steps themselves.
class PrintBand : public ReportTest {
 protected:
  // One line of width 30 (page length 1, so that no page is completed after it).
  std::string one_line(const std::vector<Record>& items, char code = 'N') {
    std::vector<Record> layout = {format_header(1, 30, 1, 0), band_header(1, 1)};
    layout.insert(layout.end(), items.begin(), items.end());
    write_layout(layout);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a string.
    EXPECT_EQ(load_format(), 0);
    std::string out = print({1}, code);
    // Drops the closing CR LF. Output shorter than two characters is returned whole, since the
    // unsigned subtraction would wrap round.
    return out.size() >= 2 ? out.substr(0, out.size() - 2) : out;
  }
};

TEST_F(PrintBand, PlacesTextsRulesAndFields) {
  double amount = -1234.5;
  char name[] = "Regular Hourly";
  // The company's amounts (class 1) have 3 decimals.
  const uint8_t classes[5] = {3, 0, 0, 0, 0};
  set_decimal_places(classes);
  // The field itself asks for 2 decimals, but naming class 1 makes the class's 3 apply: -1234.5
  // prints as 1234.500- instead of 1234.50-.
  Record amount_of_class = field(1, 1, 1, 1, 10, 'D', 2);
  amount_of_class[PL_DECIMAL_CLASS] = 1;
  struct Case {
    const char* what;
    std::vector<Record> items;
    const char* line;
  } cases[] = {
      {"a text at its column", {text(1, 1, 3, "Pay")}, "  Pay                         "},
      {"a text prints 24 of its characters", {text(1, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY")},
       "ABCDEFGHIJKLMNOPQRSTUVWX      "},
      {"a text is cut at the line end", {text(1, 1, 27, "Overflow")}, "                          Over"},
      {"an item beyond the line prints nothing", {text(1, 1, 31, "X"), rule(1, 1, 31, 40, '=')},
       "                              "},
      {"a rule fills to its last column", {rule(1, 1, 2, 5, '-')}, " ----                         "},
      {"a rule stops at the line end", {rule(1, 1, 25, 200, '=')}, "                        ======"},
      {"a later item overwrites an earlier one", {text(1, 1, 1, "AAAAAA"), rule(1, 1, 3, 4, '*')},
       "AA**AA                        "},
      {"a text field at its width", {field(1, 1, 5, 2, 7, 'T')}, "    Regular                   "},
      {"an amount in the print form", {field(1, 1, 1, 1, 10, 'D', 2)}, " 1234.50-                     "},
      {"an amount with its class's decimals", {amount_of_class}, "1234.500-                     "},
      {"a field is cut at the line end", {field(1, 1, 25, 2, 20, 'T')}, "                        Regula"},
  };
  for (const Case& c : cases) {
    std::vector<Record> items = c.items;
    std::vector<Record> layout = {format_header(1, 30, 1, 0), band_header(1, 1)};
    layout.insert(layout.end(), items.begin(), items.end());
    write_layout(layout);
    ASSERT_EQ(load_format(), 0) << c.what;
    // Each case loads its own layout, so the values are bound again after every load. Number 1 is
    // the amount and 2 the name, matching the number argument of field().
    bind_value('R', 1, 1, &amount);
    bind_value('R', 1, 2, name);
    const std::string out = print({1});
    // Compares the whole file, so a surplus line fails as well as a wrong column.
    EXPECT_EQ(out, std::string(c.line) + "\r\n") << c.what;
  }
  // Sets all five classes back to 0 decimals, so that class 1's 3 do not carry over into later
  // prints.
  const uint8_t none[5] = {};
  set_decimal_places(none);
}

TEST_F(PrintBand, PrintCodes) {
  // Field 1 is never bound in this test: X fills its 6 columns from column 8 without needing a
  // value.
  const std::vector<Record> items = {text(1, 1, 1, "Total"), field(1, 1, 8, 1, 6, 'D')};
  EXPECT_EQ(one_line(items, 'X'), "Total  XXXXXX                 ") << "X: an alignment pattern";
  EXPECT_EQ(one_line(items, 'Y'), std::string(30, ' ')) << "Y: the band's lines blank";
  // 'A' writes one blank line whatever the band, even one that does not exist.
  write_layout({format_header(1, 5, 1, 0), band_header(1, 1), text(1, 1, 1, "x")});
  ASSERT_EQ(load_format(), 0);
  EXPECT_EQ(print({99}, 'A'), "     \r\n");
}

TEST_F(PrintBand, NormalBandWritesEveryLineAndNothingWithoutItems) {
  write_layout({format_header(1, 4, 10, 0), band_header(1, 3), text(1, 1, 1, "one"), text(1, 3, 2, "hr"),
                text(1, 4, 1, "no"),   // beyond the band's lines
                band_header(2, 2)});
  ASSERT_EQ(load_format(), 0);
  to_file();
  begin_report_output();
  print_band(1, 0, 'N');
  print_band(2, 0, 'N');
  // Read before the output is finished, while the count still covers just the 3 lines of band 1.
  EXPECT_EQ(lines_on_page(), 3) << "band 2 has no items and writes nothing";
  finish_report_output();
  close_report_output();
  // The file's page is completed to its length of 10 lines.
  std::string expected = "one \r\n    \r\n hr \r\n";
  for (int line = 4; line <= 10; ++line) expected += "    \r\n";
  EXPECT_EQ(output(), expected);
}

TEST_F(PrintBand, RepeatingBandPrintsAcrossTheLine) {
  write_layout({format_header(1, 20, 1, 0), band_header(1, 1, kBandRepeating), repetition(1, {0, 7, 14}),
                field(1, 1, 1, 1, 5, 'T')});
  ASSERT_EQ(load_format(), 0);
  BandInfo info;
  ASSERT_EQ(band_info(1, &info), 0);
  EXPECT_EQ(info.repetitions, 3);
  char label[8] = "";
  // Bound once by address; each print picks up whatever text label holds at that moment.
  bind_value('R', 1, 1, label);
  to_file();
  begin_report_output();
  for (const char* l : {"one", "two", "three"}) {
    std::strcpy(label, l);
    print_band(1, 1, 'N');
  }
  EXPECT_EQ(lines_on_page(), 1) << "the line is written with the last repetition";
  finish_report_output();
  close_report_output();
  // Offsets 0, 7 and 14 added to column 1 put the texts at columns 1, 8 and 15; "three" ends at
  // 19, leaving one blank of the 20.
  EXPECT_EQ(output(), "one    two    three \r\n");
}

}  // namespace
}  // namespace report_test
