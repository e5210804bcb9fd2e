// Deduction table maintenance as an operator sees it, in a fresh demo installation: the
// brackets worked out row by row as a tax table reads, their three pages crossed both ways,
// the path that follows the bases and the method, the bracket that ends a table by the
// company's amount decimals, a table written in parts (and one abandoned after its first),
// View a page at a time, Delete, and help on every field. What the screen shows is checked
// against the deduction table file afterwards.
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::Operator;
using e2e::Pos;

namespace {

const char* const kTables = "QPAY0107.DAT";
const char* const kProgram = "QPAY02:02.00:";
const std::string kBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";
const std::string kNoLimit = "999999999";

// Part 1.
constexpr Pos kKey{3, 24}, kDescription{5, 24}, kBasis1{6, 24}, kBasis2{6, 61},
    kPayPeriods{8, 24}, kAllowance{8, 61}, kStandard{9, 24}, kPercent1{11, 24},
    kMinimum1{11, 32}, kMaximum1{11, 46}, kExempt1{11, 60}, kPercent2{12, 24},
    kMinimum2{12, 32}, kMaximum2{12, 46}, kExempt2{12, 60}, kMinTaxable{13, 24},
    kMaxPerPeriod{13, 61}, kAnnualize{14, 24}, kRound{14, 61}, kCredit{15, 24},
    kMethod{16, 24}, kMethodValue{18, 48}, kApplied{19, 24}, kSupplemental{20, 24};
// Part 3.
constexpr Pos kAnnualMax{7, 24}, kWageLimit{8, 24}, kEmployerShare{9, 24}, kCredit1{11, 24},
    kCredit2{12, 24}, kEffective{14, 24}, kResidents{15, 24}, kState{16, 24}, kBox{17, 24},
    kLocality{18, 24};
constexpr Pos kNextPage{22, 73};
const std::vector<Pos> kPart3 = {kAnnualMax, kWageLimit, kEmployerShare, kCredit1, kCredit2,
                                 kEffective, kResidents, kState, kBox, kLocality};

// Bracket r stands in screen row 3 + ((r - 1) mod 17) + 1; its limit and percentage are
// entered, its number, lower limit, accumulated and excess-over amounts shown.
int screen_row(int bracket) { return 4 + (bracket - 1) % 17; }
Pos limit_of(int bracket) { return {screen_row(bracket), 21}; }
Pos percent_of(int bracket) { return {screen_row(bracket), 51}; }

// A field's text without the marks of the free places of the field being entered.
std::string plain(std::string text) {
  for (size_t at; (at = text.find("\u00b7")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// The row of a bracket as its columns read: number, over, but not over, the deduction,
// percent, excess over.
struct Row {
  std::string number, over, limit, deduction, percent, excess_over;
};
Row row_shown(const Operator& op, int bracket) {
  const int r = screen_row(bracket);
  const Pos at[] = {{r, 1}, {r, 5}, {r, 21}, {r, 35}, {r, 51}, {r, 61}};
  const int width[] = {2, 13, 12, 13, 7, 13};
  std::string f[6];
  for (int i = 0; i < 6; ++i) f[i] = plain(op.field(at[i], width[i]));
  return {f[0], f[1], f[2], f[3], f[4], f[5]};
}
bool reads(const Operator& op, int bracket, const Row& row) {
  const Row shown = row_shown(op, bracket);
  return shown.number == row.number && shown.over == row.over && shown.limit == row.limit &&
         shown.deduction == row.deduction && shown.percent == row.percent &&
         shown.excess_over == row.excess_over;
}
// No bracket in the screen row of `bracket`.
bool row_blank(const Operator& op, int bracket) {
  return op.t.row_trimmed(screen_row(bracket)).empty();
}

class DeductionTables : public e2e::MaintenanceTest {};

// A third table behind the demo's two: a city tax on both bases, gross wages and the state
// tax (deduction type 2), half of which it credits; one bracket, the flat method.
void with_city_table(const std::string& data) {
  ASSERT_TRUE(e2e::replace_source_line(data + "/demo/qpay01.demo", "341 2 3.5 4.5",
                                       "  341 2 3.5 4.5\n"
                                       "record\n"
                                       "  160 \"City Income Tax\"\n  161 100\n  199 -1\n  200 2\n  201 N\n"
                                       "  167 N\n  168 N\n  172 2.5\n  174 100\n  178 100\n  186 50\n"
                                       "  188 Y\n  189 OH\n  191 COLS\n"
                                       "  337 999999999\n  341 2.5"));
}

// The header record of the deduction table file, as dumped.
std::string tables_header(const e2e::Installation& inst) {
  std::string out;
  inst.admin({"dump", inst.root() + "/data/" + kTables, "--dir", inst.root()}, &out);
  return out.substr(0, out.find("record "));
}

// Part 1 of a new table (Add, at the key) up to its first bracket: a description, the two
// bases, the method, every other value as it comes; the part confirmed.
bool add_part_1(Operator& op, const std::string& number, const std::string& basis_1,
                const std::string& basis_2, const std::string& method) {
  if (!op.enter(number, kDescription) || !op.enter("TEST TABLE " + number, kBasis1) ||
      !op.enter(basis_1, kBasis2) || !op.enter(basis_2, kPayPeriods))
    return false;
  std::vector<Pos> path = {kAllowance, kStandard};
  if (basis_1 != "0") path.insert(path.end(), {kPercent1, kMinimum1, kMaximum1, kExempt1});
  if (basis_2 != "0") path.insert(path.end(), {kPercent2, kMinimum2, kMaximum2, kExempt2});
  path.insert(path.end(), {kMinTaxable, kMaxPerPeriod, kAnnualize, kRound, kCredit, kMethod});
  if (!op.walk(path) || !op.enter(method, kMethodValue) || !op.walk({kApplied, kSupplemental}))
    return false;
  op.t.key(Key::Return);
  return op.confirm("Y", limit_of(1));
}

// Brackets from `first` on, each a limit and a percentage; the last ends the table.
bool enter_brackets(Operator& op, int first, const std::vector<std::pair<std::string, std::string>>& brackets) {
  for (size_t i = 0; i < brackets.size(); ++i) {
    const int r = first + static_cast<int>(i);
    if (!op.enter(brackets[i].first, percent_of(r))) return false;
    op.t.type(brackets[i].second);
    op.t.key(Key::Return);
    if (i + 1 < brackets.size() && !op.at(limit_of(r + 1))) return false;
  }
  return true;
}

// From the confirmation of the brackets through part 3 (both bases given or not) to the key.
bool save_through_part_3(Operator& op, bool basis_1, bool basis_2) {
  if (!op.confirm("Y", kAnnualMax)) return false;
  std::vector<Pos> path = {kWageLimit, kEmployerShare};
  if (basis_1) path.push_back(kCredit1);
  if (basis_2) path.push_back(kCredit2);
  path.insert(path.end(), {kEffective, kResidents, kState, kBox, kLocality});
  if (!op.walk(path)) return false;
  op.t.key(Key::Return);
  return op.confirm("Y", kKey);
}

// The worked example at each station: brackets of 100 at 10 %, 200 at 20 % and no limit at
// 30 % show C = 0, 100, 200 and D = 0, 10, 30; the table is stored with three brackets.
class WorkedExample : public e2e::MaintenanceTest, public ::testing::WithParamInterface<int> {};

TEST_P(WorkedExample, IsShownAsATaxTableAndStoredAsThreeBrackets) {
  install();
  Operator op(*inst, GetParam(), kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Capacity 50)") != std::string::npos);
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("2", "0/103E-That number is already on file.", kKey));
  ASSERT_SCREEN(op.t, op.refused("51", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, add_part_1(op, "4", "-1", "0", "G"));
  // A new table: one bracket, no limit, nothing below it.
  EXPECT_SCREEN(op.t, reads(op, 1, {"1", "0.00", "999999999.00", "0.00", "0.000", "0.00"}));
  ASSERT_SCREEN(op.t, op.refused("-100", "76/62E-Invalid entry.", limit_of(1)));
  ASSERT_SCREEN(op.t, op.enter("100", percent_of(1)));
  ASSERT_SCREEN(op.t, op.refused("101", "76/62E-Invalid entry.", percent_of(1)));
  ASSERT_SCREEN(op.t, op.enter("10", limit_of(2)));
  EXPECT_SCREEN(op.t, reads(op, 2, {"2", "100.00", "999999999.00", "10.00", "0.000", "100.00"}));
  ASSERT_SCREEN(op.t, op.enter("200", percent_of(2)));
  ASSERT_SCREEN(op.t, op.enter("20", limit_of(3)));
  EXPECT_SCREEN(op.t, reads(op, 3, {"3", "200.00", "999999999.00", "30.00", "0.000", "200.00"}));
  ASSERT_SCREEN(op.t, op.enter(kNoLimit, percent_of(3)));
  op.t.type("30");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  EXPECT_SCREEN(op.t, reads(op, 1, {"1", "0.00", "100.00", "0.00", "10.000", "0.00"}));
  EXPECT_SCREEN(op.t, row_blank(op, 4));
  ASSERT_SCREEN(op.t, save_through_part_3(op, true, false));

  std::map<int, std::string> table = record(kTables, 4);
  EXPECT_EQ(table[337].rfind("100 200 999999999 999999999", 0), 0u) << table[337];
  EXPECT_EQ(table[341], "10 20 30");
  EXPECT_EQ(table[161], "100");
  EXPECT_EQ(table[199], "-1");
  // Written three times (each part), added once.
  EXPECT_NE(tables_header(*inst).find("in_use 3 "), std::string::npos) << tables_header(*inst);
}

INSTANTIATE_TEST_SUITE_P(Stations, WorkedExample, ::testing::Values(0, 1),
                         e2e::station_name);

// Every new table starts with its percentage applied at 100, not only the first of an Add;
// one abandoned after its first part is on file with the bracket that ends it.
TEST_F(DeductionTables, NewTablesStartAt100AndAnAbandonedOneEndsAtItsFirstBracket) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.enter("4", kDescription));
  EXPECT_SCREEN(op.t, op.field(kApplied, 7) == "100.000");
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey) && op.back_to(kBar) && op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, add_part_1(op, "5", "0", "0", "N"));
  ASSERT_SCREEN(op.t, enter_brackets(op, 1, {{"500", "5"}, {kNoLimit, "7"}}));
  ASSERT_SCREEN(op.t, save_through_part_3(op, false, false));
  // The next table of the same Add: 100 again. Its first part is written, then the operator
  // backs out of its brackets and of every field to the key.
  ASSERT_SCREEN(op.t, op.enter("6", kDescription));
  EXPECT_SCREEN(op.t, op.field(kApplied, 7) == "100.000");
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey) && op.back_to(kBar) && op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, add_part_1(op, "6", "0", "0", "G"));
  ASSERT_SCREEN(op.t, op.enter("250", percent_of(1)));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(limit_of(1)));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kSupplemental));
  for (Pos p : {kApplied, kMethodValue, kMethod, kCredit, kRound, kAnnualize, kMaxPerPeriod,
                kMinTaxable, kStandard, kAllowance, kPayPeriods, kBasis2, kBasis1, kDescription}) {
    op.t.key(Key::Up);
    ASSERT_SCREEN(op.t, op.at(p));
  }
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey));
  ASSERT_SCREEN(op.t, op.back_to(kBar));

  EXPECT_EQ(record(kTables, 5)[161], "100");
  std::map<int, std::string> abandoned = record(kTables, 6);
  EXPECT_EQ(abandoned[161], "100");
  EXPECT_EQ(abandoned[160], "\"TEST TABLE 6\"");
  EXPECT_EQ(abandoned[337].rfind("999999999 999999999", 0), 0u) << abandoned[337];
  EXPECT_EQ(abandoned[341], "0");
  EXPECT_NE(tables_header(*inst).find("in_use 4 "), std::string::npos) << tables_header(*inst);
  // Another station finds its number taken.
  Operator other(*inst, 1, kProgram);
  ASSERT_SCREEN(other.t, other.open(2, kBar) && other.choose("Add", kKey));
  ASSERT_SCREEN(other.t, other.refused("6", "0/103E-That number is already on file.", kKey));
}

// Forty brackets: 17 to a page, the columns carried from page to page, backing out of the
// first bracket of a page shows the page before again (worked out) at its last bracket.
TEST_F(DeductionTables, FortyBracketsCrossBothPagesForwardsAndBackwards) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, add_part_1(op, "7", "0", "0", "G"));
  std::vector<std::pair<std::string, std::string>> brackets;
  for (int r = 1; r <= 39; ++r) brackets.push_back({std::to_string(100 * r), r % 2 ? "1" : "2"});
  // Accumulated below bracket r: 100 x (1 % or 2 %) for each bracket below.
  auto below = [](int r) {
    const int odd = r / 2, even = (r - 1) / 2;
    return std::to_string(odd * 1 + even * 2) + ".00";
  };
  ASSERT_SCREEN(op.t, enter_brackets(op, 1, {brackets.begin(), brackets.begin() + 17}));
  // Page 2: bracket 18 in the first row, the rows below it empty.
  ASSERT_SCREEN(op.t, op.at(limit_of(18)));
  EXPECT_SCREEN(op.t, reads(op, 18, {"18", "1700.00", "999999999.00", below(18), "0.000", "1700.00"}));
  EXPECT_SCREEN(op.t, row_blank(op, 19));
  // Backing out of bracket 18: page 1 again, worked out, at bracket 17's percentage.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(percent_of(17)));
  EXPECT_SCREEN(op.t, reads(op, 1, {"1", "0.00", "100.00", "0.00", "1.000", "0.00"}));
  EXPECT_SCREEN(op.t, reads(op, 17, {"17", "1600.00", "1700.00", below(17), "1.000", "1600.00"}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(limit_of(18)));
  ASSERT_SCREEN(op.t, enter_brackets(op, 18, {brackets.begin() + 17, brackets.begin() + 34}));
  ASSERT_SCREEN(op.t, op.at(limit_of(35)));
  EXPECT_SCREEN(op.t, reads(op, 35, {"35", "3400.00", "999999999.00", below(35), "0.000", "3400.00"}));
  // Backing out of bracket 35: page 2 again at bracket 34.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(percent_of(34)));
  EXPECT_SCREEN(op.t, reads(op, 18, {"18", "1700.00", "1800.00", below(18), "2.000", "1700.00"}));
  EXPECT_SCREEN(op.t, reads(op, 34, {"34", "3300.00", "3400.00", below(34), "2.000", "3300.00"}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(limit_of(35)));
  std::vector<std::pair<std::string, std::string>> rest(brackets.begin() + 34, brackets.end());
  rest.push_back({kNoLimit, "3"});
  ASSERT_SCREEN(op.t, enter_brackets(op, 35, rest));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  EXPECT_SCREEN(op.t, reads(op, 40, {"40", "3900.00", "999999999.00", below(40), "3.000", "3900.00"}));
  EXPECT_SCREEN(op.t, row_blank(op, 41));
  ASSERT_SCREEN(op.t, save_through_part_3(op, false, false));
  std::map<int, std::string> table = record(kTables, 7);
  EXPECT_EQ(table[337], "100 200 300 400 500 600 700 800 900 1000 1100 1200 1300 1400 1500");
  EXPECT_EQ(table[339].rfind("3100 3200 3300 3400 3500 3600 3700 3800 3900 999999999 999999999", 0), 0u)
      << table[339];
  EXPECT_EQ(table[343], "1 2 1 2 1 2 1 2 1 3");

  // View: part 1, then the three pages of brackets, then part 3; N ends with part 1 shown.
  ASSERT_SCREEN(op.t, op.back_to(kBar) && op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.select("7", kDescription.row, "TEST TABLE 7") && op.at(kNextPage));
  EXPECT_SCREEN(op.t, op.t.row(22).find("NEXT PAGE    Y (Y/N)") != std::string::npos);
  const std::pair<int, Row> pages[] = {
      {1, {"1", "0.00", "100.00", "0.00", "1.000", "0.00"}},
      {18, {"18", "1700.00", "1800.00", below(18), "2.000", "1700.00"}},
      {35, {"35", "3400.00", "3500.00", below(35), "1.000", "3400.00"}},
  };
  for (const auto& [first, row] : pages) {
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_until([&] { return reads(op, first, row); }) && op.at(kNextPage));
  }
  EXPECT_SCREEN(op.t, reads(op, 40, {"40", "3900.00", "999999999.00", below(40), "3.000", "3900.00"}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(2, "Limits and Credits") && op.at(kNextPage));
  op.t.type("N");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(kKey));
  EXPECT_SCREEN(op.t, op.field(kDescription, 25) == "TEST TABLE 7");
}

// Fifty brackets none of which ends the table: after the fiftieth the table is confirmed as
// it stands; a "No" goes back to bracket 50 at its percentage.
TEST_F(DeductionTables, FiftyBracketsWithoutAnEndAreATable) {
  install([](const std::string& data) {
    std::string limits[4], percents[4];
    for (int r = 1; r <= 50; ++r) {
      const int block = r <= 45 ? (r - 1) / 15 : 3;
      limits[block] += " " + std::to_string(10 * r);
      percents[block] += " 1";
    }
    std::string table = "  341 2 3.5 4.5\nrecord\n  160 \"Fifty Brackets\"\n  161 100\n  201 G\n  167 N\n  168 N\n  188 N";
    for (int b = 0; b < 4; ++b)
      table += "\n  " + std::to_string(337 + b) + limits[b] + "\n  " + std::to_string(341 + b) + percents[b];
    ASSERT_TRUE(e2e::replace_source_line(data + "/demo/qpay01.demo", "341 2 3.5 4.5", table));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("3", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kBasis1, kBasis2, kPayPeriods, kAllowance, kStandard, kMinTaxable,
                               kMaxPerPeriod, kAnnualize, kRound, kCredit, kMethod, kMethodValue,
                               kApplied, kSupplemental}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", limit_of(1)));
  EXPECT_SCREEN(op.t, reads(op, 17, {"17", "160.00", "170.00", "1.60", "1.000", "160.00"}));
  for (int r = 1; r <= 50; ++r) {
    ASSERT_SCREEN(op.t, op.enter("", percent_of(r)));
    if (r < 50) {
      ASSERT_SCREEN(op.t, op.enter("", limit_of(r + 1)));
    }
  }
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", percent_of(50)));
  EXPECT_SCREEN(op.t, reads(op, 35, {"35", "340.00", "350.00", "3.40", "1.000", "340.00"}));
  EXPECT_SCREEN(op.t, reads(op, 50, {"50", "490.00", "500.00", "4.90", "1.000", "490.00"}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, save_through_part_3(op, false, false));
  std::map<int, std::string> table = record(kTables, 3);
  EXPECT_EQ(table[340], "460 470 480 490 500");
  EXPECT_EQ(table[344], "1 1 1 1 1");
}

// Bases both 0: screens 8, 9, 27 and 28 are passed by, forwards and backwards, and the
// bases' values are 0.
TEST_F(DeductionTables, BasesBothZeroPassTheirScreensBy) {
  install(with_city_table);
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("3", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kBasis1}));
  EXPECT_SCREEN(op.t, op.field(kPercent2, 7) == "100.000");
  ASSERT_SCREEN(op.t, op.enter("0", kBasis2));
  ASSERT_SCREEN(op.t, op.enter("0", kPayPeriods));
  EXPECT_SCREEN(op.t, op.field(kPercent1, 7) == "0.000");
  EXPECT_SCREEN(op.t, op.field(kPercent2, 7) == "0.000");
  ASSERT_SCREEN(op.t, op.walk({kAllowance, kStandard, kMinTaxable}));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kStandard));
  ASSERT_SCREEN(op.t, op.walk({kMinTaxable, kMaxPerPeriod, kAnnualize, kRound, kCredit, kMethod,
                               kMethodValue, kApplied, kSupplemental}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", limit_of(1)));
  ASSERT_SCREEN(op.t, op.enter("", percent_of(1)));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kAnnualMax));
  EXPECT_SCREEN(op.t, op.t.row(5).find("First Basis             ") == 0);
  ASSERT_SCREEN(op.t, op.walk({kWageLimit, kEmployerShare, kEffective}));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kEmployerShare));
  ASSERT_SCREEN(op.t, op.walk({kEffective, kResidents, kState, kBox, kLocality}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  std::map<int, std::string> table = record(kTables, 3);
  for (int field = 174; field <= 181; ++field) EXPECT_EQ(table[field], "0") << field;
  EXPECT_EQ(table[186], "0");   // the second basis's credit goes with it
  EXPECT_EQ(table[337], "999999999");
}

// The bracket that ends a table by the amount decimals: with none, NO_LIMIT still ends it
// though max_amount is larger; with three, max_amount ends it though it is below NO_LIMIT.
// Either is stored as NO_LIMIT, and shown as max_amount.
TEST_F(DeductionTables, TheEndBracketByTheAmountDecimals) {
  const struct {
    const char* decimals;
    const char* ending;      // what the operator types as the last limit
    const char* shown_end;   // the end of the demo's state table
  } cases[] = {{"0", "999999999", "99999999999"}, {"3", "99999999", "99999999.000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.decimals) + " decimals");
    install([&](const std::string& data) {
      ASSERT_TRUE(e2e::replace_source_line(data + "/companies.company",
                                           "header 01 18 2                   # two decimal places for amounts",
                                           std::string("  header 01 18 ") + c.decimals));
    });
    Operator op(*inst, 0, kProgram);
    ASSERT_SCREEN(op.t, op.open(2, kBar));
    ASSERT_SCREEN(op.t, op.choose("View", kKey));
    ASSERT_SCREEN(op.t, op.select("2", kDescription.row, "State Withholding Wkly") && op.at(kNextPage));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.t.wait_for_row(2, "Brackets") && op.at(kNextPage));
    EXPECT_SCREEN(op.t, op.field(limit_of(3), 12) == c.shown_end);
    EXPECT_SCREEN(op.t, row_blank(op, 4));
    op.t.type("N");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.at(kKey) && op.back_to(kBar));

    ASSERT_SCREEN(op.t, op.choose("Add", kKey));
    ASSERT_SCREEN(op.t, add_part_1(op, "4", "0", "0", "N"));
    ASSERT_SCREEN(op.t, enter_brackets(op, 1, {{"100", "10"}, {c.ending, "20"}}));
    ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
    ASSERT_SCREEN(op.t, save_through_part_3(op, false, false));
    EXPECT_EQ(record(kTables, 4)[337].rfind("100 999999999 ", 0), 0u) << record(kTables, 4)[337];
    std::string report;
    EXPECT_TRUE(inst->consistent(&report)) << report;
  }
}

// The names of the bases on part 3: a deduction type's description, or empty when its slot
// is free; a second station finds a table held while it is changed.
TEST_F(DeductionTables, BasesAreNamedAndAHeldTableIsRefused) {
  install(with_city_table);
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.select("3", kDescription.row, "City Income Tax") && op.at(kNextPage));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(2, "Brackets") && op.at(kNextPage));
  EXPECT_SCREEN(op.t, reads(op, 1, {"1", "0.00", "999999999.00", "0.00", "2.500", "0.00"}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(2, "Limits and Credits") && op.at(kNextPage));
  EXPECT_SCREEN(op.t, op.field({5, 24}, 11) == "Gross Wages" && op.field({5, 61}, 11) == "STATE W/H");
  op.t.type("N");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(kKey) && op.back_to(kBar));

  // Basis 2 becomes the free deduction type 20; another station meanwhile finds the table
  // held.
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("3", kDescription));
  Operator other(*inst, 1, kProgram);
  ASSERT_SCREEN(other.t, other.open(2, kBar) && other.choose("Change", kKey));
  ASSERT_SCREEN(other.t, other.refused("3", "0/6W-Record is in use at another station. Try again shortly.", kKey));
  ASSERT_SCREEN(op.t, op.walk({kBasis1, kBasis2}));
  ASSERT_SCREEN(op.t, op.refused("100", "76/62E-Invalid entry.", kBasis2));
  ASSERT_SCREEN(op.t, op.enter("20", kPayPeriods));
  ASSERT_SCREEN(op.t, op.walk({kAllowance, kStandard, kPercent1, kMinimum1, kMaximum1, kExempt1,
                               kPercent2, kMinimum2, kMaximum2, kExempt2, kMinTaxable,
                               kMaxPerPeriod, kAnnualize, kRound, kCredit, kMethod, kMethodValue,
                               kApplied, kSupplemental}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", limit_of(1)));
  ASSERT_SCREEN(op.t, op.enter("", percent_of(1)));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kAnnualMax));
  EXPECT_SCREEN(op.t, op.field({5, 24}, 11) == "Gross Wages" && op.field({5, 61}, 11).empty());
  // Backing out of part 3 returns to the bracket that ends the table.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(limit_of(1)));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(2, "Brackets"));
  ASSERT_SCREEN(op.t, op.enter("", percent_of(1)));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, save_through_part_3(op, true, true));
  EXPECT_EQ(record(kTables, 3)[200], "20");
  ASSERT_SCREEN(other.t, other.enter("3", kDescription));
}

TEST_F(DeductionTables, DeleteAsksTheAuthorization) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  op.t.type("D");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Enter Company 01's Authorization For Delete:"));
  op.t.type("1234");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, kBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
  ASSERT_SCREEN(op.t, op.select("2", kDescription.row, "State Withholding Wkly"));
  ASSERT_SCREEN(op.t, op.confirm("N", kKey));
  EXPECT_FALSE(record(kTables, 2).empty());
  ASSERT_SCREEN(op.t, op.select("2", kDescription.row, "State Withholding Wkly"));
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_TRUE(record(kTables, 2).empty());
  EXPECT_SCREEN(op.t, op.field(kDescription, 25).empty());
  EXPECT_NE(tables_header(*inst).find("in_use 1 "), std::string::npos) << tables_header(*inst);
  ASSERT_SCREEN(op.t, op.back_to(kBar) && op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.refused("2", "0/33E-Not on file.", kKey));
}

// A release of the deleted table's lock that fails is shown: the file service's report, then
// message 11 naming the file; the table is deleted all the same, the report leaves the
// screen once answered, and the clerk is back at the key. (Each program counts its calls from
// its start: the table program's first unlocks are those of the delete, which takes its entry
// beside the file (one unlock) and gives the file's header back twice, then the release.)
class FailedRelease : public e2e::MaintenanceTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailedRelease, AfterADeleteIsShownAndTheScreenStaysWhole) {
  install();
  const std::string log = inst->root() + "/faults.log";
  Operator op(*inst, GetParam(), kProgram, {{"QPAY_FAULT", "unlock:4:EIO"}, {"QPAY_FAULT_LOG", log}});
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
  ASSERT_SCREEN(op.t, op.select("2", kDescription.row, "State Withholding Wkly"));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  op.t.type("Y");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for("Unknown Error:Function Code:7: errno:5:") && op.t.wait_for("Touch RTN:"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for("Unexpected error on QPAY0107.DAT"));
  EXPECT_SCREEN(op.t, op.t.wait_for("Message Number:  0/ 11E:"));
  op.t.type(" ");
  ASSERT_SCREEN(op.t, op.t.wait_gone("Unexpected error on") && op.at(kKey));
  // The report stood beside the screen, which is whole again.
  EXPECT_SCREEN(op.t, op.t.wait_gone("Touch RTN:") && !op.t.contains("Unknown Error"));
  std::ifstream planned(log);
  std::string fired;
  std::getline(planned, fired);
  EXPECT_EQ(fired, "unlock 4 EIO") << "the planned unlock was not the release's";
  EXPECT_TRUE(record(kTables, 2).empty());
  EXPECT_NE(tables_header(*inst).find("in_use 1 "), std::string::npos) << tables_header(*inst);
  // The station goes on: the other table is there to be shown.
  ASSERT_SCREEN(op.t, op.select("1", kDescription.row, "Federal Withholding Wkly"));
  ASSERT_SCREEN(op.t, op.confirm("N", kKey));
}

INSTANTIATE_TEST_SUITE_P(Stations, FailedRelease, ::testing::Values(0, 1), e2e::station_name);

TEST_F(DeductionTables, EveryFieldHasHelp) {
  install(with_city_table);
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(2, kBar));
  ASSERT_SCREEN(op.t, op.help("2  DEDUCTION TABLES", {-1, -1}));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.select("1", kDescription.row, "Federal") && op.at(kNextPage));
  ASSERT_SCREEN(op.t, op.help("VIEW: NEXT PAGE", kNextPage));
  op.t.type("N");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(kKey) && op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  // The city table (3) has both bases and the flat method.
  ASSERT_SCREEN(op.t, op.help_on_each({
      {kKey, "DEDUCTION TABLE NUMBER"}, {kDescription, "DESCRIPTION"},
      {kBasis1, "FIRST BASIS"}, {kBasis2, "SECOND BASIS"}, {kPayPeriods, "PAY PERIODS PER YEAR"},
      {kAllowance, "ALLOWANCE PER EXEMPTION"}, {kStandard, "STANDARD DEDUCTION"},
      {kPercent1, "FIRST BASIS, PERCENT"}, {kMinimum1, "FIRST BASIS, MINIMUM"},
      {kMaximum1, "FIRST BASIS, MAXIMUM"}, {kExempt1, "FIRST BASIS, EXEMPT BELOW"},
      {kPercent2, "SECOND BASIS, PERCENT"}, {kMinimum2, "SECOND BASIS, MINIMUM"},
      {kMaximum2, "SECOND BASIS, MAXIMUM"}, {kExempt2, "SECOND BASIS, EXEMPT BELOW"},
      {kMinTaxable, "MINIMUM TAXABLE WAGES"}, {kMaxPerPeriod, "MAXIMUM PER PAY PERIOD"},
      {kAnnualize, "ANNUALIZE WAGES"}, {kRound, "ROUND TO WHOLE AMOUNTS"},
      {kCredit, "CREDIT PER EXEMPTION"}, {kMethod, "CALCULATION METHOD"},
      {kMethodValue, "AMOUNT EXEMPT FIRST"}, {kApplied, "PERCENTAGE APPLIED"},
      {kSupplemental, "SUPPLEMENTAL PERCENTAGE"},
  }, "3"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", limit_of(1)));
  ASSERT_SCREEN(op.t, op.help_on_each({{limit_of(1), "BUT NOT OVER"}, {percent_of(1), "PLUS %"}}, ""));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kAnnualMax));
  ASSERT_SCREEN(op.t, op.help_on_each({
      {kAnnualMax, "ANNUAL MAXIMUM"}, {kWageLimit, "ANNUAL WAGE LIMIT"},
      {kEmployerShare, "EMPLOYER SHARE"}, {kCredit1, "FIRST BASIS CREDIT"},
      {kCredit2, "SECOND BASIS CREDIT"}, {kEffective, "EFFECTIVE DATE"},
      {kResidents, "RESIDENTS ONLY"}, {kState, "STATE CODE"}, {kBox, "REPORT BOX NUMBER"},
      {kLocality, "LOCALITY CODE"},
  }, ""));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  // The graduated method's own value, on the federal table (1), and View's question.
  ASSERT_SCREEN(op.t, op.enter("1", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kBasis1, kBasis2, kPayPeriods, kAllowance, kStandard, kPercent1,
                               kMinimum1, kMaximum1, kExempt1, kMinTaxable, kMaxPerPeriod,
                               kAnnualize, kRound, kCredit, kMethod, kMethodValue}));
  ASSERT_SCREEN(op.t, op.help("MINIMUM DEDUCTION", kMethodValue));
  ASSERT_SCREEN(op.t, op.walk({kApplied, kSupplemental}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kDescription));
}

}  // namespace
