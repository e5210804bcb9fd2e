// The command-line menu: its prompt and every rule of its input, over a table of typed
// inputs, the choice given back and the request left.
#include <cstring>
#include <string>
#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "screen/video.h"
#include "shell/header_menu.h"
#include "shell_fixture.h"

namespace {

// Keys come from `keys`; once they run out the operator quits (Q, RTN), so every case ends.
std::string keys;
size_t key_position = 0;
std::string output;
int read_key() {
  if (key_position < keys.size()) return static_cast<uint8_t>(keys[key_position++]);
  return (key_position++ - keys.size()) % 2 == 0 ? 'Q' : '\r';
}
bool key_waiting() { return true; }
void write_output(const char* bytes, int length) { output.append(bytes, static_cast<size_t>(length)); }
void flush_output() {}
const ConsolePort kPort{read_key, key_waiting, write_output, flush_output};

const char* const* menu_items;
int16_t menu_count;
int16_t menu_mode;
int16_t menu_choice;
void menu_program() { menu_choice = select_menu(menu_items, menu_count, menu_mode); }
const ProgramBinding kPrograms[] = {{"QPAY00", menu_program}, {nullptr, nullptr}};

class MenuTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    reset_screen_for_tests();
    set_console_port_for_tests(&kPort);
    install_executable("QPAY0002.OVR", kPrograms);
    std::strcpy(app.application_code, "QPAY");
  }
  void TearDown() override {
    set_console_port_for_tests(nullptr);
    ShellTest::TearDown();
  }
  // Types `typed` at the menu; gives the choice (-1 when the menu ended the program) and
  // leaves the request in pending_request.
  int16_t type(const char* const* items, int16_t count, int16_t mode, const std::string& typed) {
    keys = typed;
    key_position = 0;
    output.clear();
    menu_items = items;
    menu_count = count;
    menu_mode = mode;
    menu_choice = -1;
    std::strcpy(pending_request, "none");
    int16_t status = -1;
    dispatch_request("QPAY0002.OVR", &status);
    return menu_choice;
  }
};

const char* const kModuleItems[] = {nullptr, "Help", "Date", "New", "#"};

TEST_F(MenuTest, ChoicesAndNumbers) {
  static const struct { const char* typed; int16_t choice; } cases[] = {
      {"H\r", 1}, {"he\r", 1}, {"D\r", 2}, {"d\r", 2}, {"N\r", 3}, {"NEW\r", 3},
      {"0\r", 4}, {"5\r", 9}, {"28\r", 32}, {"99\r", 103},
      // Refused, then Quit (0 in mode 1).
      {"100\r", 0}, {"5X\r", 0}, {"HX\r", 0}, {"\r", 0}, {"Q\r", 0}, {"quit\r", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type(kModuleItems, 4, 1, c.typed), c.choice) << c.typed;
    EXPECT_STREQ(pending_request, "none") << c.typed;
  }
}

TEST_F(MenuTest, ProgramRequestsAndQuit) {
  static const struct { int16_t mode; const char* typed; const char* request; } cases[] = {
      {2, "P5\r", "QPAY0502.OVR"},   {2, "p05\r", "QPAY0502.OVR"},
      {2, "PQLED3\r", "QLED0302.OVR"}, {2, "PQLED\r", "QLED0002.OVR"},
      {2, "PQ1ED03\r", "Q1ED0302.OVR"},
      {2, "Q\r", "QOMNI.OVR"},       {0, "Q\r", "QPAY0002.OVR"},
      // Refused requests, then Quit to the product menu.
      {2, "PQL1D03\r", "QOMNI.OVR"}, {2, "P123\r", "QOMNI.OVR"}, {2, "P\r", "QOMNI.OVR"},
      {2, "PQLED3X\r", "QOMNI.OVR"}, {2, "P1QED3\r", "QOMNI.OVR"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type(kModuleItems, 4, c.mode, c.typed), -1) << c.typed;
    EXPECT_STREQ(pending_request, c.request) << c.typed;
  }
}

TEST_F(MenuTest, ModeThreeRefusesProgramRequests) {
  message_hold = 1;
  EXPECT_EQ(type(kModuleItems, 4, 3, "P5\r"), 0);
  EXPECT_STREQ(pending_request, "none");
}

// The hint stands while the next choice is typed; completing that entry ends its hold.
TEST_F(MenuTest, NumberHintIsHeldUntilTheNextEntry) {
  EXPECT_EQ(type(kModuleItems, 4, 1, "#\r"), 0);
  EXPECT_NE(output.find("Please Enter A Number From The Above Menu\a"), std::string::npos);
  EXPECT_EQ(message_hold, 0);
}

TEST_F(MenuTest, PItemWinsOverAProgramRequest) {
  const char* const items[] = {nullptr, "Delete", "Print"};
  EXPECT_EQ(type(items, 2, 1, "P\r"), 2);
  EXPECT_EQ(type(items, 2, 1, "PRI\r"), 2);
  EXPECT_EQ(type(items, 2, 2, "P7\r"), -1);
  EXPECT_STREQ(pending_request, "QPAY0702.OVR");
  // Without a "#" item a number is no choice.
  EXPECT_EQ(type(items, 2, 1, "5\r"), 0);
}

TEST_F(MenuTest, Prompts) {
  type(kModuleItems, 4, 1, "");
  EXPECT_NE(output.find("Select- Quit,Help,Date,New,#:"), std::string::npos) << output;
  type(kModuleItems, 0, 1, "");
  EXPECT_NE(output.find("Select- Quit:"), std::string::npos) << output;
}

}  // namespace
