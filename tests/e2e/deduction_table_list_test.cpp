// The deduction table list as a clerk prints it from the demo company: program 8 from the
// module menu, its range (the whole of it, 1 to the capacity) and a disk file compared with
// the expected texts kept beside this test; an empty range; a table of 40 brackets that
// crosses a page boundary with its headings repeated, beside the bases' names; and the
// bracket that ends a table whatever the company's amount decimals.
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"
#include "tests/e2e/list_clerk.h"
#include "tests/e2e/maintenance_operator.h"

using e2e::as_text;
using e2e::expected;
using e2e::kDevice;
using e2e::kFrom;
using e2e::kTo;
using e2e::ListClerk;
using e2e::read_text;
using e2e::replace_first;
using e2e::with_range;

namespace {

// Two deduction tables of the test, behind the demo's: a table of 40 brackets, each
// 100 wide at 1 % more than the one before, the last without a limit, on the bases -2 and
// 5 (a deduction type); and one of a single bracket on a deduction type that is not on file.
std::string test_tables() {
  std::string limits[3], percents[3];
  for (int r = 1; r <= 40; ++r) {
    const int block = (r - 1) / 15;
    limits[block] += " " + (r == 40 ? std::string("999999999") : std::to_string(100 * r));
    percents[block] += " " + std::to_string(r);
  }
  return "record\n"
         "  160 \"Long Table\"\n  161 100\n  199 -2\n  200 5\n  201 G\n"
         "  337" + limits[0] + "\n  338" + limits[1] + "\n  339" + limits[2] + "\n"
         "  341" + percents[0] + "\n  342" + percents[1] + "\n  343" + percents[2] + "\n"
         "record\n"
         "  160 \"Single Bracket\"\n  161 50\n  199 12\n  200 -1\n  201 N\n"
         "  337 999999999\n  341 7.5\n";
}

class DeductionTableList : public e2e::MaintenanceTest {
 protected:
  std::string data(const std::string& name) const { return inst->root() + "/data/" + name; }
  // Prints the range to the file `name` (in capitals, as the system names it) as station
  // `station`; the list's text.
  std::string print(int station, const std::string& first, const std::string& last, const std::string& name) {
    ListClerk clerk(*inst, station, e2e::kDeductionTableList);
    EXPECT_SCREEN(clerk.t, clerk.open_list() && clerk.select(with_range(first, last)) && clerk.to_file(data(name)));
    return as_text(read_text(data(name)));
  }
};

TEST_F(DeductionTableList, PrintsToAFileAsExpected) {
  install();
  ListClerk clerk(*inst, 0, e2e::kDeductionTableList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select());
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("tables.txt")));
  const std::string file = read_text(data("TABLES.TXT"));
  ASSERT_EQ(file.size() % (66 * 82), 0u) << "whole pages of 66 lines of 80 columns and CR LF";
  EXPECT_EQ(as_text(file), expected("deduction_table_list.txt"));
}

TEST_F(DeductionTableList, TheRangeTakesOneToTheCapacity) {
  install();
  ListClerk clerk(*inst, 1, e2e::kDeductionTableList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  clerk.t.type("P");
  clerk.t.key(e2e::Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(e2e::kFormat));
  EXPECT_SCREEN(clerk.t, clerk.t.row(4).find("Deduction Tables To Print") == 40);
  // Numbers outside 1..50 are refused; 1 and 50 themselves are taken.
  ASSERT_SCREEN(clerk.t, clerk.enter("", kFrom));
  for (const char* refused : {"0", "51"}) {
    ASSERT_SCREEN(clerk.t, clerk.enter(refused, kFrom));
    ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(23, "Invalid entry."));
  }
  ASSERT_SCREEN(clerk.t, clerk.enter("1", kTo));
  clerk.t.key(e2e::Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kFrom));
  ASSERT_SCREEN(clerk.t, clerk.enter("2", kTo));
  ASSERT_SCREEN(clerk.t, clerk.enter("51", kTo));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(23, "Invalid entry."));
  ASSERT_SCREEN(clerk.t, clerk.enter("50", kDevice));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("second.txt")));
  const std::string text = as_text(read_text(data("SECOND.TXT")));
  EXPECT_EQ(text.find("Federal Withholding Wkly"), std::string::npos) << text;
  EXPECT_NE(text.find("Table   2   State Withholding Wkly"), std::string::npos) << text;
}

TEST_F(DeductionTableList, AnEmptyRangePrintsThePageStructureOnly) {
  install();
  // No table in the range starts a page: nothing at all is written.
  EXPECT_EQ(print(0, "2", "1", "EMPTY.TXT"), "");
  EXPECT_EQ(print(0, "4", "50", "FREE.TXT"), "") << "free slots only";
}

TEST_F(DeductionTableList, ALongTableGoesOnUnderItsHeadingsOnTheNextPage) {
  install([](const std::string& dir) {
    std::string demo = read_text(dir + "/demo/qpay01.demo");
    const std::string after = "# Workers' compensation codes";
    demo.insert(demo.find(after), test_tables() + "\n");
    std::ofstream(dir + "/demo/qpay01.demo", std::ios::trunc) << demo;
  });
  const std::string text = print(1, "", "", "LONG.TXT");
  EXPECT_EQ(text, expected("deduction_table_list_long.txt"));
}

TEST_F(DeductionTableList, TheEndBracketEndsTheTableWhateverTheAmountDecimals) {
  struct Case {
    const char* decimals;
    const char* last_bracket;   // table 2's, the one without a limit
  } cases[] = {
      {"0", "      3          1000   99999999999            31    4.500            1000"},
      {"1", "      3        1000.0  9999999999.0          31.3    4.500          1000.0"},
      {"3", "      3      1000.000  99999999.000        31.250    4.500        1000.000"},
  };
  for (const Case& c : cases) {
    install([&](const std::string& dir) {
      replace_first(dir + "/companies.company", "header 01 18 2", std::string("header 01 18 ") + c.decimals);
    });
    const std::string text = print(0, "2", "2", "DECIMALS.TXT");
    EXPECT_NE(text.find("\n" + std::string(c.last_bracket) + "\n\n    Basis"), std::string::npos)
        << c.decimals << " decimals:\n" << text;
    EXPECT_EQ(text.find("\n      4 "), std::string::npos) << "no bracket behind the end";
  }
}

}  // namespace
