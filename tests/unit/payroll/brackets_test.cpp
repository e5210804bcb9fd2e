// The bracket arithmetic over tables of brackets, by the company's amount decimals.
#include <gtest/gtest.h>

#include <vector>

#include "payroll/brackets.h"
#include "payroll/control_values.h"
#include "payroll/setup_records.h"

namespace {

// A new table with the given limits and percentages from bracket 1 on.
BracketTable table_of(const std::vector<double>& limits, const std::vector<double>& percents,
                      double max_amount) {
  BracketTable table;
  reset_brackets(table, max_amount);
  for (size_t i = 0; i < limits.size(); ++i) table.limit[i + 1] = limits[i];
  for (size_t i = 0; i < percents.size(); ++i) table.percent[i + 1] = percents[i];
  return table;
}

TEST(Brackets, WorkedOutByDecimals) {
  struct Case {
    const char* what;
    int decimals;
    std::vector<double> limits, percents;
    int count;
    std::vector<double> lower, accumulated;   // brackets 1..count
  } cases[] = {
      {"the worked example", 2, {100, 200, NO_LIMIT}, {10, 20, 30}, 3,
       {0, 100, 200}, {0, 10, 30}},
      {"a limit of max_amount ends it", 2, {100, 999999999.00}, {10, 20}, 2,
       {0, 100}, {0, 10}},
      {"a first bracket without limit", 2, {NO_LIMIT}, {5}, 1, {0}, {0}},
      {"fractions of a cent are kept", 2, {333.33, 1000, NO_LIMIT}, {12.5, 7.25, 1}, 3,
       {0, 333.33, 1000}, {0, 333.33 * 0.125, (1000 - 333.33) * 0.0725 + 333.33 * 0.125}},
      // Three decimals: max_amount is 99999999.00, below NO_LIMIT.
      {"3 decimals, a limit of max_amount", 3, {50000000, 99999999.00}, {1, 2}, 2,
       {0, 50000000}, {0, 500000}},
      {"3 decimals, NO_LIMIT above max_amount", 3, {100, NO_LIMIT}, {10, 2}, 2,
       {0, 100}, {0, 10}},
      // No decimals: max_amount is 99999999999.00, above NO_LIMIT; NO_LIMIT still ends the
      // table, a limit between the two does not.
      {"0 decimals, NO_LIMIT", 0, {100, NO_LIMIT}, {10, 2}, 2, {0, 100}, {0, 10}},
      {"0 decimals, a limit above NO_LIMIT", 0, {1000000000, 99999999999.0}, {1, 2}, 2,
       {0, 1000000000}, {0, 10000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.lower.size(), static_cast<size_t>(c.count));
    ASSERT_EQ(c.accumulated.size(), static_cast<size_t>(c.count));
    const double max = max_amount_for(c.decimals);
    BracketTable table = table_of(c.limits, c.percents, max);
    EXPECT_EQ(bracket_count(table, max), c.count);
    EXPECT_EQ(work_out_brackets(table, 1, kBrackets, max), c.count);
    for (int r = 1; r <= c.count; ++r) {
      EXPECT_DOUBLE_EQ(table.lower[r], c.lower[r - 1]) << "bracket " << r;
      EXPECT_DOUBLE_EQ(table.accumulated[r], c.accumulated[r - 1]) << "bracket " << r;
      EXPECT_DOUBLE_EQ(table.excess_over[r], table.lower[r]) << "bracket " << r;
    }
    // The end bracket is worked with as max_amount.
    EXPECT_DOUBLE_EQ(table.limit[c.count], max);
  }
}

TEST(Brackets, ANewTableEndsAtItsFirstBracket) {
  for (int decimals : {0, 2, 3}) {
    const double max = max_amount_for(decimals);
    BracketTable table;
    reset_brackets(table, max);
    EXPECT_EQ(bracket_count(table, max), 1) << decimals;
    EXPECT_DOUBLE_EQ(table.limit[kBrackets], max);
    EXPECT_DOUBLE_EQ(table.percent[1], 0);
  }
}

// Forty rising brackets worked out a page of 17 at a time, as the program shows them, give
// what one pass gives; fifty without an end count 51, the values after bracket 50 at 51.
TEST(Brackets, PagesAndATableWithoutEnd) {
  const double max = max_amount_for(2);
  std::vector<double> limits, percents;
  for (int r = 1; r <= kBrackets; ++r) {
    limits.push_back(1000.0 * r);
    percents.push_back(r % 7 + 0.5);
  }
  BracketTable whole = table_of(limits, percents, max);
  BracketTable paged = whole;
  EXPECT_EQ(work_out_brackets(whole, 1, kBrackets, max), kBrackets);
  EXPECT_EQ(work_out_brackets(paged, 1, 17, max), 17);
  EXPECT_EQ(work_out_brackets(paged, 18, 34, max), 34);
  EXPECT_EQ(work_out_brackets(paged, 35, 50, max), 50);
  for (int r = 1; r <= kNoEnd; ++r) {
    EXPECT_DOUBLE_EQ(paged.lower[r], whole.lower[r]) << r;
    EXPECT_DOUBLE_EQ(paged.accumulated[r], whole.accumulated[r]) << r;
  }
  EXPECT_EQ(bracket_count(whole, max), kNoEnd);
  EXPECT_DOUBLE_EQ(whole.lower[kNoEnd], 50000);
  EXPECT_DOUBLE_EQ(whole.accumulated[kNoEnd],
                   whole.accumulated[50] + 1000 * (whole.percent[50] / 100));

  // Ended at bracket 40, the third page stops there.
  BracketTable ended = table_of(limits, percents, max);
  ended.limit[40] = NO_LIMIT;
  work_out_brackets(ended, 1, 34, max);
  EXPECT_EQ(work_out_brackets(ended, 35, 50, max), 40);
  EXPECT_EQ(bracket_count(ended, max), 40);
  EXPECT_DOUBLE_EQ(ended.lower[40], 39000);
}

}  // namespace
