// Work orders and cost centers as an operator sees them, in a fresh demo installation: the
// record's accounts checked in the linked demo ledger, its pay type and deduction lines
// paged with R, added, refused as duplicates, changed in place and moved, deleted with the
// page kept in place, the lines deleted with their work order, a full line file that still
// takes every change, the first work order of a company, two stations on one work order,
// and help on every field. The files are checked against their chains after every test.
#include <algorithm>
#include <memory>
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

const char* const kProgram = "QPAY04:02.01:";
const std::string kBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";

constexpr Pos kKey{3, 15}, kDescription{3, 43}, kKind{4, 15}, kAccount{5, 15},
    kAccountCode{5, 43};
// A line: its row number, the item, code and union, then the groups (pay type lines) or the
// amount (deduction lines).
constexpr Pos kRow{7, 57}, kItem{8, 57}, kWcCode{9, 57}, kPayUnion{10, 57}, kHours1{13, 56},
    kRate1{13, 70}, kHours2{14, 56}, kRate2{14, 70}, kHours3{15, 56}, kRate3{15, 70},
    kDeductionUnion{9, 57}, kAmount{11, 62};
const std::vector<Pos> kAfterUnion = {kHours1, kRate1, kHours2, kRate2, kHours3, kRate3};
constexpr int kFirstListRow = 8, kListRows = 13;

// The demo's WO-1003 (record 7): twenty pay type lines.
const std::string kFirstPage =
    "1/3632/ 1/3632/12 1/5403/ 1/5403/1 1/5403/100 1/8810/ 2/3632/12 2/5403/1 2/5403/100 "
    "2/8810/ 3/3632/12 3/5403/1 3/5403/100";
const std::string kSecondPage = "7/3632/12 7/5403/1 8/3632/ 8/3632/12 8/5403/1 9// 9/8810/";

std::string trimmed(const std::string& s) {
  const size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? "" : s.substr(start, s.find_last_not_of(' ') - start + 1);
}

// The lines the list shows, "item/code/union" each (a union of 0 shows blank), rows 1, 2, ...
// in order; a row that shows no line ends it.
std::string page(const Operator& op) {
  std::string out;
  for (int r = kFirstListRow; r < kFirstListRow + kListRows; ++r) {
    const std::string item = trimmed(op.t.text(r, 3, 3));
    if (item.empty()) break;
    const bool pay = op.t.row(6).find("Pay Type Lines") == 0;
    const std::string line = pay ? item + "/" + trimmed(op.t.text(r, 23, 6)) + "/" + trimmed(op.t.text(r, 30, 3))
                                 : item + "/" + trimmed(op.t.text(r, 22, 3));
    out += (out.empty() ? "" : " ") + line;
  }
  return out;
}

// Waits until the list shows `expected`.
bool shows_page(Operator& op, const std::string& expected) {
  return op.t.wait_until([&] { return page(op) == expected; });
}

// RTN on the record's last field and Y to the confirmation; true at the kind bar of its
// lines.
bool write_record(Operator& op) {
  op.t.key(Key::Return);
  if (!op.t.wait_for_row(22, "ARE YOU SURE")) return false;
  op.t.type("Y");
  op.t.key(Key::Return);
  return op.bar(kLineKindBar);
}

// From the action bar: Change of `code` passing the record's fields as they are; true at the
// kind bar of its lines.
bool change_lines_of(Operator& op, const std::string& code) {
  return op.choose("Change", kKey) && op.enter(code, kDescription) &&
         op.walk({kKind, kAccount, kAccountCode}) && write_record(op);
}

// Quit on the bar shown; true at `bar`.
bool quit_to(Operator& op, const std::string& bar) {
  op.t.type("Q");
  op.t.key(Key::Return);
  return op.bar(bar);
}

// At the kind bar: the kind's lines; true at its Add/Change/Delete bar (in view mode at the
// row number).
bool pick(Operator& op, const std::string& kind, bool view = false) {
  op.choose(kind, {-1, -1});
  return view ? op.at(kRow) : op.bar(kLineBar);
}

// Answers the confirmation; true once the entry is back at `then`.
bool confirmed_at(Operator& op, Pos then) { return op.confirm("Y", then); }

// In a Delete of lines: the line of row `row`, confirmed with `answer`; true at the row
// number again.
bool delete_row(Operator& op, const std::string& row, const std::string& answer = "Y") {
  op.t.type(row);
  op.t.key(Key::Return);
  return op.confirm(answer, kRow);
}

class WorkOrders : public e2e::MaintenanceTest {
 protected:
  // Stations 0 and 1 at the program's action bar (station 1 starts once station 0 is up: a
  // station's first start in a new installation writes the shared configuration file).
  void open_two_stations() {
    install();
    stations[0] = std::make_unique<Operator>(*inst, 0, kProgram);
    ASSERT_SCREEN(stations[0]->t, stations[0]->open(4, kBar));
    stations[1] = std::make_unique<Operator>(*inst, 1, kProgram);
    ASSERT_SCREEN(stations[1]->t, stations[1]->open(4, kBar));
  }
  std::unique_ptr<Operator> stations[2];
  // The stations end before the files are checked, so that none holds a record.
  void TearDown() override {
    for (auto& station : stations) station.reset();
    MaintenanceTest::TearDown();
  }
  // The lines of a line file that name work order `owner` (record of file 11).
  int lines_of(const std::string& file, int owner, int kind_field) const {
    return static_cast<int>(MaintenanceTest::lines_of(file, kind_field, 11, owner).size());
  }
};

TEST_F(WorkOrders, TwentyPayLinesArePagedByROnBothStations) {
  install();
  for (int station : {0, 1}) {
    SCOPED_TRACE(station);
    Operator op(*inst, station, kProgram);
    ASSERT_SCREEN(op.t, op.open(4, kBar));
    ASSERT_SCREEN(op.t, op.choose("View", kKey));
    ASSERT_SCREEN(op.t, op.select("WO-1003", kDescription.row, "Annual Plant Shutdown"));
    ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
    ASSERT_SCREEN(op.t, pick(op, "Pay Types", true));
    ASSERT_SCREEN(op.t, shows_page(op, kFirstPage));
    ASSERT_SCREEN(op.t, op.enter("R", kRow));
    ASSERT_SCREEN(op.t, shows_page(op, kSecondPage));
    EXPECT_SCREEN(op.t, op.t.row(kFirstListRow + 7).find_first_not_of(' ') == 45);
    ASSERT_SCREEN(op.t, op.enter("r", kRow));
    ASSERT_SCREEN(op.t, shows_page(op, kFirstPage));
    // A row is shown by its number; a row without a line, or no number, is refused.
    ASSERT_SCREEN(op.t, op.enter("R", kRow));
    ASSERT_SCREEN(op.t, op.refused("8", "0/62E-Invalid entry.", kRow));
    ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kRow));
    ASSERT_SCREEN(op.t, op.enter("6", kRow));
    EXPECT_SCREEN(op.t, op.t.row(kItem.row).find("9 Bonus") != std::string::npos);
    // Back out: to the kind bar, whose Quit blanks the lines, then to the key.
    op.t.key(Key::Up);
    ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
    op.t.type("Q");
    op.t.key(Key::Return);
    ASSERT_SCREEN(op.t, op.at(kKey));
    EXPECT_SCREEN(op.t, !op.t.contains("Pay Type Lines"));
  }
}

TEST_F(WorkOrders, LinesAreAddedRefusedChangedMovedAndDeleted) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, change_lines_of(op, "WO-1001"));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  ASSERT_SCREEN(op.t, shows_page(op, "1/5403/1 2/5403/1"));
  const size_t lines_before = inst->records(kPayLines).size();

  // Add: the item must be a pay type on file, the code a workers' compensation code (not a
  // union's), the union a union on file, the line not there yet.
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.refused("0", "76/62E-Invalid entry.", kItem));
  ASSERT_SCREEN(op.t, op.refused("50", "0/62E-Invalid entry.", kItem));
  ASSERT_SCREEN(op.t, op.enter("2", kWcCode));
  EXPECT_SCREEN(op.t, op.t.row(kItem.row).find("Overtime") != std::string::npos);
  ASSERT_SCREEN(op.t, op.refused("~~~001", "0/104E-Workers' compensation code not on file.", kWcCode));
  ASSERT_SCREEN(op.t, op.refused("9999", "0/104E-Workers' compensation code not on file.", kWcCode));
  ASSERT_SCREEN(op.t, op.enter("5403", kPayUnion));
  ASSERT_SCREEN(op.t, op.refused("13", "0/62E-Invalid entry.", kPayUnion));
  ASSERT_SCREEN(op.t, op.refused("1", "0/176E-That line is already present.", kPayUnion));
  // Both names come from the code file: each keeps its own.
  ASSERT_SCREEN(op.t, op.enter("12", kHours1));
  EXPECT_SCREEN(op.t, op.t.row(kWcCode.row).find("Carpentry") != std::string::npos);
  EXPECT_SCREEN(op.t, op.t.row(kPayUnion.row).find("Machinists Local 12") != std::string::npos);
  ASSERT_SCREEN(op.t, op.enter("8", kRate1));
  EXPECT_SCREEN(op.t, op.field(kHours1, 13) == "8.0000");
  ASSERT_SCREEN(op.t, op.enter("37.12", kHours2));
  ASSERT_SCREEN(op.t, op.walk({kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kItem));
  ASSERT_SCREEN(op.t, shows_page(op, "1/5403/1 2/5403/1 2/5403/12"));
  // The next line of the Add: a pay type alone, in front of the others.
  ASSERT_SCREEN(op.t, op.enter("1", kWcCode));
  ASSERT_SCREEN(op.t, op.walk({kPayUnion, kHours1}));
  ASSERT_SCREEN(op.t, op.walk({kRate1, kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kItem));
  ASSERT_SCREEN(op.t, shows_page(op, "1// 1/5403/1 2/5403/1 2/5403/12"));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  EXPECT_EQ(inst->records(kPayLines).size(), lines_before + 2);

  // Change: a new pay type moves the line to its place; the same record, no slot taken.
  ASSERT_SCREEN(op.t, op.choose("Change", kRow));
  ASSERT_SCREEN(op.t, op.enter("2", kItem));
  ASSERT_SCREEN(op.t, op.enter("3", kWcCode));
  ASSERT_SCREEN(op.t, op.walk({kPayUnion, kHours1}));
  ASSERT_SCREEN(op.t, op.enter("38", kRate1));
  ASSERT_SCREEN(op.t, op.walk({kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kRow));
  ASSERT_SCREEN(op.t, shows_page(op, "1// 2/5403/1 2/5403/12 3/5403/1"));
  EXPECT_EQ(inst->records(kPayLines).size(), lines_before + 2);
  // WO-1001's first demo line is record 6: changed where it lies.
  EXPECT_EQ(record(kPayLines, 6)[309], "3");
  EXPECT_EQ(record(kPayLines, 6)[310], "38");

  // Delete (with the authorization) of row 1; the page begins with the line behind it.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kRow));
  ASSERT_SCREEN(op.t, delete_row(op, "1"));
  ASSERT_SCREEN(op.t, shows_page(op, "2/5403/1 2/5403/12 3/5403/1"));
  EXPECT_EQ(inst->records(kPayLines).size(), lines_before + 1);

  // Deduction lines: the same deduction type and union is refused with 177.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  ASSERT_SCREEN(op.t, quit_to(op, kLineKindBar));
  ASSERT_SCREEN(op.t, pick(op, "Deduction Types"));
  ASSERT_SCREEN(op.t, shows_page(op, "5/1"));
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.enter("5", kDeductionUnion));
  ASSERT_SCREEN(op.t, op.refused("1", "0/177E-Already entered.", kDeductionUnion));
  ASSERT_SCREEN(op.t, op.enter("0", kAmount));
  op.t.type("12.50");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kItem));
  ASSERT_SCREEN(op.t, shows_page(op, "5/ 5/1"));
  EXPECT_SCREEN(op.t, op.field({kFirstListRow, 32}, 11) == "12.50");
}

TEST_F(WorkOrders, ALineWhosePayTypeIsGoneShowsNoName) {
  // SALES's second line names pay type 60, of which there is none.
  install([](const std::string& data) {
    ASSERT_TRUE(e2e::replace_source_line(data + "/demo/qpay01.demo", "309 10", "    309 60"));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.select("SALES", kDescription.row, "Sales"));
  ASSERT_SCREEN(op.t, op.bar(kLineKindBar));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types", true));
  ASSERT_SCREEN(op.t, shows_page(op, "4/8742/ 60/8742/"));
  EXPECT_SCREEN(op.t, trimmed(op.t.text(kFirstListRow + 1, 8, 14)).empty());
  ASSERT_SCREEN(op.t, op.enter("2", kRow));
  EXPECT_SCREEN(op.t, trimmed(op.t.text(kItem.row, 61, 19)).empty());
  EXPECT_SCREEN(op.t, op.t.row(kWcCode.row).find("Outside Sales") != std::string::npos);
}

TEST_F(WorkOrders, DeletingRowOneKeepsThePageAtTheLineBehindIt) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, change_lines_of(op, "WO-1003"));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kRow));
  ASSERT_SCREEN(op.t, op.enter("R", kRow));
  ASSERT_SCREEN(op.t, shows_page(op, kSecondPage));
  ASSERT_SCREEN(op.t, delete_row(op, "1"));
  ASSERT_SCREEN(op.t, shows_page(op, "7/5403/1 8/3632/ 8/3632/12 8/5403/1 9// 9/8810/"));
  // Another row: the page keeps its first line.
  ASSERT_SCREEN(op.t, delete_row(op, "3"));
  ASSERT_SCREEN(op.t, shows_page(op, "7/5403/1 8/3632/ 8/5403/1 9// 9/8810/"));
  // "N" keeps the line.
  ASSERT_SCREEN(op.t, delete_row(op, "1", "N"));
  ASSERT_SCREEN(op.t, shows_page(op, "7/5403/1 8/3632/ 8/5403/1 9// 9/8810/"));
  EXPECT_EQ(lines_of(kPayLines, 7, 308), 18);
}

TEST_F(WorkOrders, DeletingAWorkOrderDeletesAllItsLines) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_EQ(lines_of(kPayLines, 7, 308), 20);
  ASSERT_EQ(lines_of(kDeductionLines, 7, 304), 3);
  // A wrong authorization code says so in the program's own message.
  op.t.type("D");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "Enter Company 01's Authorization For Delete:"));
  op.t.type("1");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(23, std::string(kProgram) + "0/22E-Authorization code is not correct."));
  ASSERT_SCREEN(op.t, op.bar(kBar));
  ASSERT_SCREEN(op.t, op.delete_with("4321", kKey));
  ASSERT_SCREEN(op.t, op.select("WO-1003", kDescription.row, "Annual Plant Shutdown"));
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(lines_of(kPayLines, 7, 308), 0);
  EXPECT_EQ(lines_of(kDeductionLines, 7, 304), 0);
  ASSERT_SCREEN(op.t, op.refused("WO-1003", "0/33E-Not on file.", kKey));
  // The other work orders keep theirs.
  EXPECT_EQ(lines_of(kPayLines, 5, 308), 2);
}

TEST_F(WorkOrders, AccountsAreCheckedInTheLinkedLedger) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  EXPECT_SCREEN(op.t, op.t.row(2).find("(Capacity 100)") != std::string::npos);
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/62E-Invalid entry.", kKey));
  ASSERT_SCREEN(op.t, op.refused("wo-1001", "0/100E-Already on file.", kKey));
  ASSERT_SCREEN(op.t, op.enter("WO-2000", kDescription));
  ASSERT_SCREEN(op.t, op.enter("Dock Repairs", kKind));
  ASSERT_SCREEN(op.t, op.refused("X", "76/62E-Invalid entry.", kKind));
  ASSERT_SCREEN(op.t, op.enter("W", kAccount));
  ASSERT_SCREEN(op.t, op.refused("999", "0/114E-Account not found in the general ledger.", kAccount));
  EXPECT_SCREEN(op.t, op.field(kAccount, 7) == "9990000");
  op.t.key(Key::Del, 7);
  ASSERT_SCREEN(op.t, op.enter("51", kAccountCode));
  EXPECT_SCREEN(op.t, op.field(kAccount, 7) == "5100000");
  // The account code is the beginning of an account.
  ASSERT_SCREEN(op.t, op.refused("52", "0/114E-Account not found in the general ledger.", kAccountCode));
  EXPECT_SCREEN(op.t, op.field(kAccountCode, 5) == "52000");
  op.t.key(Key::Del, 5);
  // A blank account code is taken with a word.
  const size_t mark = op.t.bytes_received();
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(23, std::string(kProgram) + "0/198W-Warning: second account is blank."));
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  EXPECT_SCREEN(op.t, op.t.raw().find("0/199W", mark) == std::string::npos);
  op.t.type("N");
  op.t.key(Key::Return);
  // "N" goes back to the record's first field; a blank account with a code is the other word.
  ASSERT_SCREEN(op.t, op.at(kDescription));
  ASSERT_SCREEN(op.t, op.walk({kKind, kAccount}));
  op.t.key(Key::Del, 7);
  ASSERT_SCREEN(op.t, op.enter("", kAccountCode));
  op.t.type("51");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(23, std::string(kProgram) + "0/199W-Warning: first account is blank, second is filled."));
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  const auto added = inst->records("QPAY0111.DAT");
  ASSERT_EQ(added.count(8), 1u);
  EXPECT_EQ(added.at(8).at(260), "\"WO-2000\"");
  EXPECT_EQ(added.at(8).at(261), "\"Dock Repairs\"");
  EXPECT_EQ(added.at(8).at(14), "\"\"");
  EXPECT_EQ(added.at(8).at(15), "\"51000\"");
  // Found by its first characters, with the lines it has: none.
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, change_lines_of(op, "WO-2"));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  ASSERT_SCREEN(op.t, shows_page(op, ""));
}

TEST_F(WorkOrders, AFullLineFileTakesEveryChangeAndLosesNoLine) {
  // The demo holds 60 pay type lines: the file is full.
  install([](const std::string& data) {
    ASSERT_TRUE(e2e::replace_source_line(data + "/companies.company", "demo demo/qpay01.demo",
                                         "  demo demo/qpay01.demo\n  capacity 17 60"));
  });
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, change_lines_of(op, "WO-1001"));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  // The hours of row 1: rewritten in place.
  ASSERT_SCREEN(op.t, op.choose("Change", kRow));
  ASSERT_SCREEN(op.t, op.enter("1", kItem));
  ASSERT_SCREEN(op.t, op.walk({kWcCode, kPayUnion, kHours1}));
  ASSERT_SCREEN(op.t, op.enter("36", kRate1));
  ASSERT_SCREEN(op.t, op.walk({kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kRow));
  EXPECT_EQ(record(kPayLines, 6)[310], "36");
  // Its pay type: moved behind row 2, the same record.
  ASSERT_SCREEN(op.t, op.enter("1", kItem));
  ASSERT_SCREEN(op.t, op.enter("3", kWcCode));
  ASSERT_SCREEN(op.t, op.walk({kPayUnion, kHours1, kRate1, kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kRow));
  ASSERT_SCREEN(op.t, shows_page(op, "2/5403/1 3/5403/1"));
  EXPECT_EQ(record(kPayLines, 6)[309], "3");
  EXPECT_EQ(record(kPayLines, 6)[310], "36");
  // A new line has no room: said so, and nothing is lost.
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.enter("1", kWcCode));
  ASSERT_SCREEN(op.t, op.walk({kPayUnion, kHours1, kRate1, kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for_row(22, "ARE YOU SURE"));
  op.t.type("Y");
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.t.wait_for("File is full: QPAY0117.DAT"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.at(kItem));
  ASSERT_SCREEN(op.t, shows_page(op, "2/5403/1 3/5403/1"));
  EXPECT_EQ(inst->records(kPayLines).size(), 60u);
}

TEST_F(WorkOrders, ACompanyWithoutWorkOrdersGetsItsFirst) {
  install();
  std::string output;
  ASSERT_EQ(inst->admin({"company", "add", "02", "Empty Company", "--dir", inst->root()}, &output), 0)
      << output;
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.company("02", "Empty Company"));
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, op.choose("View", kKey));
  ASSERT_SCREEN(op.t, op.refused("", "0/5I-End of file reached.", kKey));
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("Add", kKey));
  ASSERT_SCREEN(op.t, op.enter("ADMIN", kDescription));
  ASSERT_SCREEN(op.t, op.enter("Administration", kKind));
  // Without a ledger link any account is taken as typed.
  ASSERT_SCREEN(op.t, op.enter("C", kAccount));
  ASSERT_SCREEN(op.t, op.enter("999", kAccountCode));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("Y", kKey));
  EXPECT_EQ(inst->record("QPAY0211.DAT", 1)[14], "\"999\"");
  ASSERT_SCREEN(op.t, op.back_to(kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  // The company has no pay types yet: no line can name one.
  ASSERT_SCREEN(op.t, op.enter("", kDescription));
  ASSERT_SCREEN(op.t, op.walk({kKind, kAccount, kAccountCode}));
  ASSERT_SCREEN(op.t, write_record(op));
  ASSERT_SCREEN(op.t, pick(op, "Deduction Types"));
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.refused("1", "0/62E-Invalid entry.", kItem));
}

TEST_F(WorkOrders, TwoStationsOnOneWorkOrder) {
  ASSERT_NO_FATAL_FAILURE(open_two_stations());
  Operator& first = *stations[0];
  Operator& second = *stations[1];
  // Station 1 works on the lines of WO-1001, which it holds: station 0 is told so, in
  // Change and in View, and may look at another work order meanwhile.
  ASSERT_SCREEN(second.t, change_lines_of(second, "WO-1001"));
  ASSERT_SCREEN(second.t, pick(second, "Pay Types"));
  const std::string held = "0/6W-Record is in use at another station. Try again shortly.";
  ASSERT_SCREEN(first.t, first.choose("Change", kKey));
  ASSERT_SCREEN(first.t, first.refused("WO-1001", held, kKey));
  ASSERT_SCREEN(first.t, first.back_to(kBar));
  ASSERT_SCREEN(first.t, first.choose("View", kKey));
  ASSERT_SCREEN(first.t, first.refused("WO-1001", held, kKey));
  ASSERT_SCREEN(first.t, first.select("WO-1002", kDescription.row, "Machine Overhaul"));
  ASSERT_SCREEN(first.t, pick(first, "Pay Types", true));
  ASSERT_SCREEN(first.t, shows_page(first, "1/3632/12"));
  // Station 1 adds a line and leaves the work order; station 0 then finds it there.
  ASSERT_SCREEN(second.t, second.choose("Add", kItem));
  ASSERT_SCREEN(second.t, second.enter("7", kWcCode));
  ASSERT_SCREEN(second.t, second.walk({kPayUnion, kHours1, kRate1, kHours2, kRate2, kHours3, kRate3}));
  second.t.key(Key::Return);
  ASSERT_SCREEN(second.t, confirmed_at(second, kItem));
  second.t.key(Key::Up);
  ASSERT_SCREEN(second.t, second.bar(kLineBar));
  ASSERT_SCREEN(second.t, quit_to(second, kLineKindBar));
  second.t.type("Q");
  second.t.key(Key::Return);
  ASSERT_SCREEN(second.t, second.at(kKey));
  first.t.key(Key::Up);
  ASSERT_SCREEN(first.t, first.bar(kLineKindBar));
  first.t.type("Q");
  first.t.key(Key::Return);
  ASSERT_SCREEN(first.t, first.at(kKey));
  ASSERT_SCREEN(first.t, first.select("WO-1001", kDescription.row, "Riverside Plant Extension"));
  ASSERT_SCREEN(first.t, pick(first, "Pay Types", true));
  ASSERT_SCREEN(first.t, shows_page(first, "1/5403/1 2/5403/1 7//"));
}

// Station 0 only looks at WO-1003's lines while station 1 changes them and then deletes the
// work order: station 0 is told, and never that the lines are damaged.
TEST_F(WorkOrders, ALookerIsToldOfChangesAtAnotherStation) {
  ASSERT_NO_FATAL_FAILURE(open_two_stations());
  Operator& first = *stations[0];
  Operator& second = *stations[1];
  ASSERT_SCREEN(first.t, first.choose("View", kKey));
  ASSERT_SCREEN(first.t, first.select("WO-1003", kDescription.row, "Annual Plant Shutdown"));
  ASSERT_SCREEN(first.t, pick(first, "Pay Types", true));
  ASSERT_SCREEN(first.t, shows_page(first, kFirstPage));
  // Station 1 deletes the line the next page would begin behind, and the first line.
  ASSERT_SCREEN(second.t, change_lines_of(second, "WO-1003"));
  ASSERT_SCREEN(second.t, pick(second, "Pay Types"));
  ASSERT_SCREEN(second.t, second.delete_with("4321", kRow));
  ASSERT_SCREEN(second.t, delete_row(second, "13"));
  ASSERT_SCREEN(second.t, delete_row(second, "1"));
  // While station 1 holds the work order, its lines are in use there.
  ASSERT_SCREEN(first.t, first.refused("R", "0/6W-Record is in use at another station. Try again shortly.", kRow));
  EXPECT_SCREEN(first.t, !first.t.contains("damaged"));
  second.t.key(Key::Up);
  ASSERT_SCREEN(second.t, second.bar(kLineBar));
  ASSERT_SCREEN(second.t, quit_to(second, kLineKindBar));
  second.t.type("Q");
  second.t.key(Key::Return);
  ASSERT_SCREEN(second.t, second.at(kKey));
  // Then R shows the lines as they are now.
  ASSERT_SCREEN(first.t, first.enter("R", kRow));
  ASSERT_SCREEN(first.t, shows_page(first, "1/3632/12 1/5403/ 1/5403/1 1/5403/100 1/8810/ 2/3632/12 "
                                           "2/5403/1 2/5403/100 2/8810/ 3/3632/12 3/5403/1 7/3632/12 7/5403/1"));
  // A work order deleted meanwhile is not on file.
  ASSERT_SCREEN(second.t, second.back_to(kBar));
  ASSERT_SCREEN(second.t, second.delete_with("4321", kKey));
  ASSERT_SCREEN(second.t, second.select("WO-1003", kDescription.row, "Annual Plant Shutdown"));
  ASSERT_SCREEN(second.t, second.confirm("Y", kKey));
  ASSERT_SCREEN(first.t, first.refused("R", "0/33E-Not on file.", kRow));
  ASSERT_SCREEN(first.t, shows_page(first, ""));
  EXPECT_SCREEN(first.t, !first.t.contains("damaged"));
}

// F6 on every code field, at both stations: the work orders and cost centers, the linked
// ledger's accounts, the pay types, the workers' compensation codes without the unions that
// share their file, the unions alone (by number), the deduction types. Esc leaves the field
// as it was; a pick is what the field takes, and the line is stored with what was picked.
class WorkOrderLookUps : public WorkOrders, public ::testing::WithParamInterface<int> {};

TEST_P(WorkOrderLookUps, EveryCodeFieldListsWhatItNames) {
  install();
  Operator op(*inst, GetParam(), kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.lists({"ADMIN     Administration", "MAINT", "PROD", "SALES", "WO-1001"}));
  ASSERT_SCREEN(op.t, op.quits_list(kKey));
  EXPECT_SCREEN(op.t, op.t.text(kKey.row, kKey.col, 8).find_first_not_of(" \xc2\xb7_") == std::string::npos);
  // Typing narrows the list to where the text stands.
  ASSERT_SCREEN(op.t, op.lists({"ADMIN"}));
  ASSERT_SCREEN(op.t, op.picks("WO", 1, kKey, "WO-1002", 8));
  ASSERT_SCREEN(op.t, op.enter("", kDescription));
  EXPECT_SCREEN(op.t, op.t.row(kDescription.row).find("Machine Overhaul, Line 3") != std::string::npos);
  ASSERT_SCREEN(op.t, op.walk({kKind, kAccount}));
  ASSERT_SCREEN(op.t, op.lists({"5000000  Direct Labor", "5010000  Overtime Premium"}));
  ASSERT_SCREEN(op.t, op.picks("51", 0, kAccount, "5100000", 7));
  ASSERT_SCREEN(op.t, op.enter("", kAccountCode));
  ASSERT_SCREEN(op.t, op.lists({"50000  Direct Labor"}));
  ASSERT_SCREEN(op.t, op.picks("51", 0, kAccountCode, "51000", 5));
  ASSERT_SCREEN(op.t, write_record(op));

  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.lists({"Regular Hourly", "Overtime"}));
  ASSERT_SCREEN(op.t, op.picks("7", 0, kItem, "7", 3));
  ASSERT_SCREEN(op.t, op.enter("", kWcCode));
  EXPECT_SCREEN(op.t, op.t.row(kItem.row).find("Holiday") != std::string::npos);
  ASSERT_SCREEN(op.t, op.lists({"3632    Machine Shop", "5403", "8742", "8810    Clerical Office"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Carpenters") && !op.t.contains("~~~"));
  ASSERT_SCREEN(op.t, op.quits_list(kWcCode));
  ASSERT_SCREEN(op.t, op.lists({"3632"}));
  ASSERT_SCREEN(op.t, op.picks("88", 0, kWcCode, "8810", 6));
  ASSERT_SCREEN(op.t, op.enter("", kPayUnion));
  EXPECT_SCREEN(op.t, op.t.row(kWcCode.row).find("Clerical Office") != std::string::npos);
  ASSERT_SCREEN(op.t, op.lists({"001   Carpenters Local 1", "012   Machinists Local 12",
                                "100   Teamsters Local 100"}));
  EXPECT_SCREEN(op.t, !op.t.contains("Machine Shop"));
  // A union is found by its number: 12 is union 12, not the first beginning with 1.
  ASSERT_SCREEN(op.t, op.picks("12", 0, kPayUnion, "12", 3));
  ASSERT_SCREEN(op.t, op.enter("", kHours1));
  EXPECT_SCREEN(op.t, op.t.row(kPayUnion.row).find("Machinists Local 12") != std::string::npos);
  ASSERT_SCREEN(op.t, op.walk({kRate1, kHours2, kRate2, kHours3, kRate3}));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, confirmed_at(op, kItem));
  // WO-1002 (record 6) had one line; the new one is the pay type picked with its codes.
  auto lines = MaintenanceTest::lines_of(kPayLines, 308, 11, 6);
  ASSERT_EQ(lines.size(), 2u);
  auto added = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.second[309] == "7"; });
  ASSERT_NE(added, lines.end());
  EXPECT_EQ(added->second[49], "\"8810\"");
  EXPECT_EQ(added->second[290], "12");

  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  ASSERT_SCREEN(op.t, quit_to(op, kLineKindBar));
  ASSERT_SCREEN(op.t, pick(op, "Deduction Types"));
  ASSERT_SCREEN(op.t, op.choose("Add", kItem));
  ASSERT_SCREEN(op.t, op.lists({"Federal Income Tax", "State Income Tax"}));
  ASSERT_SCREEN(op.t, op.picks("", 1, kItem, "2", 3));
  ASSERT_SCREEN(op.t, op.enter("", kDeductionUnion));
  ASSERT_SCREEN(op.t, op.lists({"001   Carpenters Local 1"}));
  ASSERT_SCREEN(op.t, op.quits_list(kDeductionUnion));
  ASSERT_SCREEN(op.t, op.enter("", kAmount));
  EXPECT_SCREEN(op.t, op.t.row(kItem.row).find("State Income Tax") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stations, WorkOrderLookUps, ::testing::Values(0, 1),
                         e2e::station_name);

TEST_F(WorkOrders, EveryFieldHasHelp) {
  install();
  Operator op(*inst, 0, kProgram);
  ASSERT_SCREEN(op.t, op.open(4, kBar));
  ASSERT_SCREEN(op.t, op.help("4  WORK ORDERS / COST CENTERS", {-1, -1}));
  ASSERT_SCREEN(op.t, op.bar(kBar));
  ASSERT_SCREEN(op.t, op.choose("Change", kKey));
  ASSERT_SCREEN(op.t, op.help_on_each({{kKey, "WORK ORDER / COST CENTER CODE"},
                                       {kDescription, "DESCRIPTION"},
                                       {kKind, "KIND"},
                                       {kAccount, "LEDGER ACCOUNT"},
                                       {kAccountCode, "ACCOUNT CODE"}},
                                      "WO-1001"));
  ASSERT_SCREEN(op.t, write_record(op));
  ASSERT_SCREEN(op.t, pick(op, "Pay Types"));
  ASSERT_SCREEN(op.t, op.choose("Change", kRow));
  ASSERT_SCREEN(op.t, op.help_on_each({{kRow, "LINE NUMBER"},
                                       {kItem, "PAY TYPE"},
                                       {kWcCode, "WORKERS' COMP. CODE"},
                                       {kPayUnion, "UNION OF THE LINE"},
                                       {kHours1, "HOURS, GROUP 1"},
                                       {kRate1, "RATE, GROUP 1"},
                                       {kHours2, "HOURS, GROUP 2"},
                                       {kRate2, "RATE, GROUP 2"},
                                       {kHours3, "HOURS, GROUP 3"},
                                       {kRate3, "RATE, GROUP 3"}},
                                      "1"));
  op.t.key(Key::Return);
  ASSERT_SCREEN(op.t, op.confirm("N", kItem));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.at(kRow));
  op.t.key(Key::Up);
  ASSERT_SCREEN(op.t, op.bar(kLineBar));
  ASSERT_SCREEN(op.t, quit_to(op, kLineKindBar));
  ASSERT_SCREEN(op.t, pick(op, "Deduction Types"));
  ASSERT_SCREEN(op.t, op.choose("Change", kRow));
  ASSERT_SCREEN(op.t, op.help_on_each({{kRow, "LINE NUMBER"},
                                       {kItem, "DEDUCTION TYPE"},
                                       {kDeductionUnion, "UNION OF THE LINE"},
                                       {kAmount, "AMOUNT"}},
                                      "1"));
}

}  // namespace
