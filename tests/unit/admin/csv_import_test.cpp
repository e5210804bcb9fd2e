// qpay-admin export and import on the demo company: a round trip into a fresh company gives
// the same text, which imported again changes nothing; a refused row (a rule of the program,
// a character the files lack, a row twice) is named with its line and column and nothing is
// written; a file imported again finds its rows on file; the files stay consistent after
// each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/unit/admin/admin_fixture.h"
#include "tools/csv_text.h"

namespace {

// The files whose program's rules the import applies, in the order their references need
// (a deduction type names a deduction table, a pay type deduction types, a code a deduction
// type, a cost center's lines pay types and codes, an employee all of them).
const char* const kImportable[] = {"07", "06", "05", "09", "11", "01"};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The CSV text with the cell of `column` (0-based) of row `row` (0-based, the header 0)
// replaced, read and written by the CSV library.
std::string with_csv_cell(const std::string& text, size_t row, size_t column, const std::string& value) {
  std::vector<CsvRow> rows;
  std::string problem;
  int line = 0;
  EXPECT_TRUE(read_csv(text, rows, problem, &line)) << problem;
  rows.at(row).cells.at(column) = value;
  std::string out;
  for (const CsvRow& r : rows) append_csv_row(out, r.cells);
  return out;
}

class CsvImport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = temp_dir();
    ASSERT_EQ(run_admin("init " + root_ + "/base --demo"), 0);
    ASSERT_EQ(run_admin("company add 02 Fresh --dir " + root_ + "/base"), 0);
  }
  static void TearDownTestSuite() { remove_tree(root_); }
  void SetUp() override {
    inst_ = root_ + "/case" + std::to_string(++cases_);
    copy_installation(root_ + "/base", inst_);
  }
  void TearDown() override {
    std::string out;
    EXPECT_EQ(run_admin("check --dir " + inst_, &out), 0) << out;
  }
  // The export of a file of a company.
  std::string exported(const std::string& file, const std::string& company = "01") {
    const std::string path = inst_ + "/export.csv";
    std::string out;
    EXPECT_EQ(run_admin("export " + file + " --company " + company + " -o " + path + " --dir " + inst_, &out), 0) << out;
    return read_file(path);
  }
  // Imports `text` into a file of a company; gives the exit status, the tool's report in *out.
  int import(const std::string& file, const std::string& company, const std::string& text, std::string* out,
             const std::string& options = "") {
    const std::string path = inst_ + "/in.csv";
    write_file(path, text);
    return run_admin("import " + file + " --company " + company + " " + path + " --dir " + inst_ + " " + options, out);
  }
  static std::string root_;
  static int cases_;
  std::string inst_;
};
std::string CsvImport::root_;
int CsvImport::cases_ = 0;

TEST_F(CsvImport, TheDemoCompanyGoesIntoAFreshCompanyAndComesBackTheSame) {
  for (const char* file : kImportable) {
    const std::string text = exported(file);
    ASSERT_GT(lines_of(text).size(), 1u) << file;
    std::string out;
    ASSERT_EQ(import(file, "02", text, &out), 0) << file << ": " << out;
    EXPECT_NE(out.find(" added, 0 changed, 0 on file already"), std::string::npos) << out;
    EXPECT_EQ(exported(file, "02"), text) << file;
    // The same text again changes nothing, in the copy as in the demo company itself, whose
    // sources hold some texts justified otherwise than the programs store them.
    for (const char* company : {"02", "01"}) {
      ASSERT_EQ(import(file, company, text, &out), 0) << file << ": " << out;
      EXPECT_NE(out.find(" 0 added, 0 changed, "), std::string::npos) << file << " into " << company << ": " << out;
      EXPECT_FALSE(std::regex_search(out, std::regex("[1-9][0-9]* (added|changed)"))) << file << " into " << company << ": " << out;
    }
  }
}

TEST_F(CsvImport, OneRefusedRowAmongGoodOnesWritesNothing) {
  const std::string text = exported("05");
  struct Case {
    const char* what;
    size_t line, column;   // 0-based, of the exported text (the header line 0)
    std::string value;
    std::string report;    // what the tool says of the row
  } cases[] = {
      {"a Y/N flag", 3, 3, "X", "in.csv:4: column 4 (114 Y/N: paid per hour): Invalid entry. (message 62); one of Y, N"},
      {"paid per hour and tips at once", 2, 5, "Y",
       "in.csv:3: column 6 (116 Y/N: tips pay type): Cannot be paid per hour and a tips pay type at once. (message 182)"},
      {"a deduction type twice", 5, 11, "1", "in.csv:6: column 12 (122 deduction type 2): Already entered. (message 177)"},
      {"a kind beyond 4", 7, 44, "12", "in.csv:8: column 45 (358 kind: 0 regular .. 4 other 2, plus 5 when mandatory): Invalid entry. (message 62); from 0 to 4"},
      {"an hour quantity", 1, 26, "7:30", "in.csv:2: column 27 (131 default hours, group 1): Invalid entry. (message 62); hours, as 7.5"},
      {"a number beyond the capacity", 4, 0, "100", "in.csv:5: column 1 (number): Invalid entry. (message 62); a number from 1 to 99"},
      {"a character the files lack", 6, 1, "Bonus \xE2\x82\xAC", "in.csv:7: column 2 (112 description): Invalid entry. (message 62); the character \"\xE2\x82\xAC\" (U+20AC) is not in the files' code page (CP437)"},
      {"a number twice", 9, 0, "2", "in.csv:10: column 1 (number): Already entered. (message 177); line 3 has the same key"},
  };
  for (const Case& c : cases) {
    for (const char* company : {"01", "02"}) {
      std::string out;
      EXPECT_EQ(import("05", company, with_csv_cell(text, c.line, c.column, c.value), &out), 1) << c.what;
      EXPECT_NE(out.find(c.report + "\n"), std::string::npos) << c.what << ":\n" << out;
      EXPECT_NE(out.find("in.csv: 1 refused; nothing was written"), std::string::npos) << c.what << ":\n" << out;
    }
  }
  EXPECT_EQ(exported("05"), text);
  EXPECT_EQ(lines_of(exported("05", "02")).size(), 1u);
}

TEST_F(CsvImport, AFileImportedAgainFindsItsRowsOnFile) {
  const std::string text = exported("05");
  const std::string changed = with_csv_cell(with_csv_cell(text, 2, 8, "23.75"), 13, 1, "M\xC3\xBCller Premium");
  std::string out;
  ASSERT_EQ(import("05", "01", changed, &out, "--dry-run"), 0) << out;
  EXPECT_NE(out.find("in.csv: 13 records: 0 to add, 2 to change, 11 on file already (dry run: nothing written)"),
            std::string::npos) << out;
  EXPECT_EQ(exported("05"), text);
  ASSERT_EQ(import("05", "01", changed, &out), 0) << out;
  EXPECT_NE(out.find("in.csv: 13 records: 0 added, 2 changed, 11 on file already"), std::string::npos) << out;
  EXPECT_EQ(exported("05"), changed);
  ASSERT_EQ(import("05", "01", changed, &out), 0) << out;
  EXPECT_NE(out.find("0 added, 0 changed, 13 on file already"), std::string::npos) << out;
}

// An import stopped half-way by a failing disk leaves the records written before the failure
// whole and the files consistent; the same file imported again adds the rest.
TEST_F(CsvImport, AnImportCutShortIsFinishedByTheSameFileAgain) {
  const std::string text = exported("05");
  std::string out;
  for (const char* nth : {"5", "12", "20"}) {
    remove_tree(inst_);
    copy_installation(root_ + "/base", inst_);
    setenv("QPAY_FAULT", (std::string("write:") + nth + ":EIO").c_str(), 1);
    const int status = import("05", "02", text, &out);
    unsetenv("QPAY_FAULT");
    ASSERT_EQ(status, 1) << nth << ": " << out;
    EXPECT_NE(out.find("the rows before it are written, and the same file imported again adds the rest"), std::string::npos)
        << out;
    const size_t written = lines_of(exported("05", "02")).size() - 1;
    EXPECT_LT(written, 13u) << nth;
    std::string checked;
    EXPECT_EQ(run_admin("check --dir " + inst_, &checked), 0) << nth << ": " << checked;
    ASSERT_EQ(import("05", "02", text, &out), 0) << out;
    EXPECT_NE(out.find(std::to_string(13 - written) + " added, 0 changed, " + std::to_string(written) + " on file already"),
              std::string::npos) << nth << ": " << out;
    EXPECT_EQ(exported("05", "02"), text) << nth;
  }
}

TEST_F(CsvImport, TheHeaderNamesTheColumnsByTheirFieldNumbers) {
  std::string out;
  // Columns in any order, a description of one's own, the others as a new record has them.
  ASSERT_EQ(import("05", "02", "112 Name,number,118,114,115,116 tips\nNight Shift,7,17.5,Y,Y,N\n", &out), 0) << out;
  const std::vector<std::string> rows = lines_of(exported("05", "02"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 33), "7,Night Shift,,Y,Y,N,N,,17.5,0,0,");
  struct Case {
    std::string text, report;
  } cases[] = {
      {"number,112,999 nothing\n1,x,2\n", "in.csv:1: column 3: \"999 nothing\" is no column of file pay-types"},
      {"number,112,112\n1,x,y\n", "in.csv:1: column 3: \"112\" is a column twice"},
      {"112 description\nx\n", "in.csv:1: the key column \"number\" is missing"},
      {"number,112,114,116\n1,x,Y,N\n",
       "in.csv:2: Invalid entry. (message 62); \"115 Y/N: taxable\", which the file has no column for: one of Y, N"},
      {"number,112\n1,\"open\n", "in.csv:2: a quoted value is not closed, or text follows its closing quote"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(import("05", "02", c.text, &out), 1) << c.text;
    EXPECT_NE(out.find(c.report), std::string::npos) << c.text << ":\n" << out;
  }
}

// A bracket row of deduction table `table`: bracket, limit and percentage in the last three
// of the form's 39 columns.
std::string bracket_row(const std::string& table, const std::string& bracket, const std::string& limit,
                        const std::string& percent) {
  std::vector<std::string> cells(39);
  cells[0] = "bracket";
  cells[1] = table;
  cells[36] = bracket;
  cells[37] = limit;
  cells[38] = percent;
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
  return out + "\n";
}

TEST_F(CsvImport, ATablesBracketRowsReplaceItsBrackets) {
  const std::vector<std::string> lines = lines_of(exported("07"));
  const auto table_1_brackets = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("bracket,1,", 0) == 0;
  });
  ASSERT_GT(table_1_brackets, 2);
  const std::string header = lines[0] + "\n";
  std::string out;
  // Table 1 with two brackets instead of five; its own row left out, its values kept.
  ASSERT_EQ(import("07", "01", header + bracket_row("1", "1", "250", "0") + bracket_row("1", "2", "999999999", "15"), &out), 0)
      << out;
  EXPECT_NE(out.find("0 added, 1 changed, 0 on file already"), std::string::npos) << out;
  const std::vector<std::string> now = lines_of(exported("07"));
  ASSERT_EQ(now.size(), lines.size() - static_cast<size_t>(table_1_brackets) + 2);
  EXPECT_EQ(now[1], lines[1]);
  EXPECT_EQ(now[2], bracket_row("1", "1", "250", "0").substr(0, now[2].size()));
  EXPECT_EQ(now[3], bracket_row("1", "2", "999999999", "15").substr(0, now[3].size()));
  struct Case {
    std::string rows, report;
  } cases[] = {
      {bracket_row("2", "1", "500", "101") + bracket_row("2", "2", "999999999", "2"),
       "in.csv:2: column 39 (bracket percent): Invalid entry. (message 62); from 0 to 100"},
      {bracket_row("2", "1", "500", "1") + bracket_row("2", "3", "999999999", "2"),
       "in.csv:3: column 37 (bracket): Invalid entry. (message 62); brackets numbered from 1 without a gap"},
      {bracket_row("2", "1", "500", "1") + bracket_row("2", "2", "800", "2"),
       "in.csv:3: column 38 (bracket limit): Invalid entry. (message 62); the last bracket ends the table: its limit is 999999999"},
      {bracket_row("2", "1", "500", "1") + bracket_row("2", "1", "999999999", "2"),
       "in.csv:3: column 37 (bracket): Already entered. (message 177); line 2 has the same bracket"},
      {bracket_row("9", "1", "999999999", "2"), "in.csv:2: Not on file. (message 33); the record the line belongs to"},
      {"pay-lines,2" + std::string(37, ',') + "\n", "in.csv:2: column 1 (line): Invalid entry. (message 62); empty, or one of bracket"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(import("07", "01", header + c.rows, &out), 1) << c.rows;
    EXPECT_NE(out.find(c.report + "\n"), std::string::npos) << c.rows << out;
  }
  EXPECT_EQ(lines_of(exported("07")), now);
}

// A pay type line of cost center `owner` (the columns of a cost center's form): pay type,
// workers' compensation code, union, hours and rate of the first group.
std::string pay_line(const std::string& owner, const std::string& values) {
  return "pay-lines," + owner + std::string(14, ',') + "," + values + ",0,0,0,0,0,0,0,0,0,0,0,0,0\n";
}

TEST_F(CsvImport, LinesGoIntoTheirChainsAtTheirPlaces) {
  const std::string header = lines_of(exported("11")).at(0) + "\n";
  std::string out;
  // PROD holds pay type lines 1 and 2 (code 3632, union 12): one changes, two are added, one
  // of them in front of the others; its own row and its deduction line are left as they are.
  ASSERT_EQ(import("11", "01",
                   header + pay_line("PROD", "1,3632,0,,41,24.75") + pay_line("PROD", "3,5403,1,,8,30") +
                       pay_line("PROD", "1,3632,12,,40,25"),
                   &out),
            0)
      << out;
  EXPECT_NE(out.find("1 record: 0 added, 0 changed, 1 on file already; 3 lines: 2 added, 1 changed, 0 on file already"),
            std::string::npos) << out;
  std::vector<std::string> prod;
  for (const std::string& l : lines_of(exported("11")))
    if (l.find(",PROD,") != std::string::npos) prod.push_back(l);
  ASSERT_EQ(prod.size(), 6u);
  EXPECT_EQ(prod[2], pay_line("PROD", "1,3632,0,,41,24.75").substr(0, prod[2].size()));
  EXPECT_EQ(prod[3], pay_line("PROD", "1,3632,12,,40,25").substr(0, prod[3].size()));
  EXPECT_EQ(prod[5], pay_line("PROD", "3,5403,1,,8,30").substr(0, prod[5].size()));
  struct Case {
    std::string rows, report;
  } cases[] = {
      {pay_line("PROD", "4,3632,12,,40,1") + pay_line("PROD", "4,3632,12,,45,1"),
       "in.csv:3: That line is already present. (message 176); line 2 has the same key"},
      {pay_line("PROD", "4,9999,0,,40,30"),
       "in.csv:2: column 18 (17.49 workers' compensation code): Workers' compensation code not on file. (message 104)"},
      {pay_line("PROD", "4,~~~012,0,,40,30"),
       "in.csv:2: column 18 (17.49 workers' compensation code): Workers' compensation code not on file. (message 104)"},
      {pay_line("PROD", "4,,7,,40,30"), "in.csv:2: column 19 (17.290 union number (0 = none)): Invalid entry. (message 62)"},
      {pay_line("PROD", "77,,0,,40,30"), "in.csv:2: column 17 (17.309 pay type): Invalid entry. (message 62)"},
      {pay_line("PROD", "4,,0,,7:30,30"),
       "in.csv:2: column 21 (17.310 hours, group 1): Invalid entry. (message 62); hours, as 7.5"},
      {pay_line("NOPE", "1,3632,12,,40,25"), "in.csv:2: Not on file. (message 33); the record the line belongs to"},
  };
  const std::vector<std::string> before = lines_of(exported("11"));
  for (const Case& c : cases) {
    EXPECT_EQ(import("11", "01", header + c.rows, &out), 1) << c.rows;
    EXPECT_NE(out.find(c.report + "\n"), std::string::npos) << c.rows << out;
  }
  EXPECT_EQ(lines_of(exported("11")), before);
}

TEST_F(CsvImport, EmployeesAndTheirLinesFollowTheEmployeeProgram) {
  // Row 1 is employee E00001, row 2 its first deduction line; the columns are the export's.
  const std::string text = exported("01");
  struct Case {
    const char* what;
    size_t row, column;
    std::string value, report;
  } cases[] = {
      {"a name left blank", 1, 2, "", "in.csv:2: column 3 (17 employee name (last, first)): Invalid entry. (message 62)"},
      {"pay periods of no usual count", 1, 25, "53",
       "in.csv:2: column 26 (328 pay periods per year (0, 12, 24, 26, 52, 365)): Invalid entry. (message 62)"},
      {"a work order not on file", 1, 22, "NOPE", "in.csv:2: column 23 (48 work order / cost center): Invalid entry. (message 62)"},
      {"a union's code as the workers' compensation code", 1, 23, "~~~001",
       "in.csv:2: column 24 (49 workers' compensation code): Invalid entry. (message 62)"},
      {"a union not on file", 1, 24, "7", "in.csv:2: column 25 (290 union number (0 = none)): Invalid entry. (message 62)"},
      {"a pay type not on file", 1, 50, "98", "in.csv:2: column 51 (72 pay type 1): Invalid entry. (message 62)"},
      {"a sex of neither list value", 1, 14, "X", "in.csv:2: column 15 (45 sex (M/F)): Invalid entry. (message 62); one of M, F, blank"},
      {"a date that is none", 1, 10, "1964-02-30", "in.csv:2: column 11 (38 birth date): Invalid entry. (message 62); a date, as 2026-03-14"},
      {"leave hours as hours and minutes", 1, 31, "7:30", "in.csv:2: column 32 (53 pay value 1): Invalid entry. (message 62); hours, as 7.5"},
      {"a line's work order not on file", 2, 71, "NOPE",
       "in.csv:3: column 72 (16.48 work order / cost center): Invalid entry. (message 62)"},
      {"a line's repeat mark", 2, 72, "X",
       "in.csv:3: column 73 (16.301 repeat mark (not blank: copied by Repeat Add Deds.)): Invalid entry. (message 62); one of R, blank"},
      {"a note line", 2, 0, "note-lines", "in.csv:3: column 1 (line): note-lines are kept by no program and are not imported"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(import("01", "01", with_csv_cell(text, c.row, c.column, c.value), &out), 1) << c.what;
    EXPECT_NE(out.find(c.report + "\n"), std::string::npos) << c.what << ":\n" << out;
  }
  EXPECT_EQ(exported("01"), text);
}

TEST_F(CsvImport, CodesFollowTheProgramsForms) {
  const std::string header = lines_of(exported("09")).at(0) + "\n";
  std::string out;
  const std::string union_values = ",0,40,40,100,5,1,0,,,,0,0,0,0\n";
  EXPECT_EQ(import("09", "01", header + "~~~7,Local 7" + union_values + "8810,Again,0.25,40,40,60,9,0,0.95,OH,E,WC-220417,0,0,0,0\n" +
                                   "~~~~,Tildes" + union_values + "~~~007,Local 7" + union_values + "~~~007,Again" + union_values,
                   &out),
            1);
  for (const char* report : {"in.csv:2: column 1 (241 code (unions ~~~nnn )): Invalid entry. (message 62)\n",
                             "in.csv:4: column 1 (241 code (unions ~~~nnn )): Invalid entry. (message 62)\n",
                             "in.csv:6: column 1 (241 code (unions ~~~nnn )): Already entered. (message 177); line 5 has the same key\n"})
    EXPECT_NE(out.find(report), std::string::npos) << report << out;
  // Code 8810 is on file: a change, which only the rows above keep from being written.
  EXPECT_EQ(out.find("in.csv:3"), std::string::npos) << out;
  EXPECT_EQ(exported("09").find("Local 7"), std::string::npos);
}

}  // namespace
