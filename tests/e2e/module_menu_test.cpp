// The payroll module menu in a demo installation, as an operator meets it: the header, the
// working date kept across starts, another company, a program guarded by an authorization
// code, requests for programs of other executables and applications, a station that is not
// set up, and a station waiting while UTCONFIG.DAT is held.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_file.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

using e2e::Key;
using e2e::Terminal;

namespace {

constexpr const char* kPrompt = "Select- Quit,Help,Date,New,#:";

class ModuleMenu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(install.ready()) << install.error(); }
  // The user directory with its final '/' (AUSER).
  std::string user() const { return install.user_dir() + "/"; }
  // Runs qpay-admin ARGS on the installation; true on status 0 (its output in `output`).
  bool admin(std::vector<std::string> args) {
    args.insert(args.end(), {"--dir", install.root()});
    return install.admin(args, &output) == 0;
  }
  // QPAY0002 at `station`, started as `make demo` starts it: from the user directory.
  Terminal start(int station = 0) {
    return Terminal(e2e::bin("QPAY0002"), install.station(station), user());
  }
  // Texts with the installation's paths may wrap: these look at the rows joined end to end.
  static size_t written(const Terminal& t, const std::string& text) {
    std::string screen;
    for (int r = 0; r < t.rows(); ++r) screen += t.row(r);
    size_t count = 0;
    for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
      ++count;
    return count;
  }
  static bool wait_written(Terminal& t, const std::string& text) {
    return t.wait_until([&] { return written(t, text) > 0; });
  }
  static void choose(Terminal& t, const std::string& typed) {
    t.type(typed);
    t.key(Key::Return);
  }
  e2e::Installation install;
  std::string output;
};

TEST_F(ModuleMenu, HeaderAndAWorkingDateKeptAcrossStarts) {
  Terminal t = start();
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  ASSERT_SCREEN(t, t.settle());
  const std::string top = t.row(0);
  EXPECT_SCREEN(t, top.rfind("Solvanter+ Grande", 0) == 0);
  EXPECT_SCREEN(t, t.text(0, 37, 7) == "Payroll");
  EXPECT_SCREEN(t, top.substr(55, 17) == "Ver.QPAY00:02.00 ");
  EXPECT_SCREEN(t, t.row(1).find(" 01-Solvanter Demo Manufacturing ") != std::string::npos);
  EXPECT_SCREEN(t, t.text(21, 5, 7) == "F1=Help");
  // The working date came from the system clock: a date of the 2000s.
  EXPECT_SCREEN(t, top.substr(74, 1) == "." && top.substr(77, 1) == ".");

  choose(t, "D");
  ASSERT_SCREEN(t, t.wait_for_row(22, "Enter New Date"));
  t.type("13/45/95");   // no such month or day
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(23, "Invalid entry."));
  t.type("03/15/95");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_until([&] { return t.text(0, 72, 8) == "03/15/95"; }));
  ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
  EXPECT_EQ(install.read_user("UTCONFIG.DAT").substr(810 + 786, 8), "03/15/95");

  // Quit goes to the product shell; its Payroll choice starts the module menu again.
  choose(t, "Q");
  ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
  t.type("1");
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  ASSERT_SCREEN(t, t.wait_until([&] { return t.text(0, 72, 8) == "03/15/95"; }));
  // 0 goes to the product shell as well, whose 0 ends the session.
  choose(t, "0");
  ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
  t.type("0");
  EXPECT_EQ(t.wait_exit(), 0) << t.dump();
}

TEST_F(ModuleMenu, NewCompanyMustExistAndIsRemembered) {
  ASSERT_TRUE(admin({"company", "add", "02", "Second Works"})) << output;
  Terminal t = start();
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  choose(t, "N");
  ASSERT_SCREEN(t, t.wait_for_row(22, "Enter New Company Number"));
  static const struct { const char* typed; const char* message; } refused[] = {
      {"77", "Company not set up for this application."},
      {"00", "Invalid entry."},
      {"./", "Invalid entry."},   // never a file name
  };
  for (const auto& r : refused) {
    t.type(r.typed);
    t.key(Key::Return);
    ASSERT_SCREEN(t, t.wait_for_row(23, r.message)) << r.typed;
    ASSERT_SCREEN(t, t.wait_for_row(22, "Enter New Company Number"));
    ASSERT_SCREEN(t, t.settle());
  }
  t.type("02");
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(1, " 02-Second Works "));
  ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
  // Station 0's slot of the payroll record in the application table.
  const std::string table = install.read_user("UTAPPLTB.DAT");
  size_t record = table.find(std::string("QPAY\0", 5));
  ASSERT_NE(record, std::string::npos);
  EXPECT_EQ(table.substr(record + 5, 2), "02");

  choose(t, "Q");
  ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
  t.type("1");
  ASSERT_SCREEN(t, t.wait_for_row(1, " 02-Second Works "));
}

TEST_F(ModuleMenu, ProgramGuardedByAnAuthorizationCode) {
  ASSERT_TRUE(admin({"company", "auth", "01", "1", "777"})) << output;
  Terminal t = start();
  ASSERT_SCREEN(t, t.wait_for(kPrompt));
  const std::string label = "Enter Company 01's Authorization For Program QPAY01:";
  choose(t, "1");
  ASSERT_SCREEN(t, t.wait_for_row(22, label));
  t.type("123");
  ASSERT_SCREEN(t, t.wait_for_row(22, label + "XXX"));
  EXPECT_SCREEN(t, t.screen_text().find("123") == std::string::npos);
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(23, "Authorization code is not correct."));
  ASSERT_SCREEN(t, t.wait_for_row(22, "Please Enter RTN To Continue:"));
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
  EXPECT_SCREEN(t, t.row(0).find("Ver.QPAY00:") != std::string::npos);

  choose(t, "1");
  ASSERT_SCREEN(t, t.wait_for_row(22, label));
  t.type("777");
  ASSERT_SCREEN(t, t.wait_for_row(22, label + "XXX"));
  EXPECT_SCREEN(t, t.raw().find("777") == std::string::npos);
  t.key(Key::Return);
  ASSERT_SCREEN(t, t.wait_for_row(0, "Ver.QPAY01:"));
}

TEST_F(ModuleMenu, RequestsForOtherExecutablesComeBack) {
  for (int station : {0, 1}) {
    Terminal t = start(station);
    ASSERT_SCREEN(t, t.wait_for(kPrompt)) << station;
    // Program 6 lives in QPAY0102, reached through the launcher: its bar comes, and its Quit
    // brings the module menu of QPAY0002 back on a cleared screen, every time.
    for (int time = 0; time < 2; ++time) {
      choose(t, "6");
      ASSERT_SCREEN(t, t.wait_for_row(0, "Ver.QPAY06:")) << time;
      ASSERT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Add,Change,Delete,View"));
      EXPECT_SCREEN(t, written(t, "Error in loading overlay") == 0);
      EXPECT_SCREEN(t, written(t, install.programs()) == 0);
      const size_t mark = t.bytes_received();
      choose(t, "Q");
      ASSERT_SCREEN(t, t.wait_until([&] { return t.raw().find("\x1b[2J", mark) != std::string::npos; }));
      ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt)) << time;
      ASSERT_SCREEN(t, t.wait_for_row(0, "Ver.QPAY00:"));
      ASSERT_SCREEN(t, t.settle());
    }
    // Programs of another application: its overlay 00 executable is not installed.
    choose(t, "PQLED3");
    ASSERT_SCREEN(t, wait_written(t, "QOMNIC: " + install.programs() + "QLED0002.EXE is not installed"));
    ASSERT_SCREEN(t, t.wait_for("Touch any key to start the product menu:"));
    t.type("k");
    ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
    t.type("1");
    ASSERT_SCREEN(t, t.wait_gone("Exit to the operating system"));
    ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
    ASSERT_SCREEN(t, t.settle());
    // The product menu starts on a cleared screen.
    choose(t, "Q");
    ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
    ASSERT_SCREEN(t, t.settle());
    EXPECT_SCREEN(t, !t.contains("Payroll Programs") && !t.contains("Select- Quit"));
    EXPECT_SCREEN(t, t.row_trimmed(2) == "Solvanter+ Grande");
    t.type("0");
    EXPECT_EQ(t.wait_exit(), 0) << t.dump();
  }
}

// Keys typed while the next program starts (program 6 lives in QPAY0102, reached through
// the launcher) wait for it wherever they fall in the handover: typed with the choice, or a
// moment after it. The terminal is given back with the settings it had before.
TEST_F(ModuleMenu, KeysTypedDuringTheHandoverReachTheNextProgram) {
  for (int station : {0, 1}) {
    const std::string script = "before=$(stty -g); " + e2e::bin("QPAY0002") +
                               "; [ \"$(stty -g)\" = \"$before\" ] && echo GIVEN BACK";
    Terminal t("/bin/sh", install.station(station), user(), e2e::Options{.args = {"-c", script}});
    ASSERT_SCREEN(t, t.wait_for(kPrompt)) << station;
    for (int gap_ms : {-1, 0, 2, 5, 10, 20, 40}) {
      if (gap_ms < 0) {
        t.type("6\rV\r");
      } else {
        choose(t, "6");
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        choose(t, "V");
      }
      ASSERT_SCREEN(t, t.wait_for("View Selected.")) << "station " << station << ", gap " << gap_ms;
      t.key(Key::Up);
      ASSERT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Add,Change,Delete,View"));
      choose(t, "Q");
      ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt));
      ASSERT_SCREEN(t, t.settle());
    }
    choose(t, "Q");
    ASSERT_SCREEN(t, t.wait_for("Exit to the operating system"));
    t.type("0");
    ASSERT_SCREEN(t, t.wait_for("GIVEN BACK"));
    EXPECT_EQ(t.wait_exit(), 0);
  }
}

// A "-" typed alone backs out of the prompts of the bottom line, as their help says, on both
// stations; nothing is changed and no message comes.
TEST_F(ModuleMenu, ADashAloneBacksOutOfEveryPrompt) {
  for (int station : {0, 1}) {
    Terminal t = start(station);
    ASSERT_SCREEN(t, t.wait_for(kPrompt)) << station;
    const std::string date = t.text(0, 72, 8);
    const struct {
      const char* choice;
      const char* prompt;
    } prompts[] = {
        {"D", "Enter New Date"}, {"N", "Enter New Company Number"}, {"H", "Select Program Number"},
    };
    for (const auto& p : prompts) {
      choose(t, p.choice);
      ASSERT_SCREEN(t, t.wait_for_row(22, p.prompt)) << p.choice;
      ASSERT_SCREEN(t, t.settle());
      choose(t, "-");
      ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt)) << p.choice;
      ASSERT_SCREEN(t, t.settle());
      EXPECT_SCREEN(t, t.row_trimmed(23).empty()) << p.choice;
      EXPECT_SCREEN(t, t.text(0, 72, 8) == date);
      EXPECT_SCREEN(t, t.row(1).find(" 01-Solvanter Demo Manufacturing ") != std::string::npos);
    }
    // The help says so, and lists each key once.
    t.key(Key::F1);
    ASSERT_SCREEN(t, t.wait_for("PAYROLL MODULE MENU"));
    t.key(Key::F1);
    ASSERT_SCREEN(t, t.wait_for("THE STANDARD KEYS"));
    ASSERT_SCREEN(t, t.wait_for("Touch any key to continue:"));
    ASSERT_SCREEN(t, t.settle());
    EXPECT_SCREEN(t, written(t, "F1         Help") == 1);
    EXPECT_SCREEN(t, t.contains("F6         A list to choose from"));
    EXPECT_SCREEN(t, t.contains("Typed alone at a prompt of the bottom line"));
    EXPECT_SCREEN(t, t.contains("Tab        At the start of a field: back up"));
    t.key(Key::Esc);
    ASSERT_SCREEN(t, t.wait_gone("THE STANDARD KEYS"));
    t.key(Key::Esc);
    ASSERT_SCREEN(t, t.wait_gone("PAYROLL MODULE MENU"));
  }
  EXPECT_EQ(install.read_user("UTCONFIG.DAT").substr(810 + 786, 8),
            install.read_user("UTCONFIG.DAT").substr(2 * 810 + 786, 8));
}

// The number hint of "#" stands while the next choice is typed, and no longer: the messages
// of every later step are shown, at the module menu and in a program's action bar.
TEST_F(ModuleMenu, TheNumberHintSilencesNoLaterMessage) {
  const std::string hint = "Please Enter A Number From The Above Menu";
  for (int station : {0, 1}) {
    Terminal t = start(station);
    ASSERT_SCREEN(t, t.wait_for(kPrompt)) << station;
    choose(t, "#");
    ASSERT_SCREEN(t, t.wait_for_row(23, hint));
    choose(t, "77");
    ASSERT_SCREEN(t, t.wait_for_row(23, "QPAY00:02.00:0/62E-Invalid entry."));
    choose(t, "1");
    ASSERT_SCREEN(t, t.wait_for_row(22, "Select- Quit,Add,Change"));
    choose(t, "#");
    ASSERT_SCREEN(t, t.wait_for_row(23, hint));
    choose(t, "C");
    ASSERT_SCREEN(t, t.wait_for_row(22, "Change Selected."));
    ASSERT_SCREEN(t, t.wait_gone(hint));
    choose(t, "50");
    ASSERT_SCREEN(t, t.wait_for_row(23, "QPAY01:02.00:0/33E-Not on file.")) << station;
  }
}

// The authorization prompt edits with Backspace and can be left with Esc, Up or a "-".
TEST_F(ModuleMenu, TheAuthorizationPromptEditsAndCanBeLeft) {
  ASSERT_TRUE(admin({"company", "auth", "01", "1", "777"})) << output;
  for (int station : {0, 1}) {
    Terminal t = start(station);
    ASSERT_SCREEN(t, t.wait_for(kPrompt)) << station;
    const std::string label = "Enter Company 01's Authorization For Program QPAY01:";
    for (const std::string leave : {"esc", "up", "-"}) {
      choose(t, "1");
      ASSERT_SCREEN(t, t.wait_for_row(22, label)) << leave;
      t.type("12");
      ASSERT_SCREEN(t, t.wait_for_row(22, label + "XX"));
      if (leave == "esc") t.key(Key::Esc);
      if (leave == "up") t.key(Key::Up);
      if (leave == "-") {
        t.key(Key::Backspace, 2);
        ASSERT_SCREEN(t, t.wait_until([&] { return t.row_trimmed(22) == label; }));
        choose(t, "-");
      }
      ASSERT_SCREEN(t, t.wait_for_row(22, kPrompt)) << leave;
      ASSERT_SCREEN(t, t.settle());
      EXPECT_SCREEN(t, t.row_trimmed(23).empty()) << leave;
      EXPECT_SCREEN(t, t.row(0).find("Ver.QPAY00:") != std::string::npos);
    }
    // A wrong digit taken back, then the code.
    choose(t, "1");
    ASSERT_SCREEN(t, t.wait_for_row(22, label));
    t.type("778");
    t.key(Key::Backspace);
    ASSERT_SCREEN(t, t.wait_until([&] { return t.row_trimmed(22) == label + "XX"; }));
    t.type("7");
    t.key(Key::Return);
    ASSERT_SCREEN(t, t.wait_for_row(0, "Ver.QPAY01:")) << station;
  }
}

TEST_F(ModuleMenu, UndefinedStationGetsTheStationSetUpMessage) {
  Terminal t = start(5);
  EXPECT_EQ(t.wait_exit(), 1) << t.dump();
  // The paths are long enough to wrap on the screen: the text as it was written.
  EXPECT_SCREEN(t, written(t, "Station 5 (TERMNO 5) is not defined in " + user() +
                             "UTCONFIG.DAT.") == 1);
  EXPECT_SCREEN(t, t.contains("qpay-admin station 5 --pc"));
}

TEST_F(ModuleMenu, StationsWaitWhileTheConfigurationIsHeld) {
  std::string config = user() + "UTCONFIG.DAT";
  int16_t holder = platform::dos_open(config.c_str(), platform::Share::deny_all);
  ASSERT_GE(holder, 0);
  Terminal leaving = start(0);
  Terminal waiting = start(1);
  const std::string notice = "The " + config + " file is locked. Another station may be";
  ASSERT_SCREEN(leaving, leaving.wait_for("Press 'Q' to Quit"));
  ASSERT_SCREEN(waiting, waiting.wait_for("Press 'Q' to Quit"));
  EXPECT_SCREEN(leaving, written(leaving, notice) == 1);
  EXPECT_SCREEN(leaving, leaving.contains("will continue as soon as the file is unlocked."));
  leaving.type("q");
  EXPECT_EQ(leaving.wait_exit(), 0) << leaving.dump();
  // The other station keeps trying with the notice shown once, and goes on once the file is
  // free.
  waiting.settle(300);
  EXPECT_SCREEN(waiting, written(waiting, notice) == 1);
  EXPECT_TRUE(waiting.running());
  platform::dos_close(holder);
  ASSERT_SCREEN(waiting, waiting.wait_for(kPrompt));
}

}  // namespace
