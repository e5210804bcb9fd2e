// Screens from a compiled screen-format file, driven through a terminal as an operator would:
// painting, the display of every value type, entry with back-up across two screens, the jump
// command, every rule kind accepting and refusing, and the look-up list. Each test runs on the
// emulated PC console and on an ANSI terminal.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "records/byte_order.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/screen_program.h"
#include "tests/support/shell_process.h"

using e2e::Cell;
using e2e::Key;
using e2e::Terminal;

namespace {

constexpr char kRefused[] = "QTST90:02.00:76/62E-Invalid entry.";

class ScreenFormats : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* source = std::getenv("QPAY_SOURCE");
    ASSERT_NE(source, nullptr) << "QPAY_SOURCE must name the source tree";
    shell_test::ProcessRun install;
    install.argv = {shell_test::bin("screen_program"), "install", GetParam(),
                    std::string(source) + "/tests/e2e/screens/TEST.scr"};
    install.env = environment();
    install.directory = dir_.path();
    const shell_test::ProcessResult result = shell_test::run_process(install);
    ASSERT_EQ(result.status, 0) << result.output;
  }

  std::map<std::string, std::string> environment() const {
    return {{"AUSER", dir_.path()}, {"AFILES", dir_.path()}, {"APROGS", dir_.path()},
            {"TERMNO", "0"}, {"AHELP", ""}, {"OSTYPE", ""}};
  }

  // Starts a scenario and waits until its first screen stands.
  std::unique_ptr<Terminal> start(const std::string& scenario, const std::string& ready) {
    auto t = std::make_unique<Terminal>(e2e::bin("screen_program"), environment(), dir_.path(),
                                        e2e::Options{.args = {scenario}});
    EXPECT_SCREEN(*t, t->wait_for(ready));
    EXPECT_SCREEN(*t, t->settle());
    return t;
  }

  // Ends the scenario: the program shows its result and ends with status 0 on a key.
  void finish(Terminal& t) {
    ASSERT_SCREEN(t, t.wait_for("Scenario done"));
    t.type(" ");
    EXPECT_EQ(t.wait_exit(), 0) << t.dump();
  }

  bool pc() const { return std::string(GetParam()) == "pc"; }
  std::string vertical() const { return pc() ? "│" : "|"; }
  std::string horizontal() const { return pc() ? "─" : "-"; }

  shell_test::TempDir dir_;
};

// Types a text and RTN, then waits until the screen is quiet.
void enter(Terminal& t, const std::string& text) {
  t.type(text);
  t.key(Key::Return);
  t.settle();
}

bool cursor_at(const Terminal& t, int row, int col) {
  return t.cursor_row() == row && t.cursor_col() == col;
}

// The value was refused: message 62 stands and the same field is entered again.
void expect_refused(const Terminal& t, int row, int col) {
  EXPECT_SCREEN(t, t.row(23).find(kRefused) != std::string::npos);
  EXPECT_SCREEN(t, cursor_at(t, row, col));
}

// The value was taken: no message, and entry stands at the next field.
void expect_taken(const Terminal& t, int next_row, int next_col) {
  EXPECT_SCREEN(t, t.row_trimmed(23).empty());
  EXPECT_SCREEN(t, cursor_at(t, next_row, next_col));
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_P(ScreenFormats, PaintsTextsAndLinesWithTheirAttributes) {
  auto t = start("paint", "Screen Program Painting");
  EXPECT_SCREEN(*t, t->text(2, 0, 23) == "Screen Program Painting");
  EXPECT_SCREEN(*t, t->cell(2, 0).bright());
  EXPECT_SCREEN(*t, t->text(3, 0, 30) == repeated(horizontal(), 30));
  EXPECT_SCREEN(*t, t->text(3, 30, 1) == " ");
  EXPECT_SCREEN(*t, t->text(4, 0, 25) == "Plain text at column zero");
  EXPECT_SCREEN(*t, !t->cell(4, 0).bright());
  EXPECT_SCREEN(*t, t->text(4, 35, 1) == vertical() && t->text(5, 35, 1) == vertical());
  EXPECT_SCREEN(*t, t->text(6, 35, 1) != vertical());
  EXPECT_SCREEN(*t, t->text(4, 39, 15) == "Right side text");
  EXPECT_SCREEN(*t, t->text(5, 3, 13) == "Indented text");
  // A bar inside a text is the station's frame character.
  EXPECT_SCREEN(*t, t->text(5, 39, 10) == "Left" + vertical() + "Right");
  // A text longer than one item is split, and its pieces meet.
  EXPECT_SCREEN(*t, t->row_trimmed(6) == "A text longer than twenty-five characters is split");
  EXPECT_SCREEN(*t, t->text(7, 6, 20) == "Highlighted row text" && t->cell(7, 6).bright());
  EXPECT_SCREEN(*t, t->text(7, 0, 6) == "      ");
  for (int r = 8; r < 20; ++r) EXPECT_SCREEN(*t, t->row_trimmed(r).empty());
  EXPECT_SCREEN(*t, t->row_trimmed(20) == "Loaded 0");
  finish(*t);
}

TEST_P(ScreenFormats, ShowsValuesOfEveryType) {
  auto t = start("values", "Hello");
  struct Shown {
    int row, col;
    std::string text;
  };
  const Shown shown[] = {
      {8, 9, "Hello      "},       // T, width 11, blank-padded
      {8, 31, "  1234.50-"},       // D, 2 decimals, sign column
      {8, 53, "    12.4"},         // D, 1 decimal rounded to nearest, no sign column
      {9, 9, "   4321.13 "},       // F, 2 decimals, sign column blank
      {9, 31, "   42-"},           // I with a sign column
      {9, 53, "  123456789"},      // L without a sign column
      {10, 9, "07/04/76 "},        // J, a date of the 1900s
      {10, 31, " 200"},            // Y
      {10, 53, "         "},       // D with display Z: blank for zero
      {11, 9, "Able Company        "},   // a field of the data record read
      {11, 42, "      "},          // I with display Z
  };
  for (const Shown& s : shown)
    EXPECT_SCREEN(*t, t->text(s.row, s.col, static_cast<int>(s.text.size())) == s.text)
        << "at " << s.row << "," << s.col;
  EXPECT_SCREEN(*t, t->cell(10, 9).bright());   // style h: the prompt attribute
  EXPECT_SCREEN(*t, !t->cell(8, 9).bright());
  EXPECT_SCREEN(*t, t->text(10, 44, 4) == "Zero" && t->text(11, 33, 8) == "Zero int");
  finish(*t);
}

TEST_P(ScreenFormats, EntryBacksUpAcrossTwoScreens) {
  auto t = start("backup", "First screen");
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 20));
  enter(*t, "Alice");
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 40));
  enter(*t, "x");   // not a number
  expect_refused(*t, 13, 40);
  enter(*t, "12");
  expect_taken(*t, 14, 20);
  EXPECT_SCREEN(*t, t->text(13, 40, 5) == "   12");
  enter(*t, "3.5");
  EXPECT_SCREEN(*t, cursor_at(*t, 14, 37));
  t->key(Key::Up);   // back within the screen
  ASSERT_SCREEN(*t, t->wait_until([&] { return cursor_at(*t, 14, 20); }));
  EXPECT_SCREEN(*t, t->text(14, 20, 9) == "     3.50" || t->text(14, 20, 4) == "3.50");
  t->key(Key::Up);   // out of the screen's first field: the previous screen's last field
  ASSERT_SCREEN(*t, t->wait_until([&] { return cursor_at(*t, 13, 40); }));
  enter(*t, "34");
  expect_taken(*t, 14, 20);
  enter(*t, "");     // unchanged
  EXPECT_SCREEN(*t, cursor_at(*t, 14, 37));
  enter(*t, "070476");   // the separator, and so the century, of the working date
  ASSERT_SCREEN(*t, t->wait_for("Result 0 state 0 backups 1: [Alice      ] 34 3.50 07.04.76"));
  EXPECT_SCREEN(*t, t->text(14, 37, 8) == "07.04.76");
  finish(*t);
}

TEST_P(ScreenFormats, BackingOutOfTheFirstFieldEndsWithStateMinusTwo) {
  auto t = start("backup", "First screen");
  t->key(Key::Up);
  ASSERT_SCREEN(*t, t->wait_for("Result 45 state -2 backups 1: []"));
  finish(*t);
}

TEST_P(ScreenFormats, JumpCommandStopsAtTheMandatoryField) {
  auto t = start("jump", "Jump");
  EXPECT_SCREEN(*t, t->text(13, 13, 11) == "   22    33");
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 7));
  enter(*t, ";");    // skip the rest: only the mandatory fourth field stops it
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 25));
  EXPECT_SCREEN(*t, t->text(13, 7, 5) == "   11");   // the jump text is not stored
  enter(*t, ";");    // a mandatory field cannot be jumped over
  expect_refused(*t, 13, 25);
  enter(*t, "44");
  expect_taken(*t, 13, 31);
  enter(*t, "55");
  ASSERT_SCREEN(*t, t->wait_for("Pass 1 result 0: 11 22 33 44 55"));
  // Second pass: ";2" moves two entry fields forward.
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 7));
  enter(*t, ";2");
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 19));
  enter(*t, "66");
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 25));
  enter(*t, "");
  enter(*t, "");
  ASSERT_SCREEN(*t, t->wait_for("Pass 2 result 0: 11 22 66 44 55"));
  finish(*t);
}

TEST_P(ScreenFormats, EveryRuleKindAcceptsAndRefuses) {
  auto t = start("rules", "Range 10 to 50");
  struct Step {
    int row, col;
    const char* typed;
    bool taken;
  };
  const Step steps[] = {
      {12, 19, "5", false},  {12, 19, "60", false}, {12, 19, "10", true},     // range
      {13, 19, "250", false}, {13, 19, "99", false}, {13, 19, "150", true},   // program's limits
      {14, 19, "ab", false}, {14, 19, "C", false},   {14, 19, "b", true},     // list
      {15, 19, "ZZ", false}, {15, 19, "AC", true},                            // key in the index
      {16, 19, "", false},   {16, 19, "QQ", false},  {16, 19, "ECHO", true},  // key exists
      {17, 19, "25", false}, {17, 19, "40", false},  {17, 19, "3", true},     // record in use
      {18, 19, "0", false},  {18, 19, "13", false},  {18, 19, "12", true},    // record, not 0
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("typed \"") + s.typed + "\" at row " + std::to_string(s.row));
    ASSERT_SCREEN(*t, cursor_at(*t, s.row, s.col));
    enter(*t, s.typed);
    if (!s.taken) {
      expect_refused(*t, s.row, s.col);
    } else if (s.row < 18) {
      expect_taken(*t, s.row + 1, s.col);
    }
  }
  ASSERT_SCREEN(*t, t->wait_for("Result 0: 10 150 [B] [ACORN ] [ECHO  ] 3 12"));
  // A key rule shows the key it found.
  EXPECT_SCREEN(*t, t->text(15, 19, 6) == "ACORN ");
  finish(*t);
}

TEST_P(ScreenFormats, LookUpListPagesNarrowsAndPicks) {
  auto t = start("lookup", "Code");
  ASSERT_SCREEN(*t, cursor_at(*t, 13, 9));
  EXPECT_SCREEN(*t, t->text(21, 17, 10) == "F6=Look-Up");
  t->key(Key::F6);
  ASSERT_SCREEN(*t, t->wait_for("<RTN>=Select"));
  t->settle();
  // Window of 33 columns from column 24: keys from column 26, names in the last 20 columns.
  const char* first_page[] = {"ABLE", "ACORN", "ALPHA", "BAKER", "BRAVO", "CAROL", "DELTA"};
  for (int i = 0; i < 7; ++i)
    EXPECT_SCREEN(*t, t->text(6 + i, 26, 6) == (std::string(first_page[i]) + "      ").substr(0, 6))
        << "line " << i + 1;
  EXPECT_SCREEN(*t, t->text(6, 37, 12) == "Able Company");
  EXPECT_SCREEN(*t, t->text(14, 26, 5) == "Up/Dn" && t->text(15, 26, 7) == "Select:");
  const int highlight_bg = t->cell(6, 26).bg;
  EXPECT_SCREEN(*t, highlight_bg != t->cell(7, 26).bg);
  // Down from the seventh line: the next page, its first line highlighted.
  t->key(Key::Down, 7);
  ASSERT_SCREEN(*t, t->wait_until([&] { return t->text(6, 26, 4) == "ECHO"; }));
  t->settle();
  const std::string second_page[] = {"ECHO", "FOXTRT", "GOLF", "HOTEL", "INDIA"};
  for (int i = 0; i < 5; ++i) {
    const std::string& key = second_page[i];
    EXPECT_SCREEN(*t, t->text(6 + i, 26, static_cast<int>(key.size())) == key);
  }
  EXPECT_SCREEN(*t, t->text(11, 26, 6) == "      " && t->text(12, 26, 6) == "      ");
  EXPECT_SCREEN(*t, t->cell(6, 26).bg == highlight_bg);
  // Up on the first line: the page before, its last line highlighted.
  t->key(Key::Up);
  ASSERT_SCREEN(*t, t->wait_until([&] { return t->text(6, 26, 4) == "ABLE"; }));
  t->settle();
  EXPECT_SCREEN(*t, t->cell(12, 26).bg == highlight_bg && t->cell(6, 26).bg != highlight_bg);
  // Narrowing: the list starts at the first key not below the selection.
  t->type("B");
  ASSERT_SCREEN(*t, t->wait_until([&] { return t->text(6, 26, 5) == "BAKER"; }));
  t->type("R");
  ASSERT_SCREEN(*t, t->wait_until([&] { return t->text(6, 26, 5) == "BRAVO"; }));
  t->settle();
  EXPECT_SCREEN(*t, t->text(15, 33, 2) == "BR");
  t->key(Key::Backspace);
  ASSERT_SCREEN(*t, t->wait_until([&] { return t->text(6, 26, 5) == "BAKER"; }));
  t->key(Key::Down);
  t->settle();
  EXPECT_SCREEN(*t, t->cell(7, 26).bg == highlight_bg);
  t->key(Key::Return);   // picks BRAVO; the field may still be edited
  ASSERT_SCREEN(*t, t->wait_gone("<RTN>=Select"));
  t->settle();
  EXPECT_SCREEN(*t, t->text(13, 9, 5) == "BRAVO");
  for (int r = 5; r <= 16; ++r) {
    if (r == 13 || r == 14) continue;
    EXPECT_SCREEN(*t, t->row_trimmed(r).empty()) << "row " << r;
  }
  enter(*t, "");
  // The second field's look-up names a file that is not open: no F6 offered.
  EXPECT_SCREEN(*t, cursor_at(*t, 14, 9));
  EXPECT_SCREEN(*t, t->text(21, 17, 10) != "F6=Look-Up");
  enter(*t, "");
  ASSERT_SCREEN(*t, t->wait_for("Result 0: [BRAVO ] [      ]"));
  finish(*t);
}

TEST_P(ScreenFormats, LookUpListQuitKeepsTheField) {
  auto t = start("lookup", "Code");
  t->key(Key::F6);
  ASSERT_SCREEN(*t, t->wait_for("<RTN>=Select"));
  t->key(Key::Tab);
  ASSERT_SCREEN(*t, t->wait_gone("<RTN>=Select"));
  t->settle();
  EXPECT_SCREEN(*t, cursor_at(*t, 13, 9));
  EXPECT_SCREEN(*t, t->text(21, 17, 10) == "F6=Look-Up");
  enter(*t, "delta");
  enter(*t, "");
  ASSERT_SCREEN(*t, t->wait_for("Result 0: [DELTA ] [      ]"));
  finish(*t);
}

TEST_P(ScreenFormats, ProgramWithoutScreensReportsTheLoadFailure) {
  auto t = start("missing", "Loaded");
  EXPECT_SCREEN(*t, t->row(20).find("Loaded 44") == 0);
  // Message 44 of the keyed search, with the loading's context number.
  EXPECT_SCREEN(*t, t->row(23).find("QTST91:02.00:63/44E-Screen format not found.") !=
                        std::string::npos);
  finish(*t);
}

// A field item moved to column 161 (which the line editor would take for a look-up field at
// column 81) makes the file damaged: the program learns it at loading, and nothing of the
// screen is drawn or entered.
TEST_P(ScreenFormats, AnItemOffTheScreenMakesTheFileDamaged) {
  std::fstream file(dir_.path() + "QTSTSCFM.DAT", std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto items = static_cast<size_t>(get_be32(bytes.data() + 12));
  size_t field = 1;
  auto program_field = [&](size_t n) {
    return bytes[36 * n] == screen_program::kProgram && bytes[36 * n + 3] == 3;
  };
  while (field <= items && !program_field(field)) ++field;
  ASSERT_LE(field, items);
  file.seekp(static_cast<std::streamoff>(36 * field + 5));
  file.put(static_cast<char>(161));
  file.close();
  auto t = start("values", "Loaded");
  EXPECT_SCREEN(*t, t->row(20).find("Loaded 47") == 0);
  EXPECT_SCREEN(*t, t->row(23).find("QTST90:02.00:63/47E-Screen format file is damaged.") !=
                        std::string::npos);
  for (int r = 2; r < 20; ++r) EXPECT_SCREEN(*t, t->row_trimmed(r).empty());
  finish(*t);
}

INSTANTIATE_TEST_SUITE_P(Stations, ScreenFormats, ::testing::Values("pc", "ansi"));

}  // namespace
