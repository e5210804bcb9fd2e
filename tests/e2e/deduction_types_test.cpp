// Deduction type maintenance as an operator sees it, in a fresh demo installation: the
// ledger accounts checked against the demo ledger (and taken as typed without a link), the
// path that follows the kind with its back-up by step number, the plan an insurance needs,
// older records without the codes, delete, and help on every field. What the screen shows is
// checked against the deduction type file afterwards.
#include <string>
#include <vector>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::Operator;
using e2e::Pos;

namespace {

const char* const kDeductionTypes = "QPAY0106.DAT";
const char* const kProgram = "QPAY03:02.02:";
const std::string kBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";

constexpr Pos kKey{3, 23}, kDescription{5, 21}, kFullName{5, 51}, kKind{7, 21}, kPlan{9, 21},
    kCalculation{10, 21}, kShare{10, 70}, kAccount1{12, 21}, kAccount2{13, 21},
    kRate{15, 21}, kLimit{15, 53}, kTable{16, 21}, kBeforeTaxes{17, 21}, kCode{17, 36},
    kGroup{17, 72}, kEmployeeMonth{19, 21}, kEmployeeQuarter{19, 41}, kEmployeeYear{19, 61},
    kEmployerMonth{20, 21}, kEmployerQuarter{20, 41}, kEmployerYear{20, 61};
// From the rates to the last amount, in entry order.
const std::vector<Pos> kAfterAccounts = {kRate,          kLimit,           kTable,
                                         kBeforeTaxes,   kCode,            kGroup,
                                         kEmployeeMonth, kEmployeeQuarter, kEmployeeYear,
                                         kEmployerMonth, kEmployerQuarter, kEmployerYear};

class DeductionTypes : public e2e::MaintenanceTest {};

// A message appears on the message line after what was just typed.
bool says(Operator& op, size_t mark, const std::string& shown) {
  return op.t.wait_until([&] {
    return op.t.raw().find('\a', mark) != std::string::npos &&
           op.t.row(23).find(kProgram + shown) != std::string::npos;
  });
}

// Add of a new deduction type of `kind` up to its first account.
bool add_up_to_account_1(Operator& op, const std::string& number, const std::string& kind) {
  return op.enter(number, kDescription) && op.enter("LIFE INS", kFullName) &&
         op.enter("Group Life Insurance", kKind) && op.enter(kind, kAccount1);
}

TEST_F(DeductionTypes, AccountsAreFilledWithZerosAndCheckedInTheLinkedLedger) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(3, kBar));
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Capacity 99)") != std::string::npos);
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("3", "0/177E-Already entered.", kKey));
  ASSERT_SCREEN(op.t, op.refused("100", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, add_up_to_account_1(op, "20", "2"));
  // An account the ledger does not hold; the first account is checked even when blank.
  ASSERT_SCREEN(op.t, op.refused("999", "0/114E-Account not found in the general ledger.", kAccount1));
  EXPECT_SCREEN(op.t, op.field(kAccount1, 7) == "9990000");
  ASSERT_SCREEN(op.t, op.refused("", "0/114E-Account not found in the general ledger.", kAccount1));
  ASSERT_SCREEN(op.t, op.enter("123", kAccount2));
  EXPECT_SCREEN(op.t, op.field(kAccount1, 7) == "1230000");
  ASSERT_SCREEN(op.t, op.refused("7", "0/114E-Account not found in the general ledger.", kAccount2));
  // A blank second account is taken, with a word that it is blank.
  const size_t mark = op.t.bytes_received();
  op.t.key(Key::Del, 7);
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, says(op, mark, "0/198W-Warning: second account is blank."));
  ASSERT_SCREEN(op.t, op.at(kRate));
  ASSERT_SCREEN(op.t, op.walk({kAfterAccounts.begin() + 1, kAfterAccounts.end()}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  std::map<int, std::string> added = record(kDeductionTypes, 20);
  EXPECT_EQ(added[15], "\"1230000\"");
  EXPECT_EQ(added[16], "\"\"");
  EXPECT_EQ(added[333], "2");
  EXPECT_EQ(added[361], "\"Y\"");   // a new deduction type's codes
  EXPECT_EQ(added[362], "\"W\"");
  EXPECT_EQ(added[363], "\"00\"");

  // Change: a second account of the ledger, typed short.
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.enter("20", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kFullName, kKind, kAccount1, kAccount2}));
  ASSERT_SCREEN(op.t, op.enter("611", kRate));
  EXPECT_SCREEN(op.t, op.field(kAccount2, 7) == "6110000");
  ASSERT_SCREEN(op.t, op.walk({kAfterAccounts.begin() + 1, kAfterAccounts.end()}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(record(kDeductionTypes, 20)[16], "\"6110000\"");
}

TEST_F(DeductionTypes, WithoutALedgerLinkAnyAccountIsTaken) {
  install([](const std::string& data) {
    ASSERT_TRUE(e2e::replace_source_line(data + "/companies.company",
                                         "header 01 336 \"01\"               # linked to general-ledger company 01",
                                         "  header 01 336 \"00\""));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(3, kBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, add_up_to_account_1(op, "20", "1"));
  ASSERT_SCREEN(op.t, op.enter("999", kAccount2));
  EXPECT_SCREEN(op.t, op.field(kAccount1, 7) == "999");
  const size_t mark = op.t.bytes_received();
  ASSERT_SCREEN(op.t, op.enter("", kRate));
  ASSERT_SCREEN(op.t, op.walk({kAfterAccounts.begin() + 1, kAfterAccounts.end()}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  // No word of the ledger on the way.
  EXPECT_SCREEN(op.t, op.t.raw().find("0/198W", mark) == std::string::npos);
  EXPECT_SCREEN(op.t, op.t.raw().find("0/114E", mark) == std::string::npos);
  EXPECT_EQ(record(kDeductionTypes, 20)[15], "\"999\"");
}

TEST_F(DeductionTypes, ALinkToALedgerCompanyWithoutFilesNamesIt) {
  install([](const std::string& data) {
    ASSERT_TRUE(e2e::replace_source_line(data + "/companies.company",
                                         "header 01 336 \"01\"               # linked to general-ledger company 01",
                                         "  header 01 336 \"05\""));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  op.t.type("3");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for("General-ledger company 05 has no accounts to check against."));
  // One message says it: the missing file's own is held back.
  EXPECT_SCREEN(op.t, !op.t.contains("QLED05FR.DAT"));
  // Every window of the way out is answered; the module menu comes back.
  for (int i = 0; i < 4 && !op.t.wait_for_row(22, "Select- Quit,Help", 1000); ++i)
    op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Select- Quit,Help"));
  EXPECT_SCREEN(op.t, op.t.row(0).find("QPAY00") != std::string::npos);
}

TEST_F(DeductionTypes, TheKindDecidesThePathAndBackUpGoesByStepNumber) {
  // Deduction type 8 as an older record: its codes blank.
  install([](const std::string& data) {
    ASSERT_TRUE(e2e::replace_source_line(
        data + "/demo/qpay01.demo",
        "row \"GARNISH\"     \"Wage Garnishment\"           2170000 \"\"       0    0      0 6 0 N W \"00\" F 0",
        "row \"GARNISH\"     \"Wage Garnishment\"           2170000 \"\"       0    0      0 6 0 \"\" \"\" \"\" F 0"));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(3, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  // Social security (kind 2): from the kind straight to the first account; backing up goes
  // to screen 9 and on to screen 12 all the same.
  ASSERT_SCREEN(op.t, op.enter("3", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kFullName, kKind, kAccount1}));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kShare));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kCalculation));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kPlan));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKind));
  // Made an insurance (kind 4), it cannot leave screen 12 without a plan.
  ASSERT_SCREEN(op.t, op.enter("4", kPlan));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kPlan));
  ASSERT_SCREEN(op.t, op.refused("0", "0/62E-Invalid entry.", kPlan));
  ASSERT_SCREEN(op.t, op.enter("3", kCalculation));
  ASSERT_SCREEN(op.t, op.refused("X", "76/62E-Invalid entry.", kCalculation));
  ASSERT_SCREEN(op.t, op.enter("F", kShare));
  ASSERT_SCREEN(op.t, op.enter("25", kAccount1));
  ASSERT_SCREEN(op.t, op.walk({kAccount2}));
  ASSERT_SCREEN(op.t, op.walk(kAfterAccounts));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  std::map<int, std::string> changed = record(kDeductionTypes, 3);
  EXPECT_EQ(changed[333], "4");
  EXPECT_EQ(changed[331], "3");
  EXPECT_EQ(changed[159], "\"F\"");
  EXPECT_EQ(changed[158], "25");

  // The older record shows its blank codes as N, W and 00 and is saved with them.
  ASSERT_SCREEN(op.t, op.enter("8", kDescription));
  EXPECT_SCREEN(op.t, op.field(kBeforeTaxes, 1) == "N");
  EXPECT_SCREEN(op.t, op.field(kCode, 1) == "W");
  EXPECT_SCREEN(op.t, op.field(kGroup, 2) == "00");
  ASSERT_SCREEN(op.t, op.walk({kFullName, kKind, kPlan, kCalculation, kShare, kAccount1,
                               kAccount2}));
  ASSERT_SCREEN(op.t, op.walk(kAfterAccounts));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  std::map<int, std::string> older = record(kDeductionTypes, 8);
  EXPECT_EQ(older[361], "\"N\"");
  EXPECT_EQ(older[362], "\"W\"");
  EXPECT_EQ(older[363], "\"00\"");

  // A confirmation answered No goes back to the names, the record still held.
  ASSERT_SCREEN(op.t, op.enter("5", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kFullName, kKind, kAccount1, kAccount2}));
  ASSERT_SCREEN(op.t, op.walk(kAfterAccounts));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kDescription));
  Operator other(*inst, 1, kProgram);
  ASSERT_SCREEN(other.t, other.open(3, kBar));
  ASSERT_SCREEN(other.t, other.choose("Change", kKey));
  ASSERT_SCREEN(other.t, other.refused("5", "0/6W-Record is in use at another station. Try again shortly.", kKey));
  // Backing out of the names gives it free.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kKey));
  ASSERT_SCREEN(other.t, other.enter("5", kDescription));
}

TEST_F(DeductionTypes, DeleteAndViewBrowse) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(3, kBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
  ASSERT_SCREEN(op.t, op.select("10", kDescription.row, "CREDIT UN"));
  ASSERT_SCREEN(op.t, op.confirm("N", kKey));
  EXPECT_FALSE(record(kDeductionTypes, 10).empty());
  ASSERT_SCREEN(op.t, op.select("10", kDescription.row, "CREDIT UN"));
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_TRUE(record(kDeductionTypes, 10).empty());

  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.refused("10", "0/33E-Not on file.", kKey));
  ASSERT_SCREEN(op.t, op.select("9", kDescription.row, "WORK COMP") && op.at(kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
  ASSERT_SCREEN(op.t, op.select("", kDescription.row, "FED W/H") && op.at(kKey));
  EXPECT_SCREEN(op.t, op.field(kAccount1, 7) == "2100000");
  EXPECT_SCREEN(op.t, op.field(kKind, 2) == "1");
}

TEST_F(DeductionTypes, EveryFieldHasHelp) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(3, kBar));
  ASSERT_SCREEN(op.t, op.help("3  DEDUCTION TYPES", {-1, -1}));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  // Health insurance (6) passes every screen.
  ASSERT_SCREEN(op.t, op.help_on_each({
      {kKey, "DEDUCTION TYPE NUMBER"}, {kDescription, "DESCRIPTION"},
      {kFullName, "FULL NAME"}, {kKind, "KIND"}, {kPlan, "PLAN NUMBER"},
      {kCalculation, "CALCULATED AS"}, {kShare, "EMPLOYER SHARE %"},
      {kAccount1, "LEDGER ACCOUNT 1"}, {kAccount2, "LEDGER ACCOUNT 2"},
      {kRate, "RATE / PERCENTAGE"}, {kLimit, "ANNUAL LIMIT"}, {kTable, "DEDUCTION TABLE"},
      {kBeforeTaxes, "BEFORE TAXES"}, {kCode, "CODE"}, {kGroup, "GROUP"},
      {kEmployeeMonth, "EMPLOYEE AMOUNT, MONTH TO DATE"},
      {kEmployeeQuarter, "EMPLOYEE AMOUNT, QUARTER TO DATE"},
      {kEmployeeYear, "EMPLOYEE AMOUNT, YEAR TO DATE"},
      {kEmployerMonth, "EMPLOYER AMOUNT, MONTH TO DATE"},
      {kEmployerQuarter, "EMPLOYER AMOUNT, QUARTER TO DATE"},
      {kEmployerYear, "EMPLOYER AMOUNT, YEAR TO DATE"},
  }, "6"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kDescription));
}

}  // namespace
