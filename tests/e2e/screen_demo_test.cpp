// The screen layer on a real terminal, with the PC console driver and the ANSI terminal
// driver: pop-ups restore what they cover, field entry in change and insert mode, the paging
// message window and the confirmation, and numbered messages from a message file on the
// message line and in the message window.
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"
#include "tests/support/video_message_file.h"

using e2e::Cell;
using e2e::Key;
using e2e::Terminal;

namespace {

struct Snapshot {
  std::vector<std::string> text;
  std::vector<std::vector<std::tuple<int, int, bool, bool>>> attrs;
  bool operator==(const Snapshot&) const = default;
};

// What the operator sees of rows 0 to 21 and 23 (row 22 holds the command field that the test types into).
Snapshot snapshot(const Terminal& t) {
  Snapshot s;
  for (int r = 0; r < 24; ++r) {
    if (r == 22) continue;
    s.text.push_back(t.row(r));
    std::vector<std::tuple<int, int, bool, bool>> row;
    for (int c = 0; c < 80; ++c) {
      // A blank shows its background only: its foreground is invisible.
      const Cell cell = t.cell(r, c);
      const bool blank = cell.text == " ";
      row.emplace_back(blank ? 0 : cell.fg, cell.bg, !blank && cell.bright(), cell.reverse);
    }
    s.attrs.push_back(row);
  }
  return s;
}

class ScreenDemo : public ::testing::TestWithParam<const char*> {
 protected:
  bool pc() const { return std::string(GetParam()) == "pc"; }
  std::string input_char() const { return pc() ? "░" : "_"; }
  // The field attribute: black on grey on the PC console, reverse video on the terminal.
  bool field_attribute(const Cell& c) const { return pc() ? c.bg == 7 && c.fg == 0 : c.reverse; }
};

TEST_P(ScreenDemo, PopupsRestoreTheScreenExactly) {
  Terminal t(e2e::bin("screen_demo"), {}, "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot base = snapshot(t);
  EXPECT_SCREEN(t, t.row(0).find("Screen demo") == 0);
  t.type("W");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("First pop-up"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot first = snapshot(t);
  EXPECT_SCREEN(t, t.text(5, 20, 1) == (pc() ? "┌" : "+"));
  t.type(" ");
  ASSERT_SCREEN(t, t.wait_for("Second pop-up"));
  t.type(" ");
  ASSERT_SCREEN(t, t.wait_for("Key closes first"));
  ASSERT_SCREEN(t, t.settle());
  Snapshot after_second = snapshot(t);
  // The first pop-up's label row changed on purpose; everything else is as before.
  after_second.text[6] = first.text[6];
  after_second.attrs[6] = first.attrs[6];
  EXPECT_SCREEN(t, after_second == first);
  t.type(" ");
  ASSERT_SCREEN(t, t.wait_gone("First pop-up"));
  ASSERT_SCREEN(t, t.settle());
  EXPECT_SCREEN(t, snapshot(t) == base);
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

// The PC console needs 80x25: a window made smaller shows one notice, and the screen comes
// back whole once the window is large enough again.
// (The terminal driver leaves the size to the terminal.)
TEST(PcConsoleSize, ATooSmallWindowShowsANoticeUntilEnlarged) {
  Terminal t(e2e::bin("screen_demo"), {}, "/", e2e::Options{.args = {"pc"}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot base = snapshot(t);
  t.resize(24, 80);
  ASSERT_SCREEN(t, t.wait_for("at least 80 columns and 25 rows"));
  EXPECT_SCREEN(t, !t.contains("Command (W=Window"));
  t.resize(25, 80);
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  EXPECT_SCREEN(t, snapshot(t) == base);
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_P(ScreenDemo, FieldEntryInChangeAndInsertMode) {
  Terminal t(e2e::bin("screen_demo"), {}, "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  t.type("f");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("Payroll" + input_char()));
  EXPECT_SCREEN(t, t.text(21, 17, 10) == "F6=Look-Up");
  EXPECT_SCREEN(t, t.text(21, 72, 3) == "Chg");
  EXPECT_SCREEN(t, field_attribute(t.cell(10, 8)));
  EXPECT_SCREEN(t, t.text(10, 8, 20) == "Payroll" + [&] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += input_char();
    return s;
  }());
  t.key(Key::Right, 2);
  t.type("X");
  ASSERT_SCREEN(t, t.wait_for("PaXroll"));
  t.key(Key::F9);
  ASSERT_SCREEN(t, t.wait_until([&] { return t.text(21, 72, 3) == "Ins"; }));
  t.type("Y");
  ASSERT_SCREEN(t, t.wait_for("PaXYroll"));
  EXPECT_SCREEN(t, t.cursor_row() == 10 && t.cursor_col() == 12);
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("Result 0: [PaXYroll]"));
  EXPECT_SCREEN(t, !field_attribute(t.cell(10, 8)));
  EXPECT_SCREEN(t, t.text(21, 17, 10) == (pc() ? "──────────" : "----------"));
  // Change mode cuts at the cursor.
  t.type("F");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("F6=Look-Up"));
  t.key(Key::Right, 3);
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("Result 0: [PaX]"));
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_P(ScreenDemo, PagingMessageWindowAndConfirmation) {
  Terminal t(e2e::bin("screen_demo"), {}, "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot base = snapshot(t);
  t.type("M");
  t.key(Key::Return);
  // 30 lines without a footer page by 18, in a window on rows 1 to 21 (top 10 - 19 / 2).
  ASSERT_SCREEN(t, t.wait_for("Touch any key to continue:"));
  EXPECT_SCREEN(t, t.text(2, 10, 20) == "Window text line 1  ");
  EXPECT_SCREEN(t, t.text(19, 10, 20) == "Window text line 18 ");
  EXPECT_SCREEN(t, !t.contains("Window text line 19"));
  EXPECT_SCREEN(t, t.text(20, 10, 25) == "Up/Dn Arrows to see more.");
  EXPECT_SCREEN(t, t.text(21, 14, 16) == "F1=Standard Keys");
  t.key(Key::Down);
  // The second page: lines 19 to 30, then blanks down to the page's last row.
  ASSERT_SCREEN(t, t.wait_until([&] { return t.text(19, 10, 60) == std::string(60, ' '); }));
  EXPECT_SCREEN(t, t.text(2, 10, 20) == "Window text line 19 ");
  EXPECT_SCREEN(t, t.text(13, 10, 20) == "Window text line 30 ");
  EXPECT_SCREEN(t, t.text(14, 10, 60) == std::string(60, ' '));
  t.type(" ");
  // The one-character answer field lies between "SURE" and "(Y/N)", the cursor on it.
  ASSERT_SCREEN(t, t.wait_until([&] {
    return t.text(22, 60, 20) == "ARE YOU SURE " + input_char() + " (Y/N)" && t.cursor_row() == 22 &&
           t.cursor_col() == 73;
  }));
  t.type("y");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("Confirmed 1"));
  ASSERT_SCREEN(t, t.settle());
  Snapshot now = snapshot(t);
  now.text[12] = base.text[12];
  now.attrs[12] = base.attrs[12];
  EXPECT_SCREEN(t, now == base);
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

// The demo over a message file of three messages: 12 a one-line notice, 5 a style-W message
// continued by record 6 (whose kind the footer shows).
class FileMessages : public ScreenDemo {
 protected:
  void SetUp() override {
    services_test::write_file(std::string(dir_.path()) + "UTMESSAG.DAT",
                              video_messages::message_file(70,
                                                           {{12, 'I', ' ', 1, "Record %s not found", 0},
                                                            {5, 'N', 'W', 2, "First line of %s", 6},
                                                            {6, 'E', ' ', 0, "Second line of %s", 0}},
                                                           70));
  }
  e2e::Env env() const { return {{"AFILES", dir_.path()}, {"OSTYPE", "5"}}; }
  // Runs command `command` ("E" or "P") for message `number`.
  void show(Terminal& t, const std::string& command, const std::string& number) {
    t.type(command);
    t.key(Key::Return);
    ASSERT_SCREEN(t, t.wait_for("Message number:"));
    t.type(number);
    t.key(Key::Return);
  }
  std::string rule() const {
    std::string s;
    for (int i = 0; i < 60; ++i) s += pc() ? "─" : "-";
    return s;
  }
  // ATTR_ERROR: bright white on red on the PC console, bold red on the terminal.
  bool error_attribute(const Cell& c) const {
    return pc() ? c.fg == 15 && c.bg == 1 : c.fg == 1 && c.bold && c.bg == -1;
  }

  platform_test::TempDir dir_;
};

TEST_P(FileMessages, ShortMessageStandsOnTheMessageLine) {
  Terminal t(e2e::bin("screen_demo"), env(), "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  show(t, "E", "12");
  // The raw text, not filled in, after the program, version, context, number and kind.
  const std::string line = "QPAY01:02.00:7/12I-Record %s not found";
  ASSERT_SCREEN(t, t.wait_for_row(23, line));
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  EXPECT_SCREEN(t, t.row(23) == line + std::string(77 - line.size(), ' ') + "   ");
  for (int c : {0, 19, 40, 76}) EXPECT_SCREEN(t, error_attribute(t.cell(23, c))) << c;
  EXPECT_SCREEN(t, !error_attribute(t.cell(23, 77)));
  EXPECT_SCREEN(t, !t.contains("Touch any key"));
  // The next completed field takes the message line away.
  t.type("X");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_gone("Record %s"));
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_P(FileMessages, StyleWMessageInTheWindowWithItsFooter) {
  Terminal t(e2e::bin("screen_demo"), env(), "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot base = snapshot(t);
  show(t, "E", "5");
  // Two lines and the footer: a window on rows 8 to 14 (top 10 - 5 / 2).
  ASSERT_SCREEN(t, t.wait_for("Touch any key to continue:"));
  EXPECT_SCREEN(t, t.text(8, 9, 1) == (pc() ? "┌" : "+"));
  EXPECT_SCREEN(t, t.text(9, 10, 60) == "First line of DEMO.DAT" + std::string(38, ' '));
  EXPECT_SCREEN(t, t.text(10, 10, 60) == "Second line of DEMO.DAT" + std::string(37, ' '));
  EXPECT_SCREEN(t, t.text(11, 10, 60) == rule());
  const std::string footer = "Message Number:  7/  5E:   Program:QPAY01:    Version:02.00:";
  EXPECT_SCREEN(t, t.text(12, 10, 60) == footer + std::string(60 - footer.size(), ' '));
  EXPECT_SCREEN(t, t.text(13, 43, 26) == "Touch any key to continue:");
  EXPECT_SCREEN(t, t.text(14, 14, 16) == "F1=Standard Keys");
  EXPECT_SCREEN(t, !t.contains("Up/Dn Arrows"));
  EXPECT_SCREEN(t, error_attribute(t.cell(9, 10)) && error_attribute(t.cell(12, 10)));
  EXPECT_SCREEN(t, t.row_trimmed(23).empty());
  t.type(" ");
  ASSERT_SCREEN(t, t.wait_gone("Touch any key"));
  ASSERT_SCREEN(t, t.settle());
  EXPECT_SCREEN(t, snapshot(t) == base);
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_P(FileMessages, ShortMessageWhileAPopUpIsOpenGoesToTheWindow) {
  Terminal t(e2e::bin("screen_demo"), env(), "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  ASSERT_SCREEN(t, t.settle());
  const Snapshot base = snapshot(t);
  show(t, "P", "12");
  // One line and the footer: a window on rows 8 to 13 (top 10 - 4 / 2), over the pop-up.
  ASSERT_SCREEN(t, t.wait_for("Touch any key to continue:"));
  EXPECT_SCREEN(t, t.text(9, 10, 60) == "Record DEMO.DAT not found" + std::string(35, ' '));
  EXPECT_SCREEN(t, t.text(10, 10, 60) == rule());
  const std::string footer = "Message Number:  7/ 12I:   Program:QPAY01:    Version:02.00:";
  EXPECT_SCREEN(t, t.text(11, 10, 60) == footer + std::string(60 - footer.size(), ' '));
  EXPECT_SCREEN(t, t.text(12, 43, 26) == "Touch any key to continue:");
  EXPECT_SCREEN(t, t.text(13, 14, 16) == "F1=Standard Keys");
  EXPECT_SCREEN(t, t.row_trimmed(23).empty());
  t.type(" ");
  // The pop-up beneath comes back as it was; the base screen beside it.
  ASSERT_SCREEN(t, t.wait_for("Key closes pop-up"));
  ASSERT_SCREEN(t, t.settle());
  const std::string vertical = pc() ? "│" : "|";
  EXPECT_SCREEN(t, t.text(8, 10, 31) == vertical + std::string(29, ' ') + vertical);
  EXPECT_SCREEN(t, t.text(8, 41, 39) == base.text[8].substr(41, 39));
  EXPECT_SCREEN(t, t.text(9, 0, 10) == base.text[9].substr(0, 10));
  EXPECT_SCREEN(t, t.text(11, 0, 80) == base.text[11]);
  t.type(" ");
  ASSERT_SCREEN(t, t.wait_gone("Key closes pop-up"));
  ASSERT_SCREEN(t, t.settle());
  EXPECT_SCREEN(t, snapshot(t) == base);
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_P(FileMessages, NumberAboveTheHeaderGivesTheFallbackAndTheReturnPrompt) {
  Terminal t(e2e::bin("screen_demo"), env(), "/", e2e::Options{.args = {GetParam()}});
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  show(t, "E", "99");
  // The prompt on row 22 waits for a key right after its text.
  ASSERT_SCREEN(t, t.wait_until([&] {
    return t.row_trimmed(22) == "Please Enter RTN To Continue:" && t.cursor_row() == 22 && t.cursor_col() == 29;
  }));
  EXPECT_SCREEN(t, t.row_trimmed(23) == "QPAY01:02.00:7/99 -Please refer to manual for error description.");
  EXPECT_SCREEN(t, error_attribute(t.cell(23, 0)));
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_gone("Please refer to manual"));
  ASSERT_SCREEN(t, t.wait_for("Command (W=Window"));
  EXPECT_SCREEN(t, t.row_trimmed(23).empty());
  t.type("Q");
  t.key(Key::Return);
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

INSTANTIATE_TEST_SUITE_P(Drivers, FileMessages, ::testing::Values("pc", "ansi"));

INSTANTIATE_TEST_SUITE_P(Drivers, ScreenDemo, ::testing::Values("pc", "ansi"));

}  // namespace
