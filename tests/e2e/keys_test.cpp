// The keys of a clerk's keyboard at both stations (0 the PC console, 1 the ANSI terminal):
// keys the station does not map type nothing, and a lone Esc is the Esc key at once.
#include <memory>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/installation_fixture.h"

using e2e::Key;
using e2e::Terminal;

namespace {

constexpr const char* kPrompt = "Select- Quit,Help,Date,New,#:";
constexpr int kInput = 29;   // the column of the menu's input field

class Keys : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(install.ready()) << install.error();
    t = std::make_unique<Terminal>(install.program("QPAY0002"), install.station(GetParam()),
                                   install.user_dir());
    ASSERT_SCREEN(*t, t->wait_for_row(22, kPrompt));
  }
  // The menu's input field as typed so far, without the station's input characters.
  std::string typed() const {
    std::string field = t->text(22, kInput, 15);
    const char input = GetParam() == 0 ? '\0' : '_';
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field.compare(i, 2, "\xc2\xb7") == 0) break;   // the PC console's middle dot
      if (field[i] == input || field[i] == ' ') break;
      out += field[i];
    }
    return out;
  }
  e2e::Installation install;
  std::unique_ptr<Terminal> t;
};

TEST_P(Keys, KeysTheStationDoesNotMapTypeNothing) {
  t->type("1");
  ASSERT_SCREEN(*t, t->wait_until([&] { return typed() == "1"; }));
  for (Key k : {Key::End, Key::Home, Key::PgUp, Key::PgDn, Key::Ins, Key::F10}) t->key(k);
  // End and Home as tmux and the Linux console send them, Ctrl-Up, F12, Alt-x.
  t->send("\x1b[4~\x1b[1~\x1b[1;5A\x1b[24~\x1bx");
  t->type("2");
  ASSERT_SCREEN(*t, t->wait_until([&] { return typed() == "12"; }));
  ASSERT_SCREEN(*t, t->settle());
  EXPECT_SCREEN(*t, typed() == "12");
}

TEST_P(Keys, ALoneEscClosesAWindowAtOnce) {
  t->key(Key::F1);
  ASSERT_SCREEN(*t, t->wait_for("PAYROLL MODULE MENU"));
  ASSERT_SCREEN(*t, t->settle());
  t->key(Key::Esc);
  ASSERT_SCREEN(*t, t->wait_gone("PAYROLL MODULE MENU", 2000));
  // The key after it is the menu's, typed once.
  t->type("5");
  ASSERT_SCREEN(*t, t->wait_until([&] { return typed() == "5"; }));
  ASSERT_SCREEN(*t, t->settle());
  EXPECT_SCREEN(*t, typed() == "5");
}

INSTANTIATE_TEST_SUITE_P(BothStations, Keys, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "PcConsole" : "AnsiTerminal"; });

}  // namespace
