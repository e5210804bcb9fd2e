// The harness itself, against the shell: what it reads back and what it sends.
#include "tests/e2e/harness.h"

using e2e::Key;
using e2e::Terminal;

namespace {

// Runs short shell scripts of known behaviour and compares the screen, exit status, printer text,
// key bytes and waiting times with what they must give. shell() builds the Terminal straight into
// the caller's variable, which matters because the class cannot be copied. Output tests wait for
// the exit first, so that all output has been read; key tests wait for READY, which is echoed
// after stty has switched the terminal to raw mode.
Terminal shell(const std::string& script) {
  return Terminal("/bin/sh", {}, "/", e2e::Options{.args = {"-c", script}});
}

TEST(Harness, ReadsTextCursorColoursAndExitStatus) {
  // Row 3, column 5 counts from 1, hence cell (2, 4). Three letters, a blank, the line character
  // and x move the cursor from column 4 to 10.
  Terminal t = shell("printf '\\033[3;5H\\033[1;31;44mRED\\033[0m \\342\\224\\200x'; exit 3");
  ASSERT_EQ(t.wait_exit(), 3) << t.dump();
  EXPECT_SCREEN(t, t.row_trimmed(2) == "    RED ─x");
  e2e::Cell red = t.cell(2, 4);
  EXPECT_EQ(red.text, "R");
  EXPECT_EQ(red.fg, 1);
  EXPECT_EQ(red.bg, 4);
  EXPECT_TRUE(red.bold);
  EXPECT_TRUE(red.bright());
  EXPECT_EQ(t.cell(2, 7).fg, -1);
  EXPECT_EQ(t.cell(2, 8).text, "─");
  EXPECT_EQ(t.cursor_row(), 2);
  EXPECT_EQ(t.cursor_col(), 10);
}

TEST(Harness, SplitsPrinterOutputOffTheScreen) {
  // The controller marks arrive split over two writes.
  Terminal t = shell("printf 'A\\033[5'; sleep 0.1; printf 'iPRINTED\\n\\033['; sleep 0.1; printf '4iB'");
  ASSERT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(t.printed(), "PRINTED\r\n");   // the tty turns LF into CR LF
  EXPECT_SCREEN(t, t.row_trimmed(0) == "AB");
}

TEST(Harness, SendsKeysInXtermForm) {
  struct {
    Key key;
    const char* bytes;
  } cases[] = {
      {Key::Return, "0d"}, {Key::Tab, "09"}, {Key::Up, "1b 5b 41"}, {Key::F1, "1b 4f 50"},
      {Key::F6, "1b 5b 31 37 7e"}, {Key::Del, "1b 5b 33 7e"}, {Key::Backspace, "7f"},
      {Key::CtrlC, "03"}, {Key::CtrlZ, "1a"},
  };
  for (const auto& c : cases) {
    // Without raw mode the terminal would turn 0d into 0a and CtrlC into a signal. dd ends after
    // one read, however few bytes it brings.
    Terminal t = shell("stty raw -echo; echo READY; dd bs=16 count=1 2>/dev/null | od -An -tx1");
    ASSERT_SCREEN(t, t.wait_for("READY"));
    t.key(c.key);
    ASSERT_EQ(t.wait_exit(), 0) << t.dump();
    std::string got = t.row_trimmed(1);
    EXPECT_SCREEN(t, got.substr(got.find_first_not_of(' ')) == c.bytes) << "expected " << c.bytes;
  }
}

TEST(Harness, PressesKeyNamesInBracesAndTypesTheRest) {
  // The keys make 1 + 3 + 1 + 1 = 6 bytes in separate writes; fullblock makes dd wait for all of
  // them.
  Terminal t = shell("stty raw -echo; echo READY; dd bs=6 count=1 iflag=fullblock 2>/dev/null | od -An -tx1");
  ASSERT_SCREEN(t, t.wait_for("READY"));
  EXPECT_TRUE(t.press("a{Up}{Return}b"));
  ASSERT_EQ(t.wait_exit(), 0) << t.dump();
  const std::string got = t.row_trimmed(1);
  EXPECT_SCREEN(t, got.substr(got.find_first_not_of(' ')) == "61 1b 5b 41 0d 62");
  // A name that is none, or a brace left open, types nothing of itself.
  for (const char* wrong : {"{Enter}", "{F1"}) EXPECT_FALSE(t.press(wrong)) << wrong;
}

TEST(Harness, WaitingIsBounded) {
  Terminal t = shell("sleep 5");
  auto start = Terminal::Clock::now();
  EXPECT_FALSE(t.wait_for("never", 200));
  EXPECT_EQ(t.wait_exit(100), -1);
  EXPECT_LT(Terminal::Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
