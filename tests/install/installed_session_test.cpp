// A station of an installed system as its clerk meets it: the installation's env.sh sourced
// by the caller (tests/install/check_install.sh, which also sets TERMNO), the module menu
// started from the installed programs ("${APROGS}QPAY0002") under a pseudo-terminal, and left.
// Run only by that script, against the install tree and the unpacked package.
#include <cstdlib>
#include <string>

#include "tests/e2e/harness.h"

namespace {

using e2e::Key;
using e2e::Terminal;

constexpr const char* kPrompt = "Select- Quit,Help,Date,New,#:";

Terminal module_menu() {
  e2e::Options options;
  options.inherit_environment = true;
  const char* programs = std::getenv("APROGS");
  return Terminal(std::string(programs ? programs : "") + "QPAY0002", {}, "", options);
}

void choose(Terminal& t, const std::string& typed) {
  t.type(typed);
  t.key(Key::Return);
}

// Quit goes to the product menu, whose 0 ends the session with status 0.
void quit(Terminal& t) {
  choose(t, "Q");
  ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
  t.type("0");
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
  EXPECT_SCREEN(t, !t.contains("SIGNAL"));
}

TEST(InstalledStation, StartsAndQuitsCleanly) {
  Terminal t = module_menu();
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  EXPECT_SCREEN(t, t.text(0, 37, 7) == "Payroll");
  EXPECT_SCREEN(t, t.row(1).find(" 01-") != std::string::npos);
  quit(t);
}

// Choosing a company writes the station's slot of the application table, creating the table
// when it is missing.
TEST(InstalledStation, ChoosesACompany) {
  Terminal t = module_menu();
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  choose(t, "N");
  ASSERT_SCREEN(t, t.wait_for_row(22, "Enter New Company Number"));
  choose(t, "01");
  ASSERT_SCREEN(t, t.wait_for_row(1, " 01-"));
  ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
  quit(t);
}

}  // namespace
