// Employee information as an operator sees it, in a fresh demo installation: an employee
// added through every screen and found again by name through the look-up list (the one
// picked, beside another of the same name), its pay screen and its lines; the rates of the
// second and third pay types following the first; a page of 17 lines and the next; Repeat
// Add Deds. run three times over a range while another station holds one of its employees;
// delete with every line and the refusal of an employee with checks; two stations adding
// one number; a second station kept from an employee the first is changing; the first
// employee of a company without any; help on every field of the record. After each test
// qpay-admin check finds the files consistent, with no line outside its chain.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::kDeductionLines;
using e2e::kLineBar;
using e2e::kLineKindBar;
using e2e::kPayLines;
using e2e::Operator;
using e2e::Pos;

namespace {

const char* const kEmployees = "QPAY0101.DAT";
const char* const kProgram = "QPAY06:02.02:";
const std::string kBar = "Select- Quit,Add,Change,Delete,View,Sure Off,Repeat Add Deds.:";

// The record's fields in entry order.
constexpr Pos kNumber{2, 13}, kName{2, 26}, kAddress{4, 14}, kTelephone{4, 60},
    kAddress2{5, 14}, kSsn{5, 60}, kCity{6, 14}, kState{6, 42}, kZip{6, 56}, kBorn{7, 14},
    kSex{7, 29}, kPayPeriods{9, 14}, kFrequency{9, 38}, kPayMethod{9, 68}, kHired{10, 10},
    kEnded{10, 31}, kRaise{10, 52}, kStatus{10, 69}, kWorkOrder{13, 20}, kWcCode{14, 20},
    kUnion{15, 20}, kMarital{17, 15}, kPension{17, 71}, kFederal{18, 20}, kStateExemptions{18, 31},
    kStateTax{18, 55}, kLocalTax{18, 66}, kExtraFederal{19, 19}, kExtraState{19, 37},
    kSalaried{19, 59}, kSalary{20, 18}, kPayQuestion{20, 51}, kLinesQuestion{20, 66};
// The pay screen: leave value k (0..14), pay type i (0..4) with its rate and hours.
constexpr Pos value(int k) { return {4 + k / 5, 21 + 11 * (k % 5)}; }
constexpr Pos pay_type(int i) { return {9 + i, 2}; }
constexpr Pos rate(int i) { return {9 + i, 29}; }
constexpr Pos hours(int i) { return {9 + i, 41}; }
constexpr Pos kStandard1{16, 19}, kPayLinesQuestion{20, 29};
// A pay type line and a deduction line.
constexpr Pos kPayRow{3, 64}, kLinePayType{4, 64}, kLineWorkOrder{5, 64}, kLineWcCode{6, 64},
    kLineUnion{7, 64};
constexpr Pos line_hours(int g) { return {10 + g, 54}; }
constexpr Pos line_rate(int g) { return {10 + g, 68}; }
constexpr Pos kDeductionRow{3, 60}, kDeductionType{4, 60}, kDeductionWorkOrder{5, 60},
    kDeductionUnion{6, 60}, kRepeatMark{7, 60}, kAmount{10, 59}, kEmployerAmount{10, 70},
    kMonthToDate{11, 59}, kEmployerMonth{11, 70}, kYearToDate{12, 59}, kEmployerYear{12, 70};
// Repeat Add Deds.
constexpr Pos kSource{6, 30}, kLow{9, 30}, kHigh{9, 50}, kYearLow{10, 30}, kYearHigh{10, 50},
    kQuarterLow{11, 30}, kQuarterHigh{11, 50}, kActive{12, 30}, kCasual{12, 50},
    kPensionLow{13, 30}, kPensionHigh{13, 50}, kSingle{14, 30}, kMarried{14, 50}, kHead{14, 72};

// From the address to the last field before the confirmation, for an employee who is not
// salaried, each field left as it stands.
const std::vector<Pos> kRecordFields = {
    kAddress, kTelephone, kAddress2, kSsn, kCity, kState, kZip, kBorn, kSex, kPayPeriods,
    kFrequency, kPayMethod, kHired, kEnded, kRaise, kStatus, kWorkOrder, kWcCode, kUnion,
    kMarital, kPension, kFederal, kStateExemptions, kStateTax, kLocalTax, kExtraFederal,
    kExtraState, kSalaried};

class EmployeeInformation : public e2e::MaintenanceTest {
 protected:
  // The lines of employee record `owner` in a line file, by record number.
  std::map<int, std::map<int, std::string>> lines_of(const std::string& file, int owner) const {
    return MaintenanceTest::lines_of(file, file == kPayLines ? 308 : 304, 1, owner);
  }
  // The record number of the employee of number `number`, 0 when there is none.
  int employee(const std::string& number) const {
    for (auto& [record, fields] : inst->records(kEmployees))
      if (fields[16] == "\"" + number + "\"") return record;
    return 0;
  }
};

// RTN through the fields from the one under the cursor up to `last` (its last element
// reached), a path of kRecordFields or another.
bool walk_to(Operator& op, const std::vector<Pos>& path, Pos from, Pos last) {
  bool on = false;
  for (Pos p : path) {
    if (on && !op.enter("", p)) return false;
    if (p.row == from.row && p.col == from.col) on = true;
    if (on && p.row == last.row && p.col == last.col) return true;
  }
  return false;
}

// A window's text comes; a key closes it.
bool window_says(Operator& op, const std::string& text) {
  if (!op.t.wait_for(text)) return false;
  op.t.type(" ");
  return op.t.wait_gone(text);
}

TEST_F(EmployeeInformation, AnEmployeeIsAddedFoundByNameThroughTheLookUpAndGivenLines) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Capacity 200)") != std::string::npos);

  // The number: blank and one on file are refused; the name may not stay blank.
  ASSERT_SCREEN(op.t, op.choose("Add", kNumber));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kNumber));
  ASSERT_SCREEN(op.t, op.refused("E00001", "0/100E-Already on file.", kNumber));
  ASSERT_SCREEN(op.t, op.enter("E00021", kName));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kName));
  // The same name as employee E00002's.
  ASSERT_SCREEN(op.t, op.enter("Baker, Thomas", kAddress));
  ASSERT_SCREEN(op.t, op.enter("5 Birch Lane", kTelephone));
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kTelephone, kCity));
  ASSERT_SCREEN(op.t, op.enter("Columbus", kState));
  ASSERT_SCREEN(op.t, op.enter("OH", kZip));
  ASSERT_SCREEN(op.t, op.enter("43215", kBorn));
  ASSERT_SCREEN(op.t, op.enter("", kSex));
  ASSERT_SCREEN(op.t, op.refused("X", "76/62E-Invalid entry.", kSex));
  ASSERT_SCREEN(op.t, op.enter("M", kPayPeriods));
  // 53 pay periods a year are none of the usual counts.
  ASSERT_SCREEN(op.t, op.enter("53", kFrequency));
  ASSERT_SCREEN(op.t, op.enter("W", kPayMethod));
  ASSERT_SCREEN(op.t, op.refused("D", "0/62E-Invalid entry.", kPayPeriods));
  ASSERT_SCREEN(op.t, op.enter("52", kFrequency));
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kFrequency, kStatus));
  // A new employee is active and hired on the working date.
  EXPECT_SCREEN(op.t, op.field(kStatus, 1) == "A");
  EXPECT_SCREEN(op.t, !op.field(kHired, 8).empty());
  ASSERT_SCREEN(op.t, op.enter("", kWorkOrder));
  // Work order, workers' compensation code and union: each one on file, with its name.
  ASSERT_SCREEN(op.t, op.refused("XYZ", "0/62E-Invalid entry.", kWorkOrder));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("PROD", kWcCode));
  EXPECT_SCREEN(op.t, op.t.row(kWorkOrder.row).find("Production") != std::string::npos);
  ASSERT_SCREEN(op.t, op.refused("~~~012", "0/62E-Invalid entry.", kWcCode));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("3632", kUnion));
  ASSERT_SCREEN(op.t, op.refused("7", "0/62E-Invalid entry.", kUnion));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("12", kMarital));
  EXPECT_SCREEN(op.t, op.t.row(kUnion.row).find("Machinists Local 12") != std::string::npos);
  // A new employee is single, with no exemptions, outside the pension plan.
  EXPECT_SCREEN(op.t, op.field(kMarital, 1) == "S");
  EXPECT_SCREEN(op.t, op.field(kPension, 1) == "N");
  ASSERT_SCREEN(op.t, op.enter("M", kPension));
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kPension, kSalaried));
  op.t.type("0");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kPayQuestion));

  // The pay screen: pay types 1 to 3 bring their rates, hourly 2 and 3 as multiples of 1.
  ASSERT_SCREEN(op.t, op.enter("Y", value(0)));
  ASSERT_SCREEN(op.t, op.enter("40", value(1)));
  for (int k = 1; k < 15; ++k) ASSERT_SCREEN(op.t, op.enter("", k < 14 ? value(k + 1) : pay_type(0)));
  ASSERT_SCREEN(op.t, op.enter("1", rate(0)));
  ASSERT_SCREEN(op.t, op.enter("", hours(0)));
  EXPECT_SCREEN(op.t, op.field(rate(0), 11) == "15.0000");
  ASSERT_SCREEN(op.t, op.enter("40", pay_type(1)));
  ASSERT_SCREEN(op.t, op.enter("2", rate(1)));
  ASSERT_SCREEN(op.t, op.walk({hours(1), pay_type(2)}));
  EXPECT_SCREEN(op.t, op.field(rate(1), 11) == "22.5000");
  ASSERT_SCREEN(op.t, op.enter("3", rate(2)));
  ASSERT_SCREEN(op.t, op.walk({hours(2)}));
  EXPECT_SCREEN(op.t, op.field(rate(2), 11) == "30.0000");
  ASSERT_SCREEN(op.t, op.walk({pay_type(3), pay_type(4), kStandard1, {16, 36},
                               {17, 19}, {17, 36}, {18, 19}, {18, 36}}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kPayLinesQuestion));

  // The lines: a pay type line and a deduction line, then the same deduction line again.
  op.t.type("Y");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, op.choose("Pay Types", {-1, -1}) && op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kLinePayType));
  ASSERT_SCREEN(op.t, op.refused("99", "0/62E-Invalid entry.", kLinePayType));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("1", kLineWorkOrder));
  ASSERT_SCREEN(op.t, op.enter("PROD", kLineWcCode));
  ASSERT_SCREEN(op.t, op.refused("9999", "0/104E-Workers' compensation code not on file.", kLineWcCode));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("3632", kLineUnion));
  ASSERT_SCREEN(op.t, op.enter("12", line_hours(0)));
  ASSERT_SCREEN(op.t, op.enter("40", line_rate(0)));
  ASSERT_SCREEN(op.t, op.enter("15", line_hours(1)));
  ASSERT_SCREEN(op.t, op.walk({line_rate(1), line_hours(2), line_rate(2)}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kLinePayType));
  EXPECT_SCREEN(op.t, op.t.row(4).find(" 1   1 Regular Ho PROD     3632    12") == 0);
  ASSERT_SCREEN(op.t, op.back_to(kLineBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, op.choose("Deduction Types", {-1, -1}) && op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kDeductionType));
  for (int copy = 0; copy < 2; ++copy) {
    ASSERT_SCREEN(op.t, op.enter("5", kDeductionWorkOrder));
    ASSERT_SCREEN(op.t, op.enter("PROD", kDeductionUnion));
    ASSERT_SCREEN(op.t, op.enter("12", kRepeatMark));
    if (copy == 1) {
      ASSERT_SCREEN(op.t, op.refused("", "0/176E-That line is already present.", kDeductionUnion));
      break;
    }
    ASSERT_SCREEN(op.t, op.enter("R", kAmount));
    ASSERT_SCREEN(op.t, op.enter("12.5", kEmployerAmount));
    ASSERT_SCREEN(op.t, op.walk({kMonthToDate, kEmployerMonth, kYearToDate, kEmployerYear}));
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.confirm("Y", kDeductionType));
  }
  EXPECT_SCREEN(op.t, op.t.row(4).find(" 1   5 UNION DUES  PROD      12     12.50  R") == 0);
  // Out of the line, the bar, the kinds and the question after the pay screen.
  op.t.key(Key::Up, 3);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.at(kLinesQuestion));
  ASSERT_SCREEN(op.t, op.enter("", kNumber));

  const int added = employee("E00021");
  ASSERT_GT(added, 0);
  std::map<int, std::string> e = record(kEmployees, added);
  EXPECT_EQ(e[17], "\"Baker, Thomas\"");
  EXPECT_EQ(e[48], "\"PROD\"");
  EXPECT_EQ(e[49], "\"3632\"");
  EXPECT_EQ(e[290], "12");
  EXPECT_EQ(e[328], "52");
  EXPECT_EQ(e[41], "\"M\"");
  EXPECT_EQ(e[43], "\"A\"");
  EXPECT_EQ(e[53], "40");
  EXPECT_EQ(e[72], "1");
  EXPECT_EQ(e[76], "40");
  EXPECT_EQ(e[78], "22.5");
  EXPECT_EQ(e[81], "30");
  auto pay = lines_of(kPayLines, added);
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay.begin()->second[310], "40");
  EXPECT_EQ(pay.begin()->second[311], "15");
  auto deductions = lines_of(kDeductionLines, added);
  ASSERT_EQ(deductions.size(), 1u);
  EXPECT_EQ(deductions.begin()->second[295], "12.5");
  EXPECT_EQ(deductions.begin()->second[301], "\"R\"");

  // Found again by name: ; goes over to the name, F6 lists the names, and of the two
  // Baker, Thomas the one picked is the one shown.
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kNumber));
  ASSERT_SCREEN(op.t, op.enter(";", kName));
  op.t.key(Key::F6);
  ASSERT_SCREEN(op.t, op.t.wait_for("<RTN>=Select"));
  op.t.type("Bak");
  ASSERT_SCREEN(op.t, op.t.wait_until([&] {
    return op.t.row(6).find("Baker, Thomas") != std::string::npos &&
           op.t.row(7).find("Baker, Thomas") != std::string::npos &&
           op.t.row(7).find("E00021") != std::string::npos;
  }));
  op.t.key(Key::Down);
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_gone("<RTN>=Select") && op.at(kName));
  ASSERT_SCREEN(op.t, op.enter("", kPayQuestion));
  EXPECT_SCREEN(op.t, op.field(kNumber, 6) == "E00021");
  EXPECT_SCREEN(op.t, op.t.row(kWorkOrder.row).find("Production") != std::string::npos);
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  op.choose("Quit", {-1, -1});
  // Each selection starts at the number. The name typed finds the first of that name; Up
  // goes back to the number.
  ASSERT_SCREEN(op.t, op.at(kNumber));
  ASSERT_SCREEN(op.t, op.enter(";", kName));
  ASSERT_SCREEN(op.t, op.enter("Baker", kPayQuestion));
  EXPECT_SCREEN(op.t, op.field(kNumber, 6) == "E00002");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.at(kNumber));
  ASSERT_SCREEN(op.t, op.enter(";", kName));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kNumber));
  ASSERT_SCREEN(op.t, op.back_to(kBar));
}

}  // namespace

namespace {

// Change of employee `number` up to the question of the pay screen, every field of the
// record left as it stands (for an employee who is not salaried).
bool change_up_to_pay_question(Operator& op, const std::string& number) {
  if (!op.choose("Change", kNumber) || !op.enter(number, kName) || !op.enter("", kAddress) ||
      !walk_to(op, kRecordFields, kAddress, kSalaried))
    return false;
  op.t.key(Key::Return);
  return op.confirm("Y", kPayQuestion);
}

TEST_F(EmployeeInformation, ANewRateOfAnHourlyFirstPayTypeSetsTheHourlySecondAndThird) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  // E00002: regular hourly at 24.75, overtime and double time.
  ASSERT_SCREEN(op.t, change_up_to_pay_question(op, "E00002"));
  ASSERT_SCREEN(op.t, op.enter("Y", value(0)));
  for (int k = 0; k < 15; ++k) ASSERT_SCREEN(op.t, op.enter("", k < 14 ? value(k + 1) : pay_type(0)));
  ASSERT_SCREEN(op.t, op.enter("", rate(0)));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("26", hours(0)));
  EXPECT_SCREEN(op.t, op.field(rate(1), 11) == "39.0000");
  EXPECT_SCREEN(op.t, op.field(rate(2), 11) == "52.0000");
  // A third pay type that is not paid per hour (tips paid) brings its own rate and keeps
  // it when rate 1 changes again; the hourly second follows.
  ASSERT_SCREEN(op.t, op.walk({pay_type(1), rate(1), hours(1), pay_type(2)}));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("12", rate(2)));
  ASSERT_SCREEN(op.t, op.enter("", hours(2)));
  EXPECT_SCREEN(op.t, op.field(rate(2), 11).empty());
  op.t.key(Key::Up, 7);
  ASSERT_SCREEN(op.t, op.at(rate(0)));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("27", hours(0)));
  EXPECT_SCREEN(op.t, op.field(rate(1), 11) == "40.5000");
  EXPECT_SCREEN(op.t, op.field(rate(2), 11).empty());
  ASSERT_SCREEN(op.t, op.walk({pay_type(1), rate(1), hours(1), pay_type(2), rate(2), hours(2),
                               pay_type(3), pay_type(4), kStandard1, {16, 36}, {17, 19},
                               {17, 36}, {18, 19}, {18, 36}}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kPayLinesQuestion));
  ASSERT_SCREEN(op.t, op.enter("", kLinesQuestion));
  ASSERT_SCREEN(op.t, op.enter("", kNumber));
  std::map<int, std::string> e = record(kEmployees, 2);
  EXPECT_EQ(e[73], "27");
  EXPECT_EQ(e[78], "40.5");
  EXPECT_EQ(e[80], "12");
  EXPECT_EQ(e[81], "0");

  // "N" at the confirmation leaves the pay screen as it was on file.
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, change_up_to_pay_question(op, "E00002"));
  ASSERT_SCREEN(op.t, op.enter("Y", value(0)));
  for (int k = 0; k < 15; ++k) ASSERT_SCREEN(op.t, op.enter("", k < 14 ? value(k + 1) : pay_type(0)));
  ASSERT_SCREEN(op.t, op.enter("", rate(0)));
  op.t.key(Key::F7);
  ASSERT_SCREEN(op.t, op.enter("30", hours(0)));
  ASSERT_SCREEN(op.t, op.walk({pay_type(1), rate(1), hours(1), pay_type(2), rate(2), hours(2),
                               pay_type(3), pay_type(4), kStandard1, {16, 36}, {17, 19},
                               {17, 36}, {18, 19}, {18, 36}}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kLinesQuestion));
  EXPECT_SCREEN(op.t, op.t.row(kWorkOrder.row).find("Production") != std::string::npos);
  ASSERT_SCREEN(op.t, op.enter("", kNumber));
  EXPECT_EQ(record(kEmployees, 2)[73], "27");
}

// E00003 with 20 deduction lines: deduction types 1 to 10, each for ADMIN and SALES.
void twenty_deduction_lines(const std::string& data_dir) {
  const std::string file = data_dir + "/demo/qpay01.demo";
  std::ifstream in(file);
  std::string out, line;
  bool inside = false, skipping = false;
  while (std::getline(in, line)) {
    if (line.rfind("row ", 0) == 0) {
      if (inside) {
        for (int type = 1; type <= 10; ++type)
          for (const char* code : {"ADMIN", "SALES"})
            out += "  line 16\n    294 " + std::to_string(type) + "\n    48 " + code + "\n";
      }
      inside = line.rfind("row E00003 ", 0) == 0;
    }
    if (inside && line == "  line 16") skipping = true;
    else if (line.rfind("    ", 0) != 0) skipping = false;
    if (!skipping) out += line + "\n";
  }
  std::ofstream(file, std::ios::trunc) << out;
}

TEST_F(EmployeeInformation, TwentyLinesAreShownSeventeenAPageAndTheRestOnTheNext) {
  install(twenty_deduction_lines);
  ASSERT_EQ(lines_of(kDeductionLines, 3).size(), 20u);
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kNumber));
  ASSERT_SCREEN(op.t, op.enter("E00003", kPayQuestion));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, op.choose("Deduction Types", kDeductionRow));
  EXPECT_SCREEN(op.t, op.t.row(4).find(" 1   1 FED W/H     ADMIN") == 0);
  EXPECT_SCREEN(op.t, op.t.row(20).find("17   9 WORK COMP   ADMIN") == 0);
  // R: the three lines behind the first page; R again: the first page.
  ASSERT_SCREEN(op.t, op.enter("R", kDeductionRow));
  ASSERT_SCREEN(op.t, op.t.wait_until([&] { return op.t.row(4).find(" 1   9 WORK COMP   SALES") == 0; }));
  EXPECT_SCREEN(op.t, op.t.row(6).find(" 3  10 CREDIT UN   SALES") == 0);
  EXPECT_SCREEN(op.t, op.t.row(7).find_first_not_of(' ') == 46);
  ASSERT_SCREEN(op.t, op.refused("4", "0/62E-Invalid entry.", kDeductionRow));
  ASSERT_SCREEN(op.t, op.enter("3", kDeductionRow));
  EXPECT_SCREEN(op.t, op.t.row(kDeductionType.row).find("10 CREDIT UN") != std::string::npos);
  EXPECT_SCREEN(op.t, op.t.row(kDeductionWorkOrder.row).find("SALES") != std::string::npos);
  ASSERT_SCREEN(op.t, op.enter("R", kDeductionRow));
  ASSERT_SCREEN(op.t, op.t.wait_until([&] { return op.t.row(4).find(" 1   1 FED W/H     ADMIN") == 0; }));
  ASSERT_SCREEN(op.t, op.enter("17", kDeductionRow));
  EXPECT_SCREEN(op.t, op.t.row(kDeductionType.row).find(" 9 WORK COMP") != std::string::npos);
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
}

// One Repeat Add Deds. from E00002 (its union dues and health insurance are marked) to
// the employees E00003 to E00008, `head` the answer for heads of household (blank: as
// offered); true when its windows said `said` in turn and the bar is back.
bool repeat_from_e00002(Operator& op, const std::string& head,
                        const std::vector<std::string>& said) {
  if (!op.choose("Repeat Add Deds.", kSource) || !op.enter("E00002", kLow) ||
      !op.enter("E00003", kHigh) || !op.enter("E00008", kYearLow) ||
      !op.walk({kYearHigh, kQuarterLow, kQuarterHigh, kActive, kCasual, kPensionLow,
                kPensionHigh, kSingle, kMarried, kHead}))
    return false;
  if (!head.empty()) op.t.key(Key::F7);
  op.t.type(head);
  op.t.key(Key::Return);
  if (!op.t.wait_for_row(22, "ARE YOU SURE")) return false;
  op.t.type("Y");
  op.t.key(Key::Return);
  for (const std::string& text : said)
    if (!window_says(op, text)) return false;
  return op.bar(kBar);
}

TEST_F(EmployeeInformation, RepeatAddDedsCopiesMarkedLinesOnceAndPassesAnEmployeeHeldElsewhere) {
  install();
  // Station 1 is changing E00005.
  Operator other(*inst, 1, kProgram);
  ASSERT_SCREEN(other.t, other.open(6, kBar));
  ASSERT_SCREEN(other.t, other.choose("Change", kNumber));
  ASSERT_SCREEN(other.t, other.enter("E00005", kName));
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  ASSERT_SCREEN(op.t, op.choose("Repeat Add Deds.", kSource));
  ASSERT_SCREEN(op.t, op.refused("E00099", "0/33E-Not on file.", kSource));
  // E00003's lines carry no repeat mark.
  ASSERT_SCREEN(op.t, op.refused("E00003", "0/206E-That employee has no deduction lines to copy.", kSource));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kBar));

  // First run, heads of household left out. Each copy takes the receiving employee's own
  // work order and union: E00003 and E00007 get both lines; E00004 and E00006 have the
  // union dues so already, but not the health insurance; E00005 is passed by, by name.
  ASSERT_SCREEN(op.t, repeat_from_e00002(op, "N", {"Employee E00005 is in use at another station.",
                                                   "Deduction lines copied: 6 to 4 employees."}));
  const std::map<int, size_t> after_first = {{3, 6}, {4, 7}, {5, 5}, {6, 7}, {7, 6}, {8, 5}};
  for (auto [owner, count] : after_first) EXPECT_EQ(lines_of(kDeductionLines, owner).size(), count) << owner;
  // Once station 1 is done with E00005 a second run gives it the lines, and E00008 the one
  // it lacks; the others get nothing again.
  other.t.key(Key::Up);
  ASSERT_SCREEN(other.t, other.at(kNumber));
  ASSERT_SCREEN(op.t, repeat_from_e00002(op, "", {"Deduction lines copied: 3 to 2 employees."}));
  ASSERT_SCREEN(op.t, repeat_from_e00002(op, "", {"Deduction lines copied: none."}));
  const std::map<int, size_t> after_all = {{3, 6}, {4, 7}, {5, 7}, {6, 7}, {7, 6}, {8, 6}};
  for (auto [owner, count] : after_all) EXPECT_EQ(lines_of(kDeductionLines, owner).size(), count) << owner;
  // A copy: the target's own work order and union, the marks, no amounts.
  bool seen = false;
  for (auto& [number, line] : lines_of(kDeductionLines, 3)) {
    if (line[294] != "5") continue;
    seen = true;
    EXPECT_EQ(line[48], "\"SALES\"");
    EXPECT_EQ(line[290], "0");
    EXPECT_EQ(line[301], "\"R\"");
    EXPECT_EQ(line[295], "0");
  }
  EXPECT_TRUE(seen);
}

// F6 on the employee's code fields at both stations: the workers' compensation codes
// without the unions, the unions alone, the pay types of the pay screen and of a line, the
// deduction types; the line is stored with what was picked. A range's "zzzzzz" lists the
// last employees.
class EmployeeLookUps : public EmployeeInformation, public ::testing::WithParamInterface<int> {};

TEST_P(EmployeeLookUps, EveryCodeFieldListsWhatItNames) {
  install();
  Operator op(*inst, GetParam(), kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kNumber));
  ASSERT_SCREEN(op.t, op.enter("E00002", kName));
  ASSERT_SCREEN(op.t, op.enter("", kAddress));
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kAddress, kWcCode));
  ASSERT_SCREEN(op.t, op.lists({"3632    Machine Shop", "5403", "8742", "8810"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Carpenters"));
  ASSERT_SCREEN(op.t, op.quits_list(kWcCode));
  ASSERT_SCREEN(op.t, op.enter("", kUnion));
  // The list starts at the employee's union.
  ASSERT_SCREEN(op.t, op.lists({"012   Machinists Local 12", "100   Teamsters Local 100"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Machine Shop"));
  ASSERT_SCREEN(op.t, op.picks("100", 0, kUnion, "100", 3));
  ASSERT_SCREEN(op.t, op.enter("", kMarital));
  EXPECT_SCREEN(op.t, op.t.row(kUnion.row).find("Teamsters Local 100") != std::string::npos);
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kMarital, kSalaried));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kPayQuestion));
  ASSERT_SCREEN(op.t, op.enter("Y", value(0)));
  for (int k = 0; k < 15; ++k) ASSERT_SCREEN(op.t, op.enter("", k < 14 ? value(k + 1) : pay_type(0)));
  ASSERT_SCREEN(op.t, op.lists({"Regular Hourly", "Overtime"}));
  ASSERT_SCREEN(op.t, op.quits_list(pay_type(0)));
  EXPECT_SCREEN(op.t, op.field(pay_type(0), 3).rfind("1", 0) == 0);
  op.t.key(Key::Up, 15);
  ASSERT_SCREEN(op.t, op.at(value(0)));
  // Backing out of the pay screen goes on to the question of the lines.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kLinesQuestion));
  op.t.type("Y");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, op.choose("Pay Types", {-1, -1}) && op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kLinePayType));
  ASSERT_SCREEN(op.t, op.lists({"Regular Hourly"}));
  ASSERT_SCREEN(op.t, op.picks("7", 0, kLinePayType, "7", 3));
  ASSERT_SCREEN(op.t, op.enter("", kLineWorkOrder));
  ASSERT_SCREEN(op.t, op.lists({"ADMIN"}));
  ASSERT_SCREEN(op.t, op.picks("PROD", 0, kLineWorkOrder, "PROD", 8));
  ASSERT_SCREEN(op.t, op.enter("", kLineWcCode));
  ASSERT_SCREEN(op.t, op.lists({"3632"}));
  ASSERT_SCREEN(op.t, op.picks("88", 0, kLineWcCode, "8810", 6));
  ASSERT_SCREEN(op.t, op.enter("", kLineUnion));
  ASSERT_SCREEN(op.t, op.lists({"001"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kLineUnion, "12", 3));
  ASSERT_SCREEN(op.t, op.enter("", line_hours(0)));
  EXPECT_SCREEN(op.t, op.t.row(kLineUnion.row).find("Machinists") != std::string::npos);
  ASSERT_SCREEN(op.t, op.walk({line_rate(0), line_hours(1), line_rate(1), line_hours(2), line_rate(2)}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kLinePayType));
  bool added = false;
  for (auto& [number, line] : lines_of(kPayLines, 2)) {
    if (line[309] != "7") continue;
    added = true;
    EXPECT_EQ(line[48], "\"PROD\"");
    EXPECT_EQ(line[49], "\"8810\"");
    EXPECT_EQ(line[290], "12");
  }
  EXPECT_TRUE(added);
  ASSERT_SCREEN(op.t, op.back_to(kLineBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, op.choose("Deduction Types", {-1, -1}) && op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kDeductionType));
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax", "State Income Tax"}));
  ASSERT_SCREEN(op.t, op.quits_list(kDeductionType));
  ASSERT_SCREEN(op.t, op.back_to(kLineBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  op.choose("Quit", {-1, -1});
  ASSERT_SCREEN(op.t, op.at(kNumber));
  ASSERT_SCREEN(op.t, op.back_to(kBar));

  ASSERT_SCREEN(op.t, op.choose("Repeat Add Deds.", kSource));
  ASSERT_SCREEN(op.t, op.enter("E00002", kLow));
  ASSERT_SCREEN(op.t, op.lists({"E00001", "E00002"}));
  ASSERT_SCREEN(op.t, op.picks("", 2, kLow, "E00003", 6));
  ASSERT_SCREEN(op.t, op.enter("", kHigh));
  ASSERT_SCREEN(op.t, op.lists({"E00014", "E00015", "E00016", "E00017", "E00018", "E00019",
                                "E00020  Thompson, James"}));
  ASSERT_SCREEN(op.t, op.picks("", 0, kHigh, "E00020", 6));
  op.t.key(Key::Up, 2);
  ASSERT_SCREEN(op.t, op.at(kSource));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kBar));
  EXPECT_EQ(record(kEmployees, 2)[290], "100");
}

INSTANTIATE_TEST_SUITE_P(Stations, EmployeeLookUps, ::testing::Values(0, 1),
                         e2e::station_name);

TEST_F(EmployeeInformation, DeleteTakesEveryLineAndKeepsAnEmployeeWithChecks) {
  install();
  const size_t pay_lines = inst->records(kPayLines).size();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  // A wrong authorization code.
  op.t.type("D");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Enter Company 01's Authorization For Delete:"));
  op.t.type("1111");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(23, "0/22E-Authorization code is not correct."));
  ASSERT_SCREEN(op.t, op.bar(kBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kNumber));
  // E00001 has checks this year: refused without a question, and left free.
  ASSERT_SCREEN(op.t, op.refused("E00001", "0/113E-Employee has checks this year and cannot be deleted.", kNumber));
  EXPECT_FALSE(op.t.contains("ARE YOU SURE"));
  {
    Operator other(*inst, 1, kProgram);
    ASSERT_SCREEN(other.t, other.open(6, kBar));
    ASSERT_SCREEN(other.t, other.choose("Change", kNumber));
    ASSERT_SCREEN(other.t, other.enter("E00001", kName));
    other.t.key(Key::Up);
    ASSERT_SCREEN(other.t, other.at(kNumber));
  }
  // E00020, terminated, with two pay type lines and five deduction lines: "N" keeps it.
  ASSERT_SCREEN(op.t, op.select("E00020", kNumber.row, "Thompson, James"));
  ASSERT_SCREEN(op.t, op.confirm("N", kNumber));
  EXPECT_EQ(employee("E00020"), 20);
  ASSERT_SCREEN(op.t, op.select("E00020", kNumber.row, "Thompson, James"));
  ASSERT_SCREEN(op.t, op.confirm("Y", kNumber));
  ASSERT_SCREEN(op.t, op.refused("E00020", "0/33E-Not on file.", kNumber));
  EXPECT_EQ(employee("E00020"), 0);
  EXPECT_TRUE(lines_of(kPayLines, 20).empty());
  EXPECT_TRUE(lines_of(kDeductionLines, 20).empty());
  EXPECT_EQ(inst->records(kPayLines).size(), pay_lines - 2);
  EXPECT_EQ(employee("E00001"), 1);
}

// Both stations add E00021 at once: the one that writes first has it, the other hears so.
TEST_F(EmployeeInformation, TwoStationsAddingOneNumberWriteItOnce) {
  install();
  Operator first(*inst, 0, kProgram);
  ASSERT_SCREEN(first.t, first.open(6, kBar));
  Operator second(*inst, 1, kProgram);
  ASSERT_SCREEN(second.t, second.open(6, kBar));
  for (Operator* op : {&first, &second}) {
    ASSERT_SCREEN(op->t, op->choose("Add", kNumber));
    ASSERT_SCREEN(op->t, op->enter("E00021", kName));
    ASSERT_SCREEN(op->t, op->enter(op == &first ? "Station, Zero" : "Station, One", kAddress));
    ASSERT_SCREEN(op->t, walk_to(*op, kRecordFields, kAddress, kPayPeriods));
    ASSERT_SCREEN(op->t, op->enter("26", kFrequency));
    ASSERT_SCREEN(op->t, walk_to(*op, kRecordFields, kFrequency, kSalaried));
    op->t.key(Key::Return);
    ASSERT_SCREEN(op->t, op->t.wait_for_row(22, "ARE YOU SURE"));
  }
  ASSERT_SCREEN(first.t, first.confirm("Y", kPayQuestion));
  second.t.type("Y");
  second.t.key(Key::Return);
  ASSERT_SCREEN(second.t, second.t.wait_for_row(23, "0/100E-Already on file."));
  ASSERT_SCREEN(second.t, second.at(kNumber));
  // The pay screen after an Add holds the new employee; leaving it lets it go.
  ASSERT_SCREEN(second.t, second.back_to(kBar));
  ASSERT_SCREEN(second.t, second.choose("Change", kNumber));
  ASSERT_SCREEN(second.t, second.refused("E00021", "0/6W-Record is in use at another station. Try again shortly.", kNumber));
  ASSERT_SCREEN(first.t, first.enter("", kLinesQuestion));
  ASSERT_SCREEN(first.t, first.enter("", kNumber));
  ASSERT_SCREEN(second.t, second.select("E00021", kName.row, "Station, Zero"));
  ASSERT_SCREEN(second.t, second.at(kName));
  second.t.key(Key::Up);
  ASSERT_SCREEN(second.t, second.at(kNumber));
  int count = 0;
  for (auto& [record, fields] : inst->records(kEmployees)) count += fields[16] == "\"E00021\"";
  EXPECT_EQ(count, 1);
  EXPECT_EQ(record(kEmployees, employee("E00021"))[328], "26");
}

// While station 0 changes an employee, station 1 cannot: also after "N" at the
// confirmation, which goes back to the name with the employee still held; backing out of
// the name lets it go.
TEST_F(EmployeeInformation, AnEmployeeBeingChangedIsHeldFromAnotherStation) {
  install();
  Operator first(*inst, 0, kProgram);
  ASSERT_SCREEN(first.t, first.open(6, kBar));
  Operator second(*inst, 1, kProgram);
  ASSERT_SCREEN(second.t, second.open(6, kBar));
  ASSERT_SCREEN(first.t, first.choose("Change", kNumber));
  ASSERT_SCREEN(first.t, first.enter("E00004", kName));
  ASSERT_SCREEN(second.t, second.choose("Change", kNumber));
  const std::string held = "0/6W-Record is in use at another station. Try again shortly.";
  ASSERT_SCREEN(second.t, second.refused("E00004", held, kNumber));
  // By name too.
  ASSERT_SCREEN(second.t, second.enter(";", kName));
  ASSERT_SCREEN(second.t, second.refused("Diaz", held, kName));
  second.t.key(Key::Up);
  ASSERT_SCREEN(second.t, second.at(kNumber));
  ASSERT_SCREEN(first.t, first.enter("", kAddress));
  ASSERT_SCREEN(first.t, walk_to(first, kRecordFields, kAddress, kSalaried));
  first.t.key(Key::Return);
  ASSERT_SCREEN(first.t, first.confirm("N", kName));
  ASSERT_SCREEN(second.t, second.refused("E00004", held, kNumber));
  first.t.key(Key::Up);
  ASSERT_SCREEN(first.t, first.at(kNumber));
  ASSERT_SCREEN(second.t, second.select("E00004", kName.row, "Diaz, Roberto"));
  ASSERT_SCREEN(second.t, second.at(kName));
}

TEST_F(EmployeeInformation, ACompanyWithoutEmployeesGetsItsFirst) {
  install();
  std::string output;
  ASSERT_EQ(inst->admin({"company", "add", "02", "Empty Company", "--dir", inst->root()}, &output), 0)
      << output;
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.company("02", "Empty Company"));
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kNumber));
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kNumber));
  ASSERT_SCREEN(op.t, op.refused("E", "0/33E-Not on file.", kNumber));
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kNumber));
  ASSERT_SCREEN(op.t, op.enter("A1", kName));
  ASSERT_SCREEN(op.t, op.enter("First, Employee", kAddress));
  ASSERT_SCREEN(op.t, walk_to(op, kRecordFields, kAddress, kSalaried));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kPayQuestion));
  ASSERT_SCREEN(op.t, op.enter("", kLinesQuestion));
  ASSERT_SCREEN(op.t, op.enter("", kNumber));
  EXPECT_EQ(inst->record("QPAY0201.DAT", 1)[17], "\"First, Employee\"");
}

TEST_F(EmployeeInformation, EveryFieldOfTheRecordHasItsHelp) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(6, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kNumber));
  ASSERT_SCREEN(op.t, op.help_on_each(
      {{kNumber, "EMPLOYEE NUMBER"}, {kName, "EMPLOYEE NAME"}, {kAddress, "ADDRESS"},
       {kTelephone, "TELEPHONE"}, {kAddress2, "ADDRESS, SECOND LINE"},
       {kSsn, "SOCIAL SECURITY NUMBER"}, {kCity, "CITY"}, {kState, "STATE"},
       {kZip, "ZIP CODE"}, {kBorn, "BIRTH DATE"}, {kSex, "SEX"},
       {kPayPeriods, "PAY PERIODS A YEAR"}, {kFrequency, "PAY FREQUENCY"},
       {kPayMethod, "PAY METHOD"}, {kHired, "HIRE DATE"}, {kEnded, "TERMINATION DATE"},
       {kRaise, "DATE OF THE LAST RAISE"}, {kStatus, "STATUS"},
       {kWorkOrder, "WORK ORDER / COST CENTER"}, {kWcCode, "WORKERS' COMPENSATION CODE"},
       {kUnion, "UNION"}, {kMarital, "MARITAL STATUS"}, {kPension, "PENSION PLAN"},
       {kFederal, "FEDERAL EXEMPTIONS"}, {kStateExemptions, "STATE EXEMPTIONS"},
       {kStateTax, "STATE TAX CODE"}, {kLocalTax, "LOCAL TAX CODE"},
       {kExtraFederal, "EXTRA FEDERAL WITHHOLDING"}, {kExtraState, "EXTRA STATE WITHHOLDING"},
       {kSalaried, "SALARIED"}},
      "E00001"));
  // E00001 is salaried: the salary comes next, then the confirmation.
  ASSERT_SCREEN(op.t, op.enter("", kSalary));
  ASSERT_SCREEN(op.t, op.help("SALARY PER PERIOD", kSalary));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kName));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kNumber));
}

}  // namespace
