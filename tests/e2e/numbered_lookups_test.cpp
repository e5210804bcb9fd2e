// The look-up lists (F6) of the programs that keep numbered records, as a clerk uses them at
// both stations in a fresh demo installation: the key lists the program's own records by
// number with their names, and a picked number is the record selected; the fields that name
// a record of another file list that file (the deduction types of a pay type and of a
// table's bases, the deduction table of a deduction type, the linked ledger's accounts of
// a pay type and a deduction type).
// Esc leaves a field as it was; a record another station holds is listed all the same, a
// free number held for an Add is not.
#include <memory>
#include <string>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::Operator;
using e2e::Pos;

namespace {

const std::string kBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";
const char* const kPayTypes = "QPAY01:02.00:";

class NumberedLookUps : public e2e::MaintenanceTest, public ::testing::WithParamInterface<int> {
 protected:
  // In a fresh demo installation, program `number` (its messages begin with `id`) at the
  // test's station, in Change at the key field `key`; null after a failure.
  std::unique_ptr<Operator> changing(int number, const std::string& id, Pos key) {
    install();
    auto op = std::make_unique<Operator>(*inst, GetParam(), id);
    if (!op->open(number, kBar) || !op->choose("Change", key)) {
      ADD_FAILURE() << op->t.dump();
      return nullptr;
    }
    return op;
  }
  // Up Arrow until the action bar shows (the steps back, then out of the key).
  bool up_to_bar(Operator& op) {
    for (int i = 0; i < 20; ++i) {
      op.t.key(Key::Up);
      if (op.t.wait_until([&] { return op.t.row(22).rfind(kBar, 0) == 0; }, 500)) return true;
    }
    return false;
  }
};

// Station 0 holds a pay type while station 1 lists them.
class HeldLookUps : public e2e::MaintenanceTest {
 protected:
  static constexpr Pos kKey{3, 18}, kDescription{5, 18};
  // Station 1 in QPAY01's Change at the key field; null after a failure.
  std::unique_ptr<Operator> second_changing() {
    auto op = std::make_unique<Operator>(*inst, 1, kPayTypes);
    if (!op->open(1, kBar) || !op->choose("Change", kKey)) {
      ADD_FAILURE() << op->t.dump();
      return nullptr;
    }
    return op;
  }
};

TEST_P(NumberedLookUps, PayTypesListTheirNumbersAndTheDeductionTypes) {
  constexpr Pos kKey{3, 18}, kDescription{5, 18}, kCode{5, 62}, kRate{6, 18}, kPerHour{8, 18},
      kTips{8, 62}, kAnswer{9, 18}, kKind{10, 18}, kMandatory{10, 62}, kDeduction1{13, 21};
  auto changed = changing(1, kPayTypes, kKey);
  ASSERT_TRUE(changed);
  Operator& op = *changed;
  ASSERT_SCREEN(op.t, op.lists({"Regular Hourly", "Overtime", "Double Time", "Salary"}));
  ASSERT_SCREEN(op.t, op.quits_list(kKey));
  ASSERT_SCREEN(op.t, op.lists({"Regular Hourly"}));
  ASSERT_SCREEN(op.t, op.picks("", 3, kKey, "4", 5));
  ASSERT_SCREEN(op.t, op.enter("", kDescription));
  EXPECT_SCREEN(op.t, op.t.row(kDescription.row).find("Salary") != std::string::npos);
  ASSERT_SCREEN(op.t, op.walk({kCode, kRate, kPerHour, kTips, kAnswer, kKind, kMandatory, kDeduction1}));
  // Salary's first deduction type is 1: the list starts there.
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax", "State Income Tax"}));
  ASSERT_SCREEN(op.t, op.picks("9", 0, kDeduction1, "9", 3));
  // Salary's four deduction types, then RTN on the fifth row's 0 ends them; the expense
  // account lists the linked ledger's accounts.
  constexpr Pos kAbsence{16, 18}, kHours1{18, 17}, kFactor{18, 56}, kHours2{19, 17},
      kAccount{19, 56};
  ASSERT_SCREEN(op.t, op.walk({{13, 29}, {13, 37}, {13, 45}, {13, 53}}));
  ASSERT_SCREEN(op.t, op.enter("", kAbsence));
  ASSERT_SCREEN(op.t, op.walk({kHours1, kFactor, kHours2, kAccount}));
  ASSERT_SCREEN(op.t, op.lists({"6000000  Salaries - Administration"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kAccount, "6010000", 7));
  ASSERT_SCREEN(op.t, up_to_bar(op));
}

TEST_P(NumberedLookUps, DeductionTablesListTheirNumbersAndBasesTheDeductionTypes) {
  constexpr Pos kKey{3, 24}, kDescription{5, 24}, kBasis1{6, 24}, kBasis2{6, 61};
  auto changed = changing(2, "QPAY02:02.00:", kKey);
  ASSERT_TRUE(changed);
  Operator& op = *changed;
  ASSERT_SCREEN(op.t, op.lists({"Federal Withholding Wkly", "State Withholding Wkly"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kKey, "2", 5));
  ASSERT_SCREEN(op.t, op.enter("", kDescription));
  EXPECT_SCREEN(op.t, op.t.row(kDescription.row).find("State Withholding Wkly") != std::string::npos);
  ASSERT_SCREEN(op.t, op.enter("", kBasis1));
  // Gross wages (-1) is no deduction type: the list starts at the first.
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax"}));
  ASSERT_SCREEN(op.t, op.quits_list(kBasis1));
  ASSERT_SCREEN(op.t, op.enter("", kBasis2));
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kBasis2, "2", 4));
  ASSERT_SCREEN(op.t, up_to_bar(op));
}

TEST_P(NumberedLookUps, DeductionTypesListTheirNumbersTablesAndLedgerAccounts) {
  constexpr Pos kKey{3, 23}, kDescription{5, 21}, kFullName{5, 51}, kKind{7, 21},
      kAccount1{12, 21}, kAccount2{13, 21}, kRate{15, 21}, kLimit{15, 53}, kTable{16, 21};
  auto changed = changing(3, "QPAY03:02.02:", kKey);
  ASSERT_TRUE(changed);
  Operator& op = *changed;
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax", "State Income Tax"}));
  ASSERT_SCREEN(op.t, op.picks("", 0, kKey, "1", 5));
  ASSERT_SCREEN(op.t, op.enter("", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kFullName, kKind, kAccount1}));
  ASSERT_SCREEN(op.t, op.lists({"2100000  Federal Income Tax Payable", "2110000"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kAccount1, "2110000", 7));
  ASSERT_SCREEN(op.t, op.enter("", kAccount2));
  ASSERT_SCREEN(op.t, op.lists({"1010000  Cash - Payroll Account"}));
  ASSERT_SCREEN(op.t, op.quits_list(kAccount2));
  ASSERT_SCREEN(op.t, op.walk({kRate, kLimit, kTable}));
  ASSERT_SCREEN(op.t, op.lists({"Federal Withholding Wkly", "State Withholding Wkly"}));
  ASSERT_SCREEN(op.t, op.picks("2", 0, kTable, "2", 3));
  ASSERT_SCREEN(op.t, up_to_bar(op));
}

// A record another station holds is on the list all the same, its name unread; picked, the
// clerk is told it is held.
TEST_F(HeldLookUps, ARecordAnotherStationHoldsIsListed) {
  install();
  Operator first(*inst, 0, kPayTypes);
  ASSERT_SCREEN(first.t, first.open(1, kBar));
  ASSERT_SCREEN(first.t, first.choose("Change", kKey));
  ASSERT_SCREEN(first.t, first.enter("2", kDescription));
  const auto second = second_changing();
  ASSERT_TRUE(second);
  ASSERT_SCREEN(second->t, second->lists({"Regular Hourly", "2 ", "Double Time"}));
  EXPECT_SCREEN(second->t, !second->t.contains("Overtime"));
  ASSERT_SCREEN(second->t, second->picks("", 1, kKey, "2", 5));
  ASSERT_SCREEN(second->t, second->refused("", "0/6W-Record is in use at another station. Try again shortly.", kKey));
  first.t.key(Key::Up);
  ASSERT_SCREEN(first.t, first.at(kKey));
}

// A free number another station holds for an Add under way is not listed as a record with
// no name: pay type 2, deleted, is being added again at the other station.
TEST_F(HeldLookUps, ANumberHeldForAnAddIsNotListed) {
  install();
  Operator first(*inst, 0, kPayTypes);
  ASSERT_SCREEN(first.t, first.open(1, kBar));
  ASSERT_SCREEN(first.t, first.delete_with("4321", kKey));
  ASSERT_SCREEN(first.t, first.select("2", 5, "Overtime"));
  ASSERT_SCREEN(first.t, first.confirm("Y", kKey));
  ASSERT_SCREEN(first.t, first.back_to(kBar));
  ASSERT_SCREEN(first.t, first.choose("Add", kKey));
  ASSERT_SCREEN(first.t, first.enter("2", kDescription));
  const auto second = second_changing();
  ASSERT_TRUE(second);
  ASSERT_SCREEN(second->t, second->lists({"Regular Hourly", "Double Time"}));
  ASSERT_SCREEN(second->t, second->quits_list(kKey));
  first.t.key(Key::Up);
  ASSERT_SCREEN(first.t, first.at(kKey));
}

INSTANTIATE_TEST_SUITE_P(Stations, NumberedLookUps, ::testing::Values(0, 1),
                         e2e::station_name);

}  // namespace
