// The pop-up calculator over key scripts: its arithmetic and display, the typed number's
// bounds, the memory indicator, the tape, what S sends, and the screen it leaves behind.
// A script's "|" marks where the calculator's window is copied for the checks, while it is
// still open; the keys after it end the calculator.
#include "screen/calculator.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display.h"
#include "screen/field_edit.h"
#include "tests/support/sample_screen.h"
#include "tests/unit/video/video_fixture.h"

namespace {

// ESC is two escape bytes, since a single one opens the arrow and delete sequences. Being
// std::string, these join with literals by + in the scripts.
const std::string UP = "\x1b[A", DOWN = "\x1b[B", LEFT = "\x1b[D", DEL = "\x1b[3~", BS = "\x7f",
                  ESC = "\x1b\x1b", RTN = "\r", CTRL_C = "\x03";

// The calculator's window as it stood at the mark.
struct Seen {
  // Row by row, `cols` cells to a row, with the character in the high byte and the attribute in
  // the low byte. Empty until a script reaches its mark, and the readers below do not check
  // bounds, so a script without a mark must not be read through them.
  std::vector<uint16_t> cells;
  int cols = 0;

  std::string text(int row, int col, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c) {
      const uint8_t ch = cells[row * cols + c] >> 8;
      // Codes below 32, such as the zero of an empty cell, are shown as blanks so that rows
      // compare as plain text.
      s += ch < 32 ? ' ' : static_cast<char>(ch);
    }
    return s;
  }
  static std::string trimmed(const std::string& s) {
    const size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? "" : s.substr(start, s.find_last_not_of(' ') - start + 1);
  }
  int flags(int row, int col) const { return cells[row * cols + col] & 0xFF; }
  std::string display() const { return trimmed(text(3, 7, 17)); }
  // Both the word and its attribute must be there; the word in another attribute does not count as
  // the error.
  bool error() const { return text(3, 2, 5) == "Error" && flags(3, 2) == ATTR_ERROR; }
  std::string memory() const { return text(1, 1, 23); }
  // The 26 columns are 21 for the amount and its operator, then the bar at column 49 and four for
  // the line number.
  std::string tape_row(int row) const { return text(row, 28, 26); }
  // The newest tape line's text, blanks at its ends dropped.
  std::string newest() const {
    // Searches upwards from the bottom row, so it finds the newest line only while the tape is not
    // scrolled back. The 21 columns leave out the bar and line number, which would keep a row from
    // being blank.
    for (int row = 13; row >= 1; --row) {
      const std::string t = trimmed(text(row, 28, 21));
      if (!t.empty()) return t;
    }
    return "";
  }
};

// Each mark overwrites it, so with two marks in a script the second copy is the one checked.
Seen seen_at_mark;

// The top window's cells, taken at a mark of the script.
void copy_window() {
  const ScreenState& s = screen_state();
  const Window& w = s.windows[s.window];
  seen_at_mark.cols = w.last_col + 1;
  // The cells are copied, not pointed to, because the checks run after the calculator has closed
  // its window.
  seen_at_mark.cells.assign(w.shadow, w.shadow + (w.last_row + 1) * seen_at_mark.cols);
}

class CalculatorTest : public VideoTest {
 protected:
  void SetUp() override { start(Station::ansi); }
  void start(Station kind) {
    load(kind);
    FakeConsole::at_mark = copy_window;
    // An empty copy keeps a script that does not reach its mark from being checked against the
    // previous script's window.
    seen_at_mark = Seen{};
  }
  // Runs the calculator over `script` for a field of `length`; gives its result.
  int16_t run(const std::string& script, int16_t length = 10) {
    keys(script);
    // Cleared for each run so that bells() counts only this script's bells.
    FakeConsole::output.clear();
    const int16_t result = calculator(text, length);
    // Catches a calculator that ended too early. The mark is part of the script and counts as
    // read.
    EXPECT_EQ(FakeConsole::next, script.size()) << "keys left unread: " << testing::PrintToString(script);
    return result;
  }
  static const Seen& seen() { return seen_at_mark; }
  static long bells() {
    return std::count(FakeConsole::output.begin(), FakeConsole::output.end(), '\a');
  }
  char text[81] = {};
};

TEST_F(CalculatorTest, ArithmeticAndDisplay) {
  // Operators work from left to right: 5+3*2= is 8 times 2. Results are rounded to four decimals
  // at each step, so 1/3*3= is 0.3333 times 3, 0.9999. An operator typed straight after another
  // replaces it. After + or -, the percentage is taken of the first number: 200+10% adds 20.
  struct {
    std::string keys;
    // A number being typed shows only the digits typed, with commas added; a result shows four
    // decimals. 999,999,999.9999 is the largest value, and adding .0001 to it overflows, leaving
    // zero to go on from.
    const char* display;
    bool error;
    // An empty text means that the tape has no line yet: typing alone, or N on a number being
    // typed, prints nothing.
    const char* newest;   // the newest tape line, nullptr: not checked
  } cases[] = {
      {"1234567.5", "1,234,567.5", false, ""},
      {"1234567.5=", "1,234,567.5000", false, "1,234,567.5000  ="},
      {"0-1234567=", "-1,234,567.0000", false, "-1,234,567.0000  ="},
      {"0-999999999.9999=", "-999,999,999.9999", false, "-999,999,999.9999  ="},
      {"999999999*10=", "0.0000", true, "Overflow Error"},
      {"999999999*10=+5=", "5.0000", false, "5.0000  ="},
      {"999999999.9999+.0001=", "0.0000", true, "Overflow Error"},
      {"5/0=", "0.0000", true, "Overflow Error"},
      {"0/0=", "0.0000", true, "Overflow Error"},
      {"200/0%", "0.0000", true, "Overflow Error"},
      {"2/3=", "0.6667", false, nullptr},
      {"1/3*3=", "0.9999", false, nullptr},
      {"5+3*2=", "16.0000", false, "16.0000  ="},
      {"5+3*", "8.0000", false, "8.0000  *"},
      {"5+*3=", "15.0000", false, nullptr},
      {"5*=", "5.0000", false, nullptr},
      {"16=+4=", "20.0000", false, nullptr},
      {"200+10%", "220.0000", false, "220.0000  %"},
      {"200-10%", "180.0000", false, nullptr},
      {"200*10%", "20.0000", false, nullptr},
      {"200/10%", "2,000.0000", false, nullptr},
      {"50%", "0.5000", false, nullptr},
      {"5N", "-5", false, ""},
      {"5=N", "-5.0000", false, "-5.0000  N"},
      {"5+N3=", "2.0000", false, nullptr},
      {"N5+1=", "-4.0000", false, nullptr},
      {"5+3C2=", "2.0000", false, nullptr},
      {"5+3c", "0.0000", false, "0.0000  C"},
      {"007", "7", false, ""},
      {".5", "0.5", false, ""},
      {"123" + BS, "12", false, ""},
      {"123" + LEFT + DEL, "1", false, ""},
      {"7WCY+1=", "8.0000", false, "8.0000  ="},
      {"7WY", "7.0000", false, "7.0000  MR"},
      {"7WY3", "3", false, nullptr},
      {"12a," + CTRL_C + "\x1a", "12", false, ""},
  };
  for (const auto& c : cases) {
    // Starts each script with a fresh screen and calculator state instead of what the last one
    // left.
    SetUp();
    EXPECT_EQ(run(c.keys + "|Q"), 0);
    const std::string why = testing::PrintToString(c.keys);
    EXPECT_EQ(seen().display(), c.display) << why;
    EXPECT_EQ(seen().error(), c.error) << why;
    if (c.newest != nullptr) {
      EXPECT_EQ(seen().newest(), c.newest) << why;
    }
  }
}

TEST_F(CalculatorTest, TheErrorRingsAndGoesWithTheNextKey) {
  run("5/0=|Q");
  EXPECT_EQ(bells(), 1);
  EXPECT_TRUE(seen().error());
  SetUp();
  run("5/0=1|Q");
  EXPECT_EQ(seen().display(), "1");
  EXPECT_EQ(seen().text(3, 2, 5), "     ");
  // Erasing the word is not enough: its cells must also get the window's attribute back.
  EXPECT_EQ(seen().flags(3, 2), ATTR_WINDOW);
}

// The limits are nine digits before the point and four after it. A refused key rings once and is
// dropped while typing goes on: in 1.2.3 the second point is lost and the 3 still lands, giving
// 1.23.
TEST_F(CalculatorTest, TheTypedNumberIsBoundedAndTakesOnePoint) {
  struct {
    std::string keys;
    const char* display;
    long bells;
  } cases[] = {
      {"123456789", "123,456,789", 0},
      {"1234567890", "123,456,789", 1},
      {"1.23456", "1.2345", 1},
      {"1.2.3", "1.23", 1},
      {"123456789.1234", "123,456,789.1234", 0},
  };
  for (const auto& c : cases) {
    SetUp();
    run(c.keys + "|Q");
    EXPECT_EQ(seen().display(), c.display) << c.keys;
    EXPECT_EQ(bells(), c.bells) << c.keys;
  }
}

TEST_F(CalculatorTest, TheMemoryIndicatorComesAndGoes) {
  // W adds the displayed value to memory, X subtracts it and Z clears it: 5W3X leaves 2. A pending
  // operation is finished first, so 2*3W stores 6. In the last case 1+999999999 overflows when W
  // finishes it, and the memory keeps its earlier value.
  struct {
    std::string keys;
    const char* memory;
    const char* display;
  } cases[] = {
      {"5", "                       ", "5"},
      {"5W", "Memory           5.0000", "5.0000"},
      {"5WZ", "                       ", "5.0000"},
      {"5W3X", "Memory           2.0000", "3.0000"},
      {"5X", "Memory          -5.0000", "5.0000"},
      {"2*3W", "Memory           6.0000", "6.0000"},
      {"999999999W1+999999999W", "Memory 999,999,999.0000", "0.0000"},
  };
  for (const auto& c : cases) {
    SetUp();
    run(c.keys + "|Q");
    EXPECT_EQ(seen().memory(), c.memory) << c.keys;
    EXPECT_EQ(seen().display(), c.display) << c.keys;
    EXPECT_EQ(seen().flags(1, 1), c.memory[0] == 'M' ? ATTR_CALC : ATTR_WINDOW) << c.keys;
  }
}

TEST_F(CalculatorTest, TheTapeKeepsItsNewestLinesAndScrolls) {
  std::string steps;
  for (int i = 0; i < 26; ++i) steps += "1=";
  run(steps + "|Q");
  // 26 steps: the first is dropped, lines 14 to 26 are in view.
  EXPECT_EQ(seen().tape_row(1), "           1.0000  = |  14");
  EXPECT_EQ(seen().tape_row(13), "           1.0000  = |  26");

  SetUp();
  run(steps + UP + UP + UP + UP + UP + UP + UP + UP + UP + UP + UP + UP + UP + "|" + DOWN + "|Q");
  EXPECT_EQ(seen().tape_row(1), "           1.0000  = |   3");   // the second copy
  EXPECT_EQ(seen().tape_row(13), "           1.0000  = |  15");

  SetUp();
  run(steps + "T|Q");
  for (int row = 1; row <= 13; ++row) EXPECT_EQ(seen().tape_row(row), std::string(21, ' ') + "|    ");
  SetUp();
  run("1=T2=|Q");
  // Clearing the tape also restarts its line numbers at 1.
  EXPECT_EQ(seen().tape_row(1), "           2.0000  = |   1");
}

TEST_F(CalculatorTest, SendsTheValueCutToTheFieldsLength) {
  // The value is sent without commas and cut on the right, not rounded: 12345.6700 becomes 1234 at
  // length 4, and -5.0000 is only its sign at length 1. Leaving without sending gives 0 and must
  // keep OLD. S on a division by zero sends nothing and stays open, so that script needs its Q.
  struct {
    std::string keys;
    int16_t length;
    int16_t result;
    const char* sent;
  } cases[] = {
      {"2/3=S", 6, 1, "0.6667"},
      {"2/3=S", 4, 1, "0.66"},
      {"2/3s", 10, 1, "0.6667"},
      {"12345.67S", 4, 1, "1234"},
      {"0-5S", 1, 1, "-"},
      {"S", 10, 1, "0.0000"},
      {"12Q", 10, 0, "OLD"},
      {"12q", 10, 0, "OLD"},
      {"12" + ESC, 10, 0, "OLD"},
      {"5/0S|Q", 10, 0, "OLD"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::strcpy(text, "OLD");
    EXPECT_EQ(run(c.keys, c.length), c.result) << c.keys;
    EXPECT_STREQ(text, c.sent) << c.keys;
  }
  // Reads the copy made by the last case, the only one with a mark, so that case must stay last.
  EXPECT_TRUE(seen().error());
}

TEST_F(CalculatorTest, DrawsItsWindowAndRestoresTheScreen) {
  for (Station kind : {Station::pc, Station::ansi}) {
    start(kind);
    sample_screen::draw("Under the calculator");
    // The screen's shadow and the platform's display are copied before the calculator opens; the
    // shadow comparison covers 24 rows, the display 25.
    const std::vector<uint16_t> shadow(static_shadow(), static_shadow() + 24 * 80);
    std::vector<uint16_t> display;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) display.push_back(platform::display_cell(r, c));

    run("12+3=|Q");
    const Seen& w = seen();
    // Stops here on another width, because the cell index below is worked out with 55 columns.
    ASSERT_EQ(w.cols, 55);
    EXPECT_EQ(w.text(0, 18, 16), "Calculator-02.09");
    EXPECT_EQ(w.flags(0, 18), ATTR_FRAME);
    EXPECT_EQ(w.text(14, 5, 7), "F1=Help");
    EXPECT_EQ(w.text(5, 1, 24), " MC    7    8    9    * ");
    EXPECT_EQ(w.text(11, 1, 24), " M+    0    .    =    + ");
    EXPECT_EQ(w.text(13, 1, 24), "  S   Q   C   N   T   % ");
    EXPECT_EQ(w.text(3, 7, 17), "          15.0000");
    EXPECT_EQ(w.flags(3, 7), ATTR_CALC);
    EXPECT_EQ(w.tape_row(2).substr(0, 21), "          15.0000  = ");
    // The tape's bar is compared as a raw character, since text() would turn a code below 32 into
    // a blank.
    EXPECT_EQ(w.cells[2 * 55 + 49] >> 8, box_char(0));

    EXPECT_EQ(screen_state().window, 0);
    EXPECT_TRUE(std::equal(shadow.begin(), shadow.end(), static_shadow()));
    // The platform's display cells are compared for the pc station only; for ansi the shadow
    // stands as the check.
    if (kind == Station::pc) {
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
          EXPECT_EQ(platform::display_cell(r, c), display[r * 80 + c]) << r << "," << c;
    }
  }
}

// Ctrl-C at the first position of a field: what S sends replaces the field's text and the
// cursor stands at its end; Q leaves the text; elsewhere in the field the key is ignored.
TEST_F(CalculatorTest, OpensFromTheFirstPositionOfAField) {
  // In the second case 12.0000 fits the field, and the backspace removes its last zero, which
  // shows the cursor at the end. In the third, X replaces AB, so after Q the field still treats
  // the next key as its first.
  struct {
    const char* initial;
    int16_t length;
    std::string keys;
    const char* after;
  } cases[] = {
      {"AB", 4, CTRL_C + "2/3=S" + RTN, "0.66"},
      {"ABCDEFGH", 8, CTRL_C + "12S" + BS + RTN, "12.000"},
      {"AB", 4, CTRL_C + "2/3=Q" + "X" + RTN, "X"},
      {"AB", 4, "X" + CTRL_C + RTN, "X"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::strcpy(text, c.initial);
    keys(c.keys);
    EXPECT_EQ(field_edit(5, 10, 0, c.length, text), EDIT_ACCEPTED) << c.keys;
    EXPECT_EQ(FakeConsole::next, c.keys.size());
    EXPECT_STREQ(text, c.after) << c.keys;
  }
}

}  // namespace
