// The line editor over key scripts (xterm sequences of the ANSI station): results, the
// caller's text afterwards, and what the field shows.
#include "screen/field_edit.h"

#include <cstring>

#include "records/message.h"
#include "screen/keys.h"
#include "screen/message_display.h"
#include "screen/screen_print.h"
#include "tests/unit/video/video_fixture.h"

namespace {

// BS is 0x7f here, not 0x08; the escape sequences run to five bytes yet reach the editor as one
// key code.
const std::string UP = "\x1b[A", DOWN = "\x1b[B", LEFT = "\x1b[D", RIGHT = "\x1b[C",
                  F1 = "\x1bOP", F6 = "\x1b[17~", F7 = "\x1b[18~", F8 = "\x1b[19~",
                  F9 = "\x1b[20~", DEL = "\x1b[3~", BS = "\x7f", RTN = "\r", TAB = "\t";

// A shadow cell is a 16-bit word, character in the high byte and flags in the low byte, 80 cells
// to a row, so row 5, column 10 is cell 410. Characters below 32 read back as spaces, so a zero
// cell passes for a blank.
std::string shadow_text(int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) {
    const uint8_t ch = static_shadow()[row * 80 + c] >> 8;
    s += ch < 32 ? ' ' : static_cast<char>(ch);
  }
  return s;
}
int shadow_flags(int row, int col) { return static_shadow()[row * 80 + col] & 0xFF; }

class FieldEditTest : public VideoTest {
 protected:
  void SetUp() override {
    load(Station::ansi);
    message_line_shown = false;
  }
  // Checks both ends of the script: an editor that stops early leaves FakeConsole::next short of
  // its size, and one that asks for more fails in read_byte. The edit is made in `text` itself, so
  // set that first.
  int16_t edit(int16_t row, int16_t col, int16_t flags, int16_t length, const std::string& script) {
    keys(script);
    const int16_t result = field_edit(row, col, flags, length, text);
    EXPECT_EQ(FakeConsole::next, script.size()) << "keys left unread";
    return result;
  }
  char text[81] = {};
};

// In change mode RTN cuts the text at the cursor, so two RIGHTs over HELLO give HE, while RTN at
// once, or after F9, keeps it all. DOWN keeps the tail and gives EDIT_UNCHANGED_DOWN when the text
// ends as it began. With a negative row or length, an immediate RTN gives an empty text. Adding 80
// to the column, as in 90 for 10, lets F6 end the entry as a lookup; at column 10 it is passed
// over.
TEST_F(FieldEditTest, KeyScripts) {
  struct {
    const char* initial;
    int16_t row, col, flags, length;
    std::string script;
    int16_t result;
    const char* after;
  } cases[] = {
      {"HELLO", 5, 10, 0, 5, RIGHT + RIGHT + RTN, 0, "HE"},
      {"HELLO", 5, 10, 0, 5, F9 + RIGHT + RIGHT + RTN, 0, "HELLO"},
      {"HELLO", 5, 10, 0, 5, RTN, 0, "HELLO"},
      {"HELLO", -5, 10, 0, 5, RTN, 0, ""},
      {"HELLO", 5, 10, 0, 5, DOWN, EDIT_UNCHANGED_DOWN, "HELLO"},
      {"HELLO", 5, 10, 0, 5, "ab" + UP, EDIT_BACK_UP, "abLLO"},
      {"HELLO", 5, 10, 0, 5, "x" + LEFT + TAB, EDIT_BACK_UP, "HELLO"},
      {"HELLO", 5, 10, 0, 5, "x" + TAB + "\x03\x1a" + DOWN, 0, "xELLO"},
      {"", 5, 10, 0, 1, "12" + RTN, 0, "1"},
      {"", 5, 10, 65, -1, "y" + RTN, 0, "Y"},
      {"OLD", 5, 10, 0, -3, RTN, 0, ""},
      {"ABC", 5, 10, 0, 5, RIGHT + RIGHT + RIGHT + RIGHT + BS + RTN, 0, "AB"},
      {"ABCD", 5, 10, 0, 4, RIGHT + RIGHT + BS + DOWN, 0, "ACD"},
      {"ABCD", 5, 10, 0, 4, RIGHT + DEL + DOWN, 0, "ACD"},
      {"ABCD", 5, 10, 0, 6, RIGHT + F7 + DOWN, 0, "A     "},
      {"ABCD", 5, 10, 0, 4, "zz" + F8 + DOWN, EDIT_UNCHANGED_DOWN, "ABCD"},
      {"ABC", 5, 10, 0, 5, F9 + "x" + DOWN, 0, "xABC"},
      {"ABCDE", 5, 10, 0, 5, F9 + "x" + DOWN, EDIT_UNCHANGED_DOWN, "ABCDE"},
      {"ABCD", 5, 10, 0, 4, "Q" + F1, EDIT_HELP, "ABCD"},
      {"ABCD", 5, 90, 0, 4, "Q" + F6, EDIT_LOOKUP, "QBCD"},
      {"ABCD", 5, 10, 0, 4, F6 + F1, EDIT_HELP, "ABCD"},
      {"ABCD", 5, 10, 0, 4, ";" + UP, EDIT_BACK_UP, "ABCD"},
      {"ABCD", 5, 10, 0, 5, F9 + ";" + RTN, 0, ";"},
      {"ABCD", 5, 10, 0, 4, RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + "Z" + DOWN, EDIT_UNCHANGED_DOWN, "ABCD"},
  };
  for (const auto& c : cases) {
    // The framework runs SetUp once for the whole test, so each table row repeats it to start from
    // a fresh screen.
    SetUp();
    std::strcpy(text, c.initial);
    EXPECT_EQ(edit(c.row, c.col, c.flags, c.length, c.script), c.result)
        << c.initial << " " << testing::PrintToString(c.script);
    EXPECT_STREQ(text, c.after) << c.initial << " " << testing::PrintToString(c.script);
  }
}

TEST_F(FieldEditTest, ShowsTheFieldTheModeAndTheFinalText) {
  std::strcpy(text, "AB");
  keys(F9 + "x" + RTN);
  field_edit(5, 10, ATTR_PROMPT, 5, text);
  EXPECT_EQ(shadow_text(21, 72, 3), "Ins");
  EXPECT_EQ(shadow_flags(21, 72), ATTR_FRAME);
  EXPECT_EQ(shadow_text(5, 10, 5), "xAB  ");
  EXPECT_EQ(shadow_flags(5, 10), ATTR_PROMPT);

  // No F9 this time: the mode reads Chg, so insert mode does not carry over from the call before.
  keys("q" + std::string("\x1b[B"));
  std::strcpy(text, "");
  screen_print_at(21, 17, ATTR_FRAME, "%s", "----------");
  field_edit(7, 90, 0, -4, text);
  EXPECT_EQ(shadow_text(21, 72, 3), "Chg");
  EXPECT_EQ(shadow_text(21, 17, 10), "----------");
}

// DEL at index 1 turns ABCD into ACD, leaving indexes 3 to 5 empty. Flags of 0 still show as
// ATTR_FIELD during the entry.
TEST_F(FieldEditTest, EmptyPositionsShowTheInputCharacterInFieldAttribute) {
  std::strcpy(text, "ABCD");
  keys(RIGHT + DEL + F1);   // F1 ends the entry without redrawing the field
  field_edit(3, 0, 0, 6, text);
  EXPECT_EQ(shadow_text(3, 0, 6), "ACD___");
  EXPECT_EQ(shadow_flags(3, 4), ATTR_FIELD);
}

// The result is then the key's own code, not an EDIT_ value, and text, field and mode display stay
// untouched.
TEST_F(FieldEditTest, LengthZeroReadsOneKey) {
  std::strcpy(text, "KEEP");
  EXPECT_EQ(edit(4, 4, 0, 0, DOWN), KEY_DOWN);
  EXPECT_STREQ(text, "KEEP");
  EXPECT_EQ(shadow_text(21, 72, 3), "   ");
  EXPECT_EQ(shadow_text(4, 4, 4), "    ");
}

// The 1 fills the only position, so the 2 is refused with one bell and RTN still completes the
// entry.
TEST_F(FieldEditTest, FullFieldSoundsTheBell) {
  std::strcpy(text, "");
  keys("12" + RTN);
  FakeConsole::output.clear();
  field_edit(5, 10, 0, 1, text);
  EXPECT_EQ(std::count(FakeConsole::output.begin(), FakeConsole::output.end(), '\a'), 1);
}

TEST_F(FieldEditTest, CompletingAFieldClearsTheMessageLine) {
  screen_print_at(23, 0, ATTR_ERROR, "%s", "A notice");
  message_line_shown = true;
  std::strcpy(text, "X");
  edit(5, 10, 0, 1, RTN);
  EXPECT_FALSE(message_line_shown);
  EXPECT_EQ(shadow_text(23, 0, 8), "        ");
}

// A prompt takes "-" typed as the whole entry for a back-up, the caller's text kept; as part
// of an entry it is a character like any other.
TEST_F(FieldEditTest, APromptTakesADashAloneForABackUp) {
  struct {
    std::string script;
    int16_t result;
    const char* after;
  } cases[] = {
      {"-" + RTN, EDIT_BACK_UP, "05"},
      {"-1" + RTN, 0, "-1"},
      {RIGHT + "-" + RTN, 0, "0-"},
      {UP, EDIT_BACK_UP, "05"},
  };
  for (const auto& c : cases) {
    std::strcpy(text, "05");
    keys(c.script);
    EXPECT_EQ(prompt_edit(22, 25, ATTR_PROMPT, 2, text), c.result) << c.script;
    EXPECT_STREQ(text, c.after) << c.script;
    // After a back-up the field shows 05 again, not the dash that was typed.
    EXPECT_EQ(shadow_text(22, 25, 2), std::string(c.after) + std::string(2 - std::strlen(c.after), ' '));
  }
}

}  // namespace
