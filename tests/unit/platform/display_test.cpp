// The emulated display: BIOS services over the cells, and the refresher's bytes.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Each test changes cells or the cursor through display_put_cell or the bios_ calls, then checks
// the cells with display_cell or the bytes that display_render returns. A render sends the
// difference from what earlier renders sent, so the order of renders inside a test matters, and
// one whose result is dropped sets the baseline for the next. The display is state shared by the
// whole process, so the fixture resets it before and after every test.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_display_for_tests(); }
  void TearDown() override { reset_display_for_tests(); }
};

// The low four bits give the foreground and the high four the background. CGA and SGR number red
// and blue the other way round, so bits 0 and 2 of a colour change places. In 0x1E the background
// 1 becomes 44 and the foreground 6 plus the bright bit becomes 93.
TEST_F(DisplayTest, AttributeBytesBecomeSgrColours) {
  struct {
    uint8_t attribute;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[37;40m"},    // light grey on black
      {0x0F, "\x1b[97;40m"},    // bright white
      {0x70, "\x1b[30;47m"},    // reverse
      {0x01, "\x1b[34;40m"},    // CGA blue is SGR 4
      {0x04, "\x1b[31;40m"},    // CGA red is SGR 1
      {0x02, "\x1b[32;40m"},    // green stays
      {0x03, "\x1b[36;40m"},    // cyan
      {0x06, "\x1b[33;40m"},    // brown/yellow
      {0x1E, "\x1b[93;44m"},    // yellow on blue
      {0x4C, "\x1b[91;41m"},    // bright red on red
      {0x9F, "\x1b[97;104m"},   // blink bit: bright blue background
      {0xF0, "\x1b[30;107m"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_sgr(c.attribute), c.sgr) << int(c.attribute);
}

// Codes below 32 and code 127 are control characters in ASCII but have pictures here, so they must
// be translated and not sent to the terminal as they are. Code 0 shows as a blank.
TEST_F(DisplayTest, Cp437CharactersShowTheirGlyphs) {
  struct {
    uint8_t character;
    char32_t glyph;
  } cases[] = {
      {0, U' '},       {1, U'\u263A'},  {4, U'\u2666'},  {10, U'\u25D9'}, {13, U'\u266A'},
      {27, U'\u2190'}, {31, U'\u25BC'}, {'A', U'A'},     {127, U'\u2302'}, {0x80, U'\u00C7'},
      {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xBB, U'\u2557'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_glyph(c.character), c.glyph) << int(c.character);
}

TEST_F(DisplayTest, FirstRenderClearsAndPaintsEveryCell) {
  display_put_cell(0, 0, 0xC9, 0x1F);
  std::string out = display_render();
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
  // The clearing leaves the cursor at the top left: the first cell needs no move.
  EXPECT_EQ(out.find("\x1b[0m\x1b[H\x1b[2J\x1b[97;44m\xe2\x95\x94"), 0u);
  // 1999 further blanks, each one byte after the first SGR change back to grey.
  size_t blanks = 0;
  // The escape sequences hold no spaces, so each space counted is one blank cell: 25 rows of 80
  // make 2000, less the corner drawn above.
  for (char c : out) blanks += c == ' ';
  EXPECT_EQ(blanks, 1999u);
  EXPECT_EQ(display_render(), "");  // nothing changed since
}

TEST_F(DisplayTest, RefreshSendsOnlyChangedCellsAndTheCursor) {
  display_render();
  // Cells count from 0 and terminal positions from 1, so row 5, column 10 is reached by 6;11. Grey
  // on black is still in force from the first render, so "AB" needs no colour sequence.
  display_put_cell(5, 10, 'A', 0x07);
  display_put_cell(5, 11, 'B', 0x07);
  display_put_cell(7, 0, 'C', 0x70);
  display_put_cell(8, 0, ' ', 0x07);  // as it already is: not sent
  bios_set_cursor(7, 1);
  // The colours of the last cell sent stay in force; the cursor is left just past "C".
  EXPECT_EQ(display_render(), "\x1b[6;11HAB\x1b[8;1H\x1b[30;47mC");
  bios_set_cursor(0, 0);
  EXPECT_EQ(display_render(), "\x1b[1;1H");
  display_invalidate();
  EXPECT_GT(display_render().size(), 2000u);
}

// Typed characters, changed words and rows: only what differs, each move in its shortest
// form, colours only where they change.
TEST_F(DisplayTest, RefreshSendsNoRedundantMovesOrColours) {
  // The cases below build on each other: each starts from the cells, colours and cursor left by
  // the one before, so they can't be reordered or run alone. The dots fill columns 6 to 25 of row
  // 22.
  for (int c = 0; c < 20; ++c) display_put_cell(22, 6 + c, '.', 0x70);
  bios_set_cursor(22, 6);
  display_render();
  struct Case {
    const char* what;
    void (*change)();
    const char* bytes;
  } cases[] = {
      {"one character at the cursor, which moves on",
       [] {
         display_put_cell(22, 6, 'a', 0x70);
         bios_set_cursor(22, 7);
       },
       "\x1b[30;47ma"},
      {"the cursor moved over two cells: sending them again is shorter",
       [] { bios_set_cursor(22, 9); }, ".."},
      {"the cursor moved over eleven cells: a column move", [] { bios_set_cursor(22, 20); }, "\x1b[21G"},
      {"short unchanged gaps in the colours in force are sent again",
       [] {
         // The terminal's cursor is at column 20. Its dot is sent again to reach column 21, and
         // the dots at 22 and 23 are sent again to reach 24, since that is shorter than a move.
         display_put_cell(22, 21, 'b', 0x70);
         display_put_cell(22, 24, 'c', 0x70);
         bios_set_cursor(22, 25);
       },
       ".b..c"},
      {"a gap in other colours and a long gap are jumped, backwards too",
       [] {
         // Column 6 between the two changes holds the reversed "a", so sending it again would need
         // two colour changes. A column move to 8 skips it, and the last move puts the cursor back
         // at column 25.
         display_put_cell(22, 5, 'x', 0x07);
         display_put_cell(22, 7, 'y', 0x07);
       },
       "\x1b[6G\x1b[37;40mx\x1b[8Gy\x1b[26G"},
      {"the next rows: a line feed, with a carriage return or a column move",
       [] {
         // The line feed keeps column 25, so a column move must follow it. For column 0 of the
         // next row a carriage return does the same in one byte.
         display_put_cell(23, 5, 'p', 0x07);
         display_put_cell(24, 0, 'q', 0x07);
       },
       "\n\x1b[6Gp\r\nq\x1b[23;26H"},
      {"rows further apart: full moves, and the cursor is not hidden (one write carries it all)",
       [] {
         display_put_cell(20, 0, '-', 0x07);
         display_put_cell(22, 0, 'm', 0x07);
       },
       "\x1b[21;1H-\x1b[23;1Hm\x1b[26G"},
      {"the column past the last is a pending wrap: a full move from there",
       [] {
         // After a character in column 79 the terminal holds its wrap back, so a relative move
         // from there can't be relied on and the next cell gets a full position.
         display_put_cell(21, 79, 'e', 0x07);
         display_put_cell(22, 1, 'f', 0x07);
         bios_set_cursor(21, 0);
       },
       "\x1b[22;80He\x1b[23;2Hf\x1b[22;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_EQ(display_render(), c.bytes);
  }
  // A repaint trusts nothing: colours and position are sent again.
  display_invalidate();
  display_put_cell(0, 0, 'z', 0x70);
  const std::string out = display_render();
  EXPECT_EQ(out.find("\x1b[0m\x1b[H\x1b[2J\x1b[30;47mz"), 0u);
  EXPECT_EQ(out.substr(out.size() - 7), "\x1b[22;1H");
}

TEST_F(DisplayTest, TeletypeWrapsScrollsAndKeepsCellAttributes) {
  // A count of 0 blanks the whole rectangle, here the entire display, in 0x1E.
  bios_scroll_up(0, 0, 24, 79, 0, 0x1E);
  bios_set_cursor(24, 78);
  // "y" fills the last cell, so the display scrolls and "x" and "y" end up in row 23. Teletype
  // takes no attribute: each character keeps the one its cell had.
  for (uint8_t c : {'x', 'y', 'z'}) bios_teletype(c);
  EXPECT_EQ(display_cell(23, 78), 0x1E00 | 'x');
  EXPECT_EQ(display_cell(23, 79), 0x1E00 | 'y');
  EXPECT_EQ(display_cell(24, 0), 0x1E00 | 'z');
  int row, column;
  bios_get_cursor(&row, &column);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 1);
  // The first backspace reaches column 0 and the second stays there. The line feed below then
  // scrolls, which shows that the row was still 24.
  for (uint8_t c : {'\b', '\b', '\r', '\a'}) bios_teletype(c);
  bios_get_cursor(&row, &column);
  EXPECT_EQ(column, 0);
  bios_teletype('\n');
  EXPECT_EQ(display_cell(22, 78), 0x1E00 | 'x');
  EXPECT_EQ(display_cell(24, 0), 0x1E20);
  std::string out = display_render();
  // The bell changes no cell, so it has to travel with the next render, after the cell bytes.
  EXPECT_EQ(out.back(), '\a');
}

TEST_F(DisplayTest, ScrollMovesTheRectangleOnly) {
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column)
      display_put_cell(row, column, static_cast<uint8_t>('a' + row), 0x07);
  // Rows 1 to 3 hold b, c and d. Moving up by one leaves c, d and a blank row in the fill
  // attribute.
  bios_scroll_up(1, 1, 3, 3, 1, 0x70);
  EXPECT_EQ(display_cell(1, 1) & 0xFF, 'c');
  EXPECT_EQ(display_cell(2, 2) & 0xFF, 'd');
  EXPECT_EQ(display_cell(3, 3), 0x7020);
  EXPECT_EQ(display_cell(3, 0) & 0xFF, 'd');  // outside the rectangle
  EXPECT_EQ(display_cell(4, 1) & 0xFF, 'e');
  // A count larger than the five rows of the rectangle blanks all of it.
  bios_scroll_up(0, 0, 4, 4, 9, 0x07);
  EXPECT_EQ(display_cell(0, 0), kBlankCell);
}

TEST_F(DisplayTest, CellWritersIgnoreCellsOutsideTheDisplay) {
  display_put_cell(25, 0, 'X', 0x07);
  display_put_cell(0, 80, 'X', 0x07);
  display_put_cell(-1, 0, 'X', 0x07);
  // A read outside the display gives 0, which differs from a blank cell.
  EXPECT_EQ(display_cell(25, 0), 0);
  bios_set_cursor(3, 4);
  // Unlike teletype, this call sets the attribute and leaves the cursor where it is.
  bios_write_char_attr('Q', 0x4F);
  EXPECT_EQ(display_cell(3, 4), 0x4F00 | 'Q');
  int row, column;
  bios_get_cursor(&row, &column);
  EXPECT_EQ(column, 4);
}

TEST_F(DisplayTest, OnlyTheColourAdapterAnswers) {
  EXPECT_TRUE(display_memory_present(0xB800));
  EXPECT_FALSE(display_memory_present(0xB000));
  set_display_memory_present_for_tests(0xB000, true);
  set_display_memory_present_for_tests(0xB800, false);
  EXPECT_TRUE(display_memory_present(0xB000));
  EXPECT_FALSE(display_memory_present(0xB800));
}

}  // namespace
