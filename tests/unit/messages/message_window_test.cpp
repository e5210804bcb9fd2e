// Page arithmetic of the message window, and the confirmation's answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/station.h"
#include "records/message.h"
#include "screen/message_window.h"
#include "shell/system_tables.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

// Checks how the message window divides its lines into pages, how it reacts to keys, and which
// answers confirm accepts. block makes numbered lines, with the last one replaced by a
// message-number line when a footer is wanted, which needs at least one line. The layout test only
// calculates, while the dialog tests need a loaded station, keys fed before the call and a
// captured console.
std::vector<std::array<char, kMessageLineLength>> block(int lines, bool footer) {
  std::vector<std::array<char, kMessageLineLength>> text(static_cast<size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    std::snprintf(text[i].data(), kMessageLineLength, "line %d", i + 1);
  }
  if (footer) std::snprintf(text.back().data(), kMessageLineLength, "Message Number:  1/  2E:");
  return text;
}

TEST(MessageWindowLayout, PagesAndFooter) {
  // The window has at most 18 rows, and a footer takes two of them from every page. Twenty lines
  // with a footer leave a body of 18 and pages of 16, so there are several pages. The tops match
  // centring in 18 rows: 5 rows leave 13, half of that is 6, and the window starts at row 7. The
  // sign of the count does not change the layout.
  struct Case {
    int16_t count;
    bool footer;
    int16_t footer_lines, body, page;
    bool several;
    int16_t rows, top;
  } cases[] = {
      {5, true, 2, 3, 3, false, 5, 7},
      {-5, true, 2, 3, 3, false, 5, 7},
      {18, false, 0, 18, 18, false, 18, 1},
      {18, true, 2, 16, 16, false, 18, 1},
      {19, false, 0, 19, 18, true, 18, 1},
      {20, true, 2, 18, 16, true, 18, 1},
      {1, false, 0, 1, 1, false, 1, 9},
      {1, true, 0, 1, 1, false, 1, 9},   // one line cannot carry a footer of two
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " footer " << c.footer);
    auto text = block(std::abs(c.count), c.footer);
    const auto* lines = reinterpret_cast<const char(*)[kMessageLineLength]>(text.data());
    const MessageWindowLayout layout = message_window_layout(c.count, lines);
    EXPECT_EQ(layout.footer, c.footer_lines);
    EXPECT_EQ(layout.body, c.body);
    EXPECT_EQ(layout.page, c.page);
    EXPECT_EQ(layout.several_pages, c.several);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.top, c.top);
  }
}

class ScreenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    // No message file is written to this directory, which is why a wrong answer to confirm brings
    // up the fallback text.
    setenv("AFILES", dir.path(), 1);
    station_loaded = true;
    station_record[ST_DISPLAY_MODE] = 0;
  }
  void TearDown() override { station_loaded = false; }
  platform_test::TempDir dir;
};

size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST_F(ScreenDialogTest, MessageWindowPagesWithTheArrows) {
  // The station's up and down keys: Ctrl-U and Ctrl-D.
  std::memcpy(station_record + ST_KEYS, "\x15", 2);
  std::memcpy(station_record + ST_KEYS + kSequenceLength, "\x04", 2);
  auto text = block(20, false);
  auto* lines = reinterpret_cast<char(*)[kMessageLineLength]>(text.data());
  // Down shows lines 19 and 20; down on the last page waits; up shows the first page
  // again; up on the first page waits without redrawing; any other key closes.
  services_test::feed_keys("\x04\x04\x15\x15q");
  services_test::ConsoleCapture console;
  EXPECT_EQ(message_window(-20, 0, lines), 0);
  const std::string shown = console.text();
  EXPECT_EQ(occurrences(shown, "Up/Dn Arrows to see more."), 3u);
  EXPECT_EQ(occurrences(shown, "line 18"), 2u);
  EXPECT_EQ(occurrences(shown, "line 20"), 1u);
  // A negative count also drops the offer of F1.
  EXPECT_EQ(shown.find("F1=Standard Keys"), std::string::npos);
  std::memset(station_record + ST_KEYS, 0, 2 * kSequenceLength);
}

TEST_F(ScreenDialogTest, NegativeCountClosesOnF1) {
  std::memcpy(station_record + ST_KEYS + 4 * kSequenceLength, "\x06", 2);   // F1: Ctrl-F
  auto text = block(5, true);
  auto* lines = reinterpret_cast<char(*)[kMessageLineLength]>(text.data());
  // F1 is the only key supplied, so the window has to close on it instead of opening help and
  // waiting for more.
  services_test::feed_keys("\x06");
  services_test::ConsoleCapture console;
  EXPECT_EQ(message_window(-5, 0, lines), 0);
  EXPECT_NE(console.text().find("Message Number:  1/  2E:"), std::string::npos);
  std::memset(station_record + ST_KEYS + 4 * kSequenceLength, 0, kSequenceLength);
}

TEST_F(ScreenDialogTest, ConfirmTakesYesAndNo) {
  struct Case {
    const char* keys;
    int16_t answer;
  } cases[] = {
      {"y\r", 1},
      {"Y\r", 1},
      {"n\r", 0},
      // Another answer shows message 62 (here the fallback and its RTN prompt) and asks again.
      {"x\r\rn\r", 0},
      {"\r\ry\r", 1},
  };
  // In "x\r\rn\r" the first return enters x, the second answers the RTN prompt, and n with the
  // last return is the answer that counts. An empty entry is refused in the same way.
  for (const Case& c : cases) {
    services_test::feed_keys(c.keys);
    services_test::ConsoleCapture console;
    EXPECT_EQ(confirm(), c.answer) << c.keys;
    EXPECT_NE(console.text().find("ARE YOU SURE   (Y/N)"), std::string::npos);
  }
}

}  // namespace
