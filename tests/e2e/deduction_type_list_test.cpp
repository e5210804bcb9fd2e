// The deduction type list as a clerk prints it from the demo company: program 9 from the
// module menu, its range, whether the company's summaries follow, the subtotal points and
// a disk file compared with the expected text kept beside this test; an empty range; the
// summaries as the company's set-up names them; backing up through the steps; and a
// deduction type that another station holds, waited for.
#include <algorithm>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"
#include "tests/e2e/list_clerk.h"
#include "tests/e2e/maintenance_operator.h"

using e2e::as_text;
using e2e::expected;
using e2e::Installation;
using e2e::Key;
using e2e::kDevice;
using e2e::kFormat;
using e2e::kFrom;
using e2e::kListBar;
using e2e::kTo;
using e2e::ListClerk;
using e2e::point;
using e2e::Pos;
using e2e::read_text;
using e2e::replace_first;
using e2e::with_points;
using e2e::with_range;

namespace {

constexpr Pos kSummaries{8, 57};

class DeductionTypeList : public e2e::MaintenanceTest {
 protected:
  std::string data(const std::string& name) const { return inst->root() + "/data/" + name; }
};

TEST_F(DeductionTypeList, PrintsToAFileAsExpected) {
  install();
  ListClerk clerk(*inst, 0, e2e::kDeductionTypeList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select(with_points({"3", "6", "60"})));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("types.txt")));
  const std::string file = read_text(data("TYPES.TXT"));
  // Every line is the layout's 80 columns and CR LF; the page is completed to 66 lines.
  ASSERT_EQ(file.size(), 66u * 82);
  for (size_t at = 0; at < file.size(); at += 82) ASSERT_EQ(file.compare(at + 80, 2, "\r\n"), 0) << at / 82 + 1;
  EXPECT_EQ(as_text(file), expected("deduction_type_list.txt"));
}

TEST_F(DeductionTypeList, AnEmptyRangePrintsThePageStructureOnly) {
  install();
  ListClerk clerk(*inst, 1, e2e::kDeductionTypeList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  // First above last, no summaries: no page is started, so nothing at all is written.
  ASSERT_SCREEN(clerk.t, clerk.select(with_range("5", "4", {"N"})));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("empty.txt")));
  EXPECT_EQ(read_text(data("EMPTY.TXT")), "");
  // With the summaries, they start the first page: its heading, no totals.
  ASSERT_SCREEN(clerk.t, clerk.select(with_range("5", "4")));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("summary.txt")));
  const std::string text = as_text(read_text(data("SUMMARY.TXT")));
  const std::string full = expected("deduction_type_list.txt");
  const std::string heading = full.substr(0, full.find("  1  FED W/H"));
  const size_t from = full.find("\n                              PAYROLL SUMMARIES");
  const std::string summaries = full.substr(from, full.find("1500.0000\n") + 10 - from);
  EXPECT_EQ(text.substr(0, heading.size()), heading) << text;
  EXPECT_NE(text.find(summaries), std::string::npos) << text;
  EXPECT_EQ(text.find("Total"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 66) << "one page";
}

TEST_F(DeductionTypeList, SummariesAreTheOnesTheCompanyNames) {
  install([](const std::string& dir) {
    // No deduction types in the summary; its pay types the two that are on file.
    replace_first(dir + "/companies.company", "header 01 370 Y", "header 01 370 \" \"");
    replace_first(dir + "/companies.company", "header 01 392 1", "header 01 392 13");
    replace_first(dir + "/companies.company", "header 01 395 4", "header 01 395 99");
  });
  ListClerk clerk(*inst, 0, e2e::kDeductionTypeList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select(with_range("9", "9")));
  ASSERT_SCREEN(clerk.t, clerk.to_file(data("names.txt")));
  const std::string text = as_text(read_text(data("NAMES.TXT")));
  const std::string expected_summaries =
      "                              PAYROLL SUMMARIES\n"
      "\n"
      "  Deduction Types In The Summary  N\n"
      "\n"
      "  Pay Types In The Summary        Y\n"
      "     13   Total Hours Posted                           Rate         0.0000\n"
      "      2   Overtime                                     Rate        22.5000\n"
      "\n";
  EXPECT_NE(text.find("\n  9  WORK COMP    Workers' Compensation"), std::string::npos) << text;
  EXPECT_NE(text.find("\n" + expected_summaries), std::string::npos) << text;
}

TEST_F(DeductionTypeList, BackingUpThroughTheSteps) {
  install();
  ListClerk clerk(*inst, 0, e2e::kDeductionTypeList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  clerk.t.type("P");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(kFormat));
  EXPECT_SCREEN(clerk.t, clerk.t.row(4).find("Deduction Types To Print") == 40);
  EXPECT_SCREEN(clerk.t, clerk.t.row(8).find("Print Summaries  Y (Y/N)") == 40) << "Y is offered";
  ASSERT_SCREEN(clerk.t, clerk.enter("", kFrom));
  ASSERT_SCREEN(clerk.t, clerk.enter("100", kFrom));
  ASSERT_SCREEN(clerk.t, clerk.enter("", kTo));
  ASSERT_SCREEN(clerk.t, clerk.enter("", kSummaries));
  // Only Y or N; F1 tells what the answer does.
  ASSERT_SCREEN(clerk.t, clerk.enter("X", kSummaries));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(23, "Invalid entry."));
  clerk.t.key(Key::F1);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for("PRINT SUMMARIES"));
  clerk.t.type(" ");
  ASSERT_SCREEN(clerk.t, clerk.t.wait_gone("PRINT SUMMARIES"));
  ASSERT_SCREEN(clerk.t, clerk.enter("N", point(1)));
  EXPECT_SCREEN(clerk.t, clerk.t.row(14).find("Subtotal After Deduction Type") == 0);
  // Up from the first point goes back to the answer, up from it to the range.
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kSummaries));
  EXPECT_SCREEN(clerk.t, clerk.t.text(8, 57, 1) == "N") << "the answer given";
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kTo));
  ASSERT_SCREEN(clerk.t, clerk.enter("", kSummaries));
  ASSERT_SCREEN(clerk.t, clerk.enter("", point(1)));
  ASSERT_SCREEN(clerk.t, clerk.enter("Q", kDevice));
  // Up from the device goes back to the points; a new print offers Y again.
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(point(1)));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kSummaries));
  clerk.t.key(Key::Up);
  clerk.t.key(Key::Up);
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(kFormat));
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kListBar));
  EXPECT_SCREEN(clerk.t, !clerk.t.contains("Print Summaries"));
  clerk.t.type("P");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(kFormat));
  EXPECT_SCREEN(clerk.t, clerk.t.text(8, 57, 1) == "Y");
}

TEST_F(DeductionTypeList, WaitsForADeductionTypeAnotherStationHolds) {
  install();
  // Station 1 changes deduction type 4 and holds it.
  e2e::Operator other(*inst, 1, "QPAY03:02.02:");
  ASSERT_SCREEN(other.t, other.open(3, "Select- Quit,Add,Change"));
  ASSERT_SCREEN(other.t, other.choose("Change", {3, 23}));
  ASSERT_SCREEN(other.t, other.enter("4", {5, 21}));
  ListClerk clerk(*inst, 0, e2e::kDeductionTypeList);
  ASSERT_SCREEN(clerk.t, clerk.open_list());
  ASSERT_SCREEN(clerk.t, clerk.select(with_points({"3", "6", "60"})));
  clerk.t.type("F");
  clerk.t.key(Key::Return);
  ASSERT_SCREEN(clerk.t, clerk.at(e2e::kFileName));
  clerk.t.type(data("held.txt"));
  clerk.t.key(Key::Return);
  // The list waits at type 4 until station 1 lets it go; then it prints as ever.
  EXPECT_FALSE(clerk.t.wait_for_row(22, kListBar, 1500)) << "printed past a held record";
  other.t.key(Key::Up);
  ASSERT_SCREEN(other.t, other.at({3, 23}));
  ASSERT_SCREEN(clerk.t, clerk.t.wait_for_row(22, kListBar));
  EXPECT_EQ(as_text(read_text(data("HELD.TXT"))), expected("deduction_type_list.txt"));
}

}  // namespace
