// show_message over small message files: the preloaded table, the fallback, continuation
// chains, the hold flag and the fatal kind, in console and screen forms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/show_message.h"
#include "core/station.h"
#include "records/message.h"
#include "screen/message_display.h"
#include "screen/video.h"
#include "shell/system_tables.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"
#include "tests/support/video_message_file.h"

namespace {

using video_messages::message_file;
using video_messages::MessageRecord;

// Runs show_message over a message file written afresh for each test, and compares the returned
// number and the captured console output. SetUp leaves the station unloaded, which gives the
// console form; use_screen loads it for the tests of the screen forms. Tests of a missing or odd
// file replace or delete the file before the call. Keys have to be supplied for each message that
// waits, either beforehand or through LateKeys.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    setenv("AFILES", dir.path(), 1);
    std::memcpy(app.application_code, "QPAY", 5);
    std::memcpy(app.version_text, "02.00", 6);
    app.program_number = 5;
    // Each row gives number, kind, form, line count, text and next record. Records 5, 6 and 7 form
    // a chain that is longer than the count of 2 in record 5; 9 and 10 point outside the file; 11
    // has one letter more than the 60 that are shown. A W in the third field brings up the box
    // with its own key prompt, as record 5 does, and a blank the single line, as record 12 does.
    write({{62, 'E', ' ', 1, "Invalid entry %s", 0},
           {5, ' ', 'W', 2, "First line %s", 6},
           {6, 'N', ' ', 0, "Second line", 7},
           {7, 'F', ' ', 0, "Third line, past the count", 0},
           {8, 'F', ' ', 1, "Fatal %s", 0},
           {9, 'N', 'W', 3, "Chain to a negative record", -3},
           {10, 'N', 'W', 3, "Chain beyond the file", 5000},
           {11, 'N', 'W', 1, std::string(61, 'A'), 0},
           {12, 'I', ' ', 1, "On the line %s", 0}},
          70, 70);
  }
  void TearDown() override { station_loaded = false; }

  void write(const std::vector<MessageRecord>& records, int32_t last_used, int32_t written) {
    services_test::write_file(std::string(dir.path()) + "UTMESSAG.DAT",
                              message_file(last_used, records, written));
  }
  // Screen form through the terminal driver: the output reaches the console as bytes.
  void use_screen() {
    station_loaded = true;
    station_record[ST_DISPLAY_MODE] = 0;
    // The box border is drawn with this character, which lets a test look for a run of 60 dashes.
    station_record[ST_BOX_HORIZONTAL] = '-';
  }

  platform_test::TempDir dir;
};

TEST_F(MessageTest, NumberZeroShowsNothing) {
  services_test::ConsoleCapture console;
  EXPECT_EQ(show_message(3, 0, "x"), 0);
  EXPECT_EQ(console.text(), "");
}

TEST_F(MessageTest, ConsoleFormWaitsForOneKey) {
  services_test::feed_keys("\r");
  services_test::ConsoleCapture console;
  // The argument is not filled in here, so %s stays as it is. The prefix takes 20 characters, the
  // text 14 and the padding 44, together 78 after the bell.
  EXPECT_EQ(show_message(44, 12, "ignored"), 12);
  EXPECT_EQ(console.text(),
            "\r\n\aQPAY05:02.00:44/12I-" + std::string("On the line %s") + std::string(44, ' ') +
                "\r\nPress Press RTN To Continue:");
}

TEST_F(MessageTest, PreloadedMessageNeedsNoFile) {
  // The table must be filled while the file still exists; after the unlink, message 62 can come
  // only from memory.
  load_preloaded_messages();
  ASSERT_TRUE(preloaded_messages_loaded());
  unlink((std::string(dir.path()) + "UTMESSAG.DAT").c_str());
  services_test::feed_keys("\r");
  services_test::ConsoleCapture console;
  EXPECT_EQ(show_message(44, 62, ""), 62);
  EXPECT_NE(console.text().find("QPAY05:02.00:44/62E-Invalid entry %s"), std::string::npos);
}

TEST_F(MessageTest, FallbackForMessagesTheFileDoesNotHold) {
  struct Case {
    const char* what;
    int16_t number;
    int32_t last_used;
    int32_t written;
  } cases[] = {
      {"above the header's highest", 9, 8, 70},
      {"file shorter than its header says", 40, 70, 20},
      {"negative number", -4, 70, 70},
      {"no file at all", 5, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A negative last_used stands for no file. Message 5 is in the file the earlier rows wrote, so
    // only its removal brings up the fallback in the last row.
    if (c.last_used < 0) {
      unlink((std::string(dir.path()) + "UTMESSAG.DAT").c_str());
    } else {
      write({{5, ' ', ' ', 1, "Five", 0}}, c.last_used, c.written);
    }
    services_test::feed_keys("\r\r");   // the message's key, then the RTN prompt's
    services_test::ConsoleCapture console;
    EXPECT_EQ(show_message(3, c.number, ""), c.number);
    const std::string shown = console.text();
    EXPECT_NE(shown.find("Please refer to manual for error description."), std::string::npos);
    EXPECT_NE(shown.find("Please Enter RTN To Continue:"), std::string::npos);
  }
}

TEST_F(MessageTest, HoldFlagSuppressesUntilWaitForReturn) {
  // While the flag is set, show_message returns its number without output or a key wait.
  // wait_for_return takes one key and clears the flag, after which the same message appears again.
  // The blocks end one capture before the next begins.
  message_hold = 1;
  {
    services_test::ConsoleCapture console;
    EXPECT_EQ(show_message(3, 12, ""), 12);
    EXPECT_EQ(console.text(), "");
  }
  {
    services_test::feed_keys("\r");
    services_test::ConsoleCapture console;
    EXPECT_EQ(wait_for_return(), 0);
    EXPECT_EQ(message_hold, 0);
  }
  services_test::feed_keys("\r");
  services_test::ConsoleCapture console;
  show_message(3, 12, "");
  EXPECT_NE(console.text().find("On the line"), std::string::npos);
}

TEST_F(MessageTest, ChainStopsAtTheLineCount) {
  use_screen();
  services_test::ConsoleCapture console;
  // Declared after the capture it is given, so it is destroyed before it.
  services_test::LateKeys keys(console, "Touch any key", "\r");
  // Record 7 is of kind F: reading it would end the process.
  EXPECT_EQ(show_message(21, 5, "now"), 5);
  const std::string shown = console.text();
  EXPECT_NE(shown.find("First line now"), std::string::npos);
  EXPECT_NE(shown.find("Second line"), std::string::npos);
  EXPECT_EQ(shown.find("Third line"), std::string::npos);
  // The blank kind of record 5 is shown as N, and its number is padded to three places.
  EXPECT_NE(shown.find("Message Number: 21/  5N:   Program:QPAY05:    Version:02.00:"),
            std::string::npos);
  EXPECT_NE(shown.find(std::string(60, '-')), std::string::npos);
}

// Records 9 and 10 promise three lines, but their next records, -3 and 5000, do not exist in a
// file of 70. The first line must still appear and the call must return the number as usual.
TEST_F(MessageTest, DamagedRecordsAreShownSafely) {
  use_screen();
  struct Case {
    int16_t number;
    const char* expected;
  } cases[] = {
      {9, "Chain to a negative record"},
      {10, "Chain beyond the file"},
  };
  for (const Case& c : cases) {
    services_test::ConsoleCapture console;
    {
      services_test::LateKeys keys(console, "Touch any key", "\r");
      EXPECT_EQ(show_message(1, c.number, ""), c.number);
    }
    EXPECT_NE(console.text().find(c.expected), std::string::npos);
  }
  services_test::ConsoleCapture console;
  {
    services_test::LateKeys keys(console, "Touch any key", "\r");
    // Sixty letters in a row must appear and never 61, so the text is cut at its full width.
    show_message(1, 11, "");
  }
  const std::string shown = console.text();
  EXPECT_NE(shown.find(std::string(60, 'A')), std::string::npos);
  EXPECT_EQ(shown.find(std::string(61, 'A')), std::string::npos);
}

TEST_F(MessageTest, LineFormInScreenMode) {
  use_screen();
  services_test::ConsoleCapture console;
  EXPECT_EQ(show_message(7, 12, ""), 12);   // no key wait on the message line
  EXPECT_NE(console.text().find("\aQPAY05:02.00:7/12I-On the line %s"), std::string::npos);
  EXPECT_TRUE(message_line_shown);
}

using MessageDeathTest = MessageTest;

TEST_F(MessageDeathTest, FatalKindEndsTheProcessAfterTheKey) {
  // EXPECT_EXIT runs the block in a child process and matches the pattern against its standard
  // error only. The dup2 sends standard output there, or the message would not be seen. The key
  // lets the wait end, and the process then leaves with code 0.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        services_test::feed_keys("\r");
        show_message(2, 8, "");
      },
      ::testing::ExitedWithCode(0), "Fatal %s");
}

}  // namespace
