// Walking a screen's entry fields with typed keys: jump commands, mandatory fields and
// backing out of the first field.
#include <string>

#include "screen/screen_entry.h"
#include "tests/unit/screen_formats/screen_format_fixture.h"

namespace {

class EnterScreenTest : public ScreenFormatTest {
 protected:
  void SetUp() override {
    ScreenFormatTest::SetUp();
    ScreenItem third = field(1, 6, 10, 3, 3, 'I');
    third.at(kFieldEntry) = 'M';
    ScreenItem shown = field(1, 7, 10, 5, 3, 'I');
    shown.at(kFieldEntry) = ' ';   // display only
    use({header(1, 2, 0, 20, 79), field(1, 4, 10, 1, 3, 'I'), field(1, 5, 10, 2, 3, 'I'), third,
         shown, field(1, 8, 10, 4, 3, 'I')});
    for (int i = 0; i < 5; ++i) at(1 + i).value = &values[i];
  }
  int16_t values[5] = {0, 0, 0, 0, 0};
};

TEST_F(EnterScreenTest, JumpStopsAtTheMandatoryField) {
  // Skip the rest: stops at the mandatory field 3, which takes 5; the next field skips again.
  keys(";\r5\r;\r");
  int16_t state = 0;
  EXPECT_EQ(enter_screen(1, 0, &state), 0);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[2], 5);
  EXPECT_EQ(FakeConsole::next, FakeConsole::input.size());
}

TEST_F(EnterScreenTest, JumpForwardByCount) {
  keys(";2\r7\r8\r");   // two entry fields on: the mandatory third takes 7, the last 8
  int16_t state = 0;
  EXPECT_EQ(enter_screen(1, 0, &state), 0);
  EXPECT_EQ(values[2], 7);
  EXPECT_EQ(values[3], 0);   // display-only: never entered
  EXPECT_EQ(values[4], 8);
}

TEST_F(EnterScreenTest, BackingOutAndComingBack) {
  keys(std::string("\0H", 2));   // KEY_UP in the first field
  int16_t state = 0;
  EXPECT_EQ(enter_screen(1, 0, &state), 45);
  EXPECT_EQ(state, -2);
  keys("9\r");                    // state -2 starts at the last entry field
  EXPECT_EQ(enter_screen(1, 0, &state), 0);
  EXPECT_EQ(values[4], 9);
  EXPECT_EQ(values[0], 0);
}

TEST_F(EnterScreenTest, RejectedValueIsEnteredAgain) {
  keys("2.5\r1\r2\r3\r4\r");   // 2.5 is no 16-bit integer: the first field again
  int16_t state = 0;
  EXPECT_EQ(enter_screen(1, 0, &state), 0);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[4], 4);
  EXPECT_EQ(FakeConsole::next, FakeConsole::input.size());
}

}  // namespace
