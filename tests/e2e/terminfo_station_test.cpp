// A station generated from terminfo drives the terminal driver: the module menu drawn with
// the terminal's own cursor addressing, attributes and keys, and the terminal given back
// with its keys as they were.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

namespace {

using e2e::Key;

// Station 2 of a demo installation, generated from the terminfo of xterm-256color, on such a
// terminal.
class TerminfoStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inst.ready()) << inst.error();
    std::string out;
    ASSERT_EQ(inst.admin({"station", "2", "--terminfo", "xterm-256color", "--dir", inst.root()}, &out), 0) << out;
    env = inst.station(2);
    env["TERM"] = "xterm-256color";
  }
  e2e::Installation inst;
  e2e::Env env;
};

TEST_F(TerminfoStation, Xterm256colorDrivesTheModuleMenu) {
  e2e::Terminal t(e2e::bin("QPAY0002"), env, inst.user_dir());
  ASSERT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Help,Date,New,#:"));

  // Every text stands where the screen format puts it, which only cursor addressing in the
  // terminal's own form achieves.
  EXPECT_SCREEN(t, t.row(0).rfind("Solvanter+ Grande", 0) == 0);
  EXPECT_SCREEN(t, t.row(0).find("Payroll") == 37);
  EXPECT_SCREEN(t, t.row(1).find("01-Solvanter Demo Manufacturing") != std::string::npos);
  EXPECT_SCREEN(t, t.row(3).find("Payroll Programs") == 30);
  EXPECT_SCREEN(t, t.row(6).find("1  Pay Types") == 6);
  EXPECT_SCREEN(t, t.row(21).find("F1=Help") == 5);
  // Attributes come from the terminal's own sequences: the menu's heading in the prompt
  // attribute (bold), its list in the normal one.
  EXPECT_SCREEN(t, t.cell(3, 30).bold);
  EXPECT_SCREEN(t, !t.cell(6, 9).bold);

  // Typed keys reach the menu, and the cursor keys of the terminal's table back out.
  t.type("D");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(22, "Enter New Date"));
  EXPECT_SCREEN(t, t.row(22).find("Enter New Date") == 50);
  t.key(Key::Up);
  ASSERT_SCREEN(t, t.wait_gone("Enter New Date"));
  EXPECT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Help,Date,New,#:"));
  t.type("Q");
  t.key(Key::Return);
  EXPECT_SCREEN(t, t.wait_for("Exit to the operating system"));
}

// The station switches the terminal's cursor keys to their application form (smkx) to read
// what its table holds; the terminal is given back with them in their normal form, as the
// shell expects them.
TEST_F(TerminfoStation, TheCursorKeysAreGivenBackInTheirNormalForm) {
  const std::string script = e2e::bin("QPAY0002") +
                             "; stty raw -echo; echo AFTER; dd bs=3 count=1 iflag=fullblock 2>/dev/null | od -An -tx1";
  e2e::Terminal t("/bin/sh", env, inst.user_dir(), e2e::Options{.args = {"-c", script}});
  ASSERT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Help,Date,New,#:"));
  t.type("Q");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
  t.type("0");
  ASSERT_SCREEN(t, t.wait_for("AFTER"));
  t.key(Key::Up);
  ASSERT_EQ(t.wait_exit(), 0) << t.dump();
  EXPECT_SCREEN(t, t.contains(" 1b 5b 41"));
}

}  // namespace
