// qpay-admin import while a clerk works: a record the clerk at station 1 is changing (a pay
// type, a code, an employee) refuses its row with message 6, and nothing of the file is
// written, neither the other changes nor the adds; once the clerk lets go of the record, the
// same file goes in whole. The files are consistent after each step.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/maintenance_operator.h"

using e2e::Key;
using e2e::Operator;
using e2e::Pos;

namespace {

const std::string kActionBar = "Select- Quit,Add,Change,Delete,View,Turn Sure Off:";

// The text with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line of `text` that begins with `start`, with its line break.
std::string line_of(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  EXPECT_NE(at, std::string::npos) << start;
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at);
}

struct Case {
  int program;
  const char* program_id;
  const char* file;              // as export and import name it
  const char* data_file;         // in the data directory
  bool (*to_change)(Operator&);  // from the module menu to the key of a Change
  Pos key, first;                // the key field, the field after it
  const char* held;              // the key of the record the clerk holds
  const char* held_description;  // as the field after the key shows it
  int held_record, other_record; // the record numbers of the held one and another
  int held_line;                 // the held record's line in the export
  // The starts of the rows that change: the held record's, another's, and a row copied to
  // a new record.
  const char* held_row;
  const char* held_changed;
  const char* other_row;
  const char* other_changed;
  const char* copied_row;
  const char* added_row;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

class CsvImportWhileClerksWork : public e2e::MaintenanceTest,
                                 public ::testing::WithParamInterface<Case> {};

TEST_P(CsvImportWhileClerksWork, AHeldRecordRefusesItsRowAndNothingIsWritten) {
  const Case& c = GetParam();
  install();
  const std::string path = inst->root() + "/in.csv";
  std::string exported, out;
  ASSERT_EQ(inst->admin({"export", c.file, "--company", "01", "--dir", inst->root()}, &exported), 0) << exported;
  const std::string added = replaced(line_of(exported, c.copied_row), c.copied_row, c.added_row);
  const std::string text = replaced(replaced(exported, c.held_row, c.held_changed), c.other_row, c.other_changed) + added;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const auto held_before = record(c.data_file, c.held_record);
  const auto other_before = record(c.data_file, c.other_record);
  ASSERT_FALSE(held_before.empty());

  Operator clerk(*inst, 1, c.program_id);
  ASSERT_SCREEN(clerk.t, c.to_change(clerk));
  ASSERT_SCREEN(clerk.t, clerk.enter(c.held, c.first));
  EXPECT_EQ(inst->admin({"import", c.file, "--company", "01", path, "--dir", inst->root()}, &out), 1);
  EXPECT_NE(out.find(":" + std::to_string(c.held_line) +
                     ": Record is in use at another station. Try again shortly. (message 6); a station holds the record"),
            std::string::npos) << out;
  EXPECT_NE(out.find("1 refused; nothing was written"), std::string::npos) << out;

  // The clerk backs out of the record, which frees it: nothing of the file was written.
  clerk.t.key(Key::Up);
  ASSERT_SCREEN(clerk.t, clerk.at(c.key));
  EXPECT_EQ(record(c.data_file, c.held_record), held_before);
  EXPECT_EQ(record(c.data_file, c.other_record), other_before);
  std::string now;
  ASSERT_EQ(inst->admin({"export", c.file, "--company", "01", "--dir", inst->root()}, &now), 0) << now;
  EXPECT_EQ(now, exported);
  std::string report;
  EXPECT_TRUE(inst->consistent(&report)) << report;

  // Now the file goes in whole, and the clerk finds the record free again.
  ASSERT_EQ(inst->admin({"import", c.file, "--company", "01", path, "--dir", inst->root()}, &out), 0) << out;
  EXPECT_NE(out.find("1 added, 2 changed"), std::string::npos) << out;
  ASSERT_EQ(inst->admin({"export", c.file, "--company", "01", "--dir", inst->root()}, &now), 0) << now;
  EXPECT_EQ(now.size(), text.size());
  for (const char* row : {c.held_changed, c.other_changed, c.added_row})
    EXPECT_NE(now.find(std::string("\n") + row), std::string::npos) << row << "\n" << now;
  ASSERT_SCREEN(clerk.t, clerk.select(c.held, c.first.row, c.held_description));
}

bool open_pay_types(Operator& op) { return op.open(1, kActionBar) && op.choose("Change", {3, 18}); }
bool open_wc_codes(Operator& op) {
  if (!op.open(5, "Select- Quit,Workers' Comp.,Union:") || !op.choose("Workers' Comp.", {-1, -1})) return false;
  return op.t.wait_until([&] { return op.t.row(22).rfind(kActionBar, 0) == 0; }) && op.choose("Change", {4, 21});
}
bool open_employees(Operator& op) {
  return op.open(6, "Select- Quit,Add,Change,Delete,View,Sure Off,Repeat Add Deds.:") && op.choose("Change", {2, 13});
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvImportWhileClerksWork,
    ::testing::Values(Case{1, "QPAY01:02.00:", "pay-types", "QPAY0105.DAT", open_pay_types, {3, 18}, {5, 18}, "3",
                           "Double Time", 3, 4, 4, "3,Double Time,D,Y,Y,N,Y,5010000,30,",
                           "3,Double Time,D,Y,Y,N,Y,5010000,31.5,", "4,Salary,", "4,Salary Monthly,",
                           "8,Shift Premium,", "20,Night Premium,"},
                      Case{5, "QPAY05:02.01:", "wc-union-codes", "QPAY0109.DAT", open_wc_codes, {4, 21}, {6, 21},
                           "8810", "Clerical Office", 1, 2, 5, "8810,Clerical Office,0.25,",
                           "8810,Clerical Office,0.3,", "5403,Carpentry,", "5403,Carpentry and Joinery,",
                           "3632,Machine Shop,", "9015,Building Operations,"},
                      // An employee's row is followed by its lines; the new one has none.
                      Case{6, "QPAY06:02.02:", "employees", "QPAY0101.DAT", open_employees, {2, 13}, {2, 26},
                           "E00001", "Anderson, Margaret", 1, 2, 2, ",E00001,\"Anderson, Margaret\",14 Elm Street,",
                           ",E00001,\"Anderson, Margaret\",15 Elm Street,", ",E00002,\"Baker, Thomas\",220 Oak Avenue,",
                           ",E00002,\"Baker, Thomas\",222 Oak Avenue,", ",E00003,\"Chen, Li\",",
                           ",E00021,\"Chen, Ali\","}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return info.param.program == 1 ? "PayTypes" : info.param.program == 5 ? "Codes" : "Employees";
    });

}  // namespace
