// What the programs leave on a station's terminal, at both stations (0 the PC console, 1 the
// ANSI terminal): every way out ends in normal attributes with the cursor shown, and a
// terminal whose window changes size gets its screen back from the shadow.
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

using e2e::Key;
using e2e::Terminal;

namespace {

constexpr const char* kPrompt = "Select- Quit,Help,Date,New,#:";

class StationTerminal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(install.ready()) << install.error(); }
  std::unique_ptr<Terminal> start() {
    auto t = std::make_unique<Terminal>(install.program("QPAY0002"), install.station(GetParam()),
                                        install.user_dir());
    EXPECT_SCREEN(*t, t->wait_for_row(22, kPrompt));
    return t;
  }
  // The attribute sequence (SGR) written last, "" when there is none.
  static std::string last_sgr(const std::string& raw) {
    for (size_t end = raw.rfind('m'); end != std::string::npos && end > 0; end = raw.rfind('m', end - 1)) {
      size_t start = raw.rfind("\x1b[", end);
      if (start == std::string::npos) return "";
      const std::string body = raw.substr(start + 2, end - start - 2);
      if (body.find_first_not_of("0123456789;") == std::string::npos) return "\x1b[" + body + "m";
    }
    return "";
  }
  // True when the terminal was left with normal attributes and the cursor shown.
  static bool left_plain(const Terminal& t) {
    const std::string sgr = last_sgr(t.raw());
    const bool normal = sgr == "\x1b[0m" || sgr == "\x1b[m";
    const size_t hidden = t.raw().rfind("\x1b[?25l");
    return normal && (hidden == std::string::npos || t.raw().rfind("\x1b[?25h") > hidden);
  }
  e2e::Installation install;
};

TEST_P(StationTerminal, EveryWayOutLeavesTheTerminalPlain) {
  {
    auto t = start();
    t->key(Key::CtrlZ);
    ASSERT_SCREEN(*t, t->wait_for("Abort exit, Quit, Product menu, Module menu:"));
    t->type("Q");
    EXPECT_EQ(t->wait_exit(), 0) << t->dump();
    EXPECT_SCREEN(*t, left_plain(*t));
  }
  {
    // To the product menu and from there out.
    auto t = start();
    t->key(Key::CtrlZ);
    ASSERT_SCREEN(*t, t->wait_for("Abort exit, Quit, Product menu, Module menu:"));
    t->type("P");
    ASSERT_SCREEN(*t, t->wait_for("Exit to the operating system"));
    t->type("0");
    EXPECT_EQ(t->wait_exit(), 0) << t->dump();
    EXPECT_SCREEN(*t, left_plain(*t));
  }
  {
    // Ended from outside, in the middle of a program.
    auto t = start();
    t->type("1");
    t->key(Key::Return);
    ASSERT_SCREEN(*t, t->wait_for_row(22, "Select- Quit,Add,Change"));
    ASSERT_SCREEN(*t, t->settle());
    kill(t->pid(), SIGTERM);
    EXPECT_EQ(t->wait_exit(), 255) << t->dump();
    EXPECT_SCREEN(*t, left_plain(*t));
  }
}

TEST_P(StationTerminal, AResizedWindowGetsItsScreenBack) {
  auto t = start();
  t->key(Key::F1);
  ASSERT_SCREEN(*t, t->wait_for("PAYROLL MODULE MENU"));
  ASSERT_SCREEN(*t, t->settle());
  // Too small: a notice in lines of the window's width, each as full as its words allow.
  t->resize(20, 60);
  ASSERT_SCREEN(*t, t->wait_for("enlarge"));
  ASSERT_SCREEN(*t, t->settle());
  std::vector<std::string> lines;
  for (int r = 0; r < t->rows(); ++r)
    if (!t->row_trimmed(r).empty()) lines.push_back(t->row_trimmed(r));
  std::string notice;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_SCREEN(*t, lines[i].size() <= 60 && lines[i][0] != ' ');
    if (i + 1 < lines.size()) {
      EXPECT_SCREEN(*t, lines[i].size() + 1 + std::min(lines[i + 1].find(' '), lines[i + 1].size()) > 60)
          << "line " << i;
    }
    notice += (notice.empty() ? "" : " ") + lines[i];
  }
  EXPECT_SCREEN(*t, notice.find("This station needs a terminal of at least 80 columns") == 0);
  EXPECT_SCREEN(*t, notice.find("this one has 60 columns and 20 rows. Please enlarge it.") != std::string::npos);
  // Large enough again: the screen as it was, the help window over the menu included.
  t->resize(25, 80);
  ASSERT_SCREEN(*t, t->wait_for("PAYROLL MODULE MENU"));
  ASSERT_SCREEN(*t, t->wait_for_row(0, "Solvanter+ Grande"));
  ASSERT_SCREEN(*t, t->wait_for_row(22, kPrompt));
  ASSERT_SCREEN(*t, t->settle());
  EXPECT_SCREEN(*t, t->row(1).find(" 01-Solvanter Demo Manufacturing ") != std::string::npos);
  EXPECT_SCREEN(*t, t->contains("Touch any key to continue:"));
  EXPECT_SCREEN(*t, t->text(10, 6, 1) == "5");
  // Closing the window restores the menu it covered.
  t->type(" ");
  ASSERT_SCREEN(*t, t->wait_gone("PAYROLL MODULE MENU"));
  ASSERT_SCREEN(*t, t->wait_for("5  Workers' Comp. / Union Codes"));
  t->type("1");
  t->key(Key::Return);
  ASSERT_SCREEN(*t, t->wait_for_row(22, "Select- Quit,Add,Change"));
}

INSTANTIATE_TEST_SUITE_P(BothStations, StationTerminal, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "PcConsole" : "AnsiTerminal"; });

}  // namespace
