// The help viewer: which file a key comes from, the standard-keys text, a key without
// text, and the author mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/station.h"
#include "records/byte_order.h"
#include "screen/help.h"
#include "shell/system_tables.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

// Checks which of two small help files a key is answered from, and what the viewer then prints.
// help_file turns HelpLine rows into the bytes of a file, SetUp writes one such file for the
// utility and one for the application, and the tests call help_show with keys fed beforehand and
// the console captured. Station, application and environment settings are global, so SetUp puts
// them in place before each test.
struct HelpLine {
  uint8_t program, section;
  char letter;
  uint16_t number;
  uint8_t line, lines;
  const char* text;
};

// A help file of the lines given, which must be in key order.
std::string help_file(const std::vector<HelpLine>& lines) {
  // One extra record at the front is the header, which holds the line count twice; line i
  // therefore starts at record i + 1.
  std::string bytes((lines.size() + 1) * kHelpRecordLength, '\0');
  put_be32(&bytes[8], static_cast<int32_t>(lines.size()));
  put_be32(&bytes[12], static_cast<int32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    char* at = &bytes[(i + 1) * kHelpRecordLength];
    const HelpLine& l = lines[i];
    at[0] = static_cast<char>(l.program);
    at[1] = static_cast<char>(l.section);
    at[2] = l.letter;
    put_be16(at + 4, l.number);
    at[6] = static_cast<char>(l.line);
    at[7] = static_cast<char>(l.lines);
    // The text is padded with blanks to 60 bytes and copied without its terminator, so a row's
    // text must not be longer than 60.
    std::memset(at + 8, ' ', 60);
    std::memcpy(at + 8, l.text, std::strlen(l.text));
  }
  return bytes;
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    setenv("AFILES", dir.path(), 1);
    std::memcpy(app.application_code, "QPAY", 5);
    station_loaded = true;
    station_record[ST_DISPLAY_MODE] = 0;
    // Both files hold the key 0/0 O with different texts, which shows which one wins; X is in this
    // file only. The first line of a text carries the number of its lines, here 2, and the second
    // carries 0.
    services_test::write_file(std::string(dir.path()) + "UTILHELP.DAT",
                              help_file({{0, 0, 'O', 0, 1, 1, "O from the utility file"},
                                         {0, 0, 'X', 0, 1, 2, "Standard keys"},
                                         {0, 0, 'X', 0, 2, 0, "F1 help, F6 look-up"}}));
    services_test::write_file(std::string(dir.path()) + "QPAYHELP.DAT",
                              help_file({{0, 0, 'O', 0, 1, 1, "O from the application"},
                                         {5, 2, 'D', 300, 1, 1, "The pay type code"}}));
  }
  void TearDown() override {
    station_loaded = false;
    // The variable outlives a test, and left set it would put the next one into author mode.
    unsetenv("AHELP");
  }
  platform_test::TempDir dir;
};

TEST_F(HelpTest, KeysFindTheirFile) {
  struct Case {
    uint8_t program, section;
    char letter;
    uint16_t number;
    int16_t result;
    const char* shown;
  } cases[] = {
      {0, 0, 'O', 0, 0, "O from the application"},
      {5, 2, 'D', 300, 0, "The pay type code"},
      {0, 0, 'X', 0, 0, "F1 help, F6 look-up"},
      {5, 2, 'D', 301, -1, nullptr},
      {0, 0, 'Y', 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.program) << "/" << int(c.section) << c.letter << c.number);
    // Only a text that is found waits for a key; a missing key must return -1 without one and
    // print nothing.
    if (c.result == 0) services_test::feed_keys("\r");
    services_test::ConsoleCapture console;
    EXPECT_EQ(help_show(c.program, c.section, c.letter, c.number), c.result);
    const std::string shown = console.text();
    if (c.shown != nullptr) {
      EXPECT_NE(shown.find(c.shown), std::string::npos);
      // Only the standard-keys text offers no F1 of its own.
      EXPECT_EQ(shown.find("F1=Standard Keys") == std::string::npos, c.letter == 'X');
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

TEST_F(HelpTest, AuthorModeShowsTheKeyUntilEsc) {
  setenv("AHELP", "1", 1);
  // Slot 15 of the station's key table is the one that ends author mode; the two bytes are Esc and
  // its terminator.
  std::memcpy(station_record + ST_KEYS + 15 * kSequenceLength, "\x1b", 2);
  services_test::feed_keys("ab\x1b");
  services_test::ConsoleCapture console;
  EXPECT_EQ(help_show(5, 2, 'D', 300), 0);
  const std::string shown = console.text();
  EXPECT_NE(shown.find("Help for application:QPAY:"), std::string::npos);
  EXPECT_NE(shown.find("   Data or Value:D:"), std::string::npos);
  EXPECT_NE(shown.find("     Data Number:300:"), std::string::npos);
  // The key table is global too, so the slot is emptied again for later tests.
  std::memset(station_record + ST_KEYS + 15 * kSequenceLength, 0, kSequenceLength);
}

}  // namespace
