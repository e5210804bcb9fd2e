// The item table in memory: occurrence shifts, binding, painting texts and lines, showing
// and blanking fields, limits and decimals.
#include <string>

#include "core/app_state.h"
#include "core/numbers.h"
#include "screen/screen_print.h"
#include "tests/unit/screen_formats/screen_format_fixture.h"

namespace {

// Each test builds items as local values, hands them to use(), which appends the end marker and
// makes them the loaded table, then runs the screen-format routines on it. Results are checked
// through return codes, pointers, table bytes and the cells of the test display. Index 0 is the
// first screen's header, so at(1) is the item after it. Value pointers are set through at() after
// use(), because at() reaches the loaded table and not the local items.
struct Shift {
  int16_t row, col;
  bool operator==(const Shift&) const = default;
};

Shift shift_of(int16_t screen, int16_t occurrence) {
  // No case expects -99, so an output that first_field leaves unwritten shows as a mismatch.
  Shift s{-99, -99};
  first_field(screen, occurrence, &s.row, &s.col);
  return s;
}

// A shift is the pair's position minus the field's own, and occurrence n uses pair n - 1. On
// screen 5 the field stands at (4, 10), so occurrence 3 takes pair (6, 12) and shifts by (2, 2).
// Three additional occurrences make four in all, and higher numbers wrap: 6 acts as 2.
TEST_F(ScreenFormatTest, OccurrenceShifts) {
  ScreenItem repeating = field(5, 4, 10, 1, 5, 'I');
  put_be32(&repeating.at(kFieldRepeats), 1);
  // Rows 5 to 16 in the field's own column, so pair i shifts by i rows. Screen 6 continues in a
  // second item, whose first pair is number 13.
  std::vector<std::pair<uint8_t, uint8_t>> twelve;
  for (uint8_t i = 1; i <= 12; ++i) twelve.emplace_back(4 + i, 10);
  ScreenItem long_repeat = field(6, 4, 10, 1, 5, 'I');
  put_be32(&long_repeat.at(kFieldRepeats), 1);
  ScreenItem short_repeat = long_repeat;
  short_repeat.screen = 7;
  ScreenItem still = field(8, 4, 10, 1, 5, 'I');   // no repetition flag
  use({header(5, 2, 0, 20, 79), repeating, field(5, 4, 20, 2, 5, 'I'),
       repeat(5, 4, 10, 3, {{5, 10}, {6, 12}, {7, 8}}),
       header(6, 2, 0, 20, 79), long_repeat, repeat(6, 4, 10, 14, twelve),
       repeat(6, 4, 10, 0, {{20, 30}, {21, 31}}),
       header(7, 2, 0, 20, 79), short_repeat, repeat(7, 4, 10, 20, twelve),
       header(8, 2, 0, 20, 79), still, repeat(8, 4, 10, 3, {{5, 10}})});
  const struct {
    int16_t screen, occurrence;
    Shift shift;
  } cases[] = {
      {5, 0, {0, 0}},  {5, 1, {0, 0}},  {5, 2, {1, 0}},   {5, 3, {2, 2}},  {5, 4, {3, -2}},
      {5, 5, {0, 0}},  {5, 6, {1, 0}},  {5, -3, {0, 0}},
      {6, 13, {12, 0}}, {6, 14, {16, 20}}, {6, 15, {17, 21}}, {6, 16, {0, 0}},
      {7, 14, {0, 0}},  // pair 13 lies beyond the screen's repetition items: no shift
      {8, 2, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shift_of(c.screen, c.occurrence), c.shift) << c.screen << " " << c.occurrence;
  EXPECT_EQ(shift_of(6, 6), shift_of(6, 6));
  EXPECT_EQ(shift_of(5, 6), shift_of(5, 2));
  // Neither is initialised: first_field has to write the shift even when it returns null.
  int16_t r, c;
  EXPECT_EQ(first_field(9, 2, &r, &c), nullptr);   // no such screen
  EXPECT_EQ(r, 0);
}

TEST_F(ScreenFormatTest, BindingByVariableNumber) {
  uint8_t slot1[8] = {}, slot2[8] = {};
  use({header(3, 2, 0, 20, 79), field(3, 4, 10, 1, 5, 'I'), field(3, 5, 10, 2, 5, 'I'),
       header(4, 2, 0, 20, 79)});
  at(1).value = slot1;
  at(2).value = slot2;
  int16_t variable = 0;
  // A number absent from the screen gives 46 and leaves both pointers as they were.
  EXPECT_EQ(bind_value('S', 3, 9, &variable), 46);
  EXPECT_EQ(at(1).value, slot1);
  EXPECT_EQ(at(2).value, slot2);
  EXPECT_EQ(bind_value('S', 4, 1, &variable), 42);   // the screen has no field
  EXPECT_EQ(bind_value('S', 3, 2, &variable), 0);
  EXPECT_EQ(at(1).value, slot1);
  EXPECT_EQ(at(2).value, &variable);
  EXPECT_EQ(value_pointer('S', 3, 2), &variable);
  EXPECT_EQ(value_pointer('S', 3, 7), nullptr);
  EXPECT_EQ(bind_value('R', 3, 2, &variable), 42);   // no report engine bound
}

TEST_F(ScreenFormatTest, TextsAndLines) {
  ScreenItem text = item(2, ITEM_TEXT, 3, 5);
  std::memcpy(&text.at(kTextStart), "A|B~C", 5);
  text.at(kItemAttr) = 'H';
  ScreenItem across = item(2, ITEM_LINE, 4, 0);
  across.at(kLineLastRow) = 4;
  across.at(kLineLastCol) = 9;
  across.at(kLineString) = '~';
  // The last row is included: rows 5 to 7 get the bar and row 8 stays blank.
  ScreenItem bar = item(2, ITEM_LINE, 5, 1);
  bar.at(kLineLastRow) = 7;
  bar.at(kLineString) = '|';
  auto numbered = [&](uint8_t col, uint8_t step) {
    ScreenItem it = item(2, ITEM_LINE, 10, col);
    it.at(kLineLastRow) = 15;
    it.at(kLineStep) = step;
    std::memcpy(&it.at(kLineString), "8", 2);
    it.at(kLineNumberWidth) = 3;
    return it;
  };
  // From column 70 only ten cells remain on the row, so the painted text ends with J in column 79.
  ScreenItem wide = item(2, ITEM_TEXT, 6, 70);
  std::memcpy(&wide.at(kTextStart), "ABCDEFGHIJKLMNOPQRSTUVWXY", 25);   // no terminator
  ScreenItem after_fields = item(2, ITEM_TEXT, 20, 0);
  std::memcpy(&after_fields.at(kTextStart), "late", 5);
  use({header(2, 2, 0, 20, 79), text, across, bar, numbered(20, 255), numbered(30, 254), wide,
       field(2, 18, 0, 1, 4, 'I'), after_fields});
  for (int pass = 0; pass < 2; ++pass) {   // the substitutions in the table paint the same
    paint_screen(2);
    const std::string v(1, static_cast<char>(box_char(0))), h(1, static_cast<char>(box_char(1)));
    EXPECT_EQ(display_text(3, 5, 5), "A" + v + "B" + h + "C");
    EXPECT_EQ(display_attr(3, 5), video_stations::kPcAttributes[1]);
    EXPECT_EQ(display_text(4, 0, 11), std::string(10, h[0]) + " ");
    for (int row = 5; row <= 7; ++row) EXPECT_EQ(display_text(row, 1, 1), v);
    EXPECT_EQ(display_text(8, 1, 1), " ");
    for (int row = 10; row <= 15; ++row)   // step 255 numbers every row
      EXPECT_EQ(display_text(row, 20, 3), std::string(row < 12 ? "  " : " ") + std::to_string(row - 2));
    const char* every_second[] = {"  8", "   ", "  9", "   ", " 10", "   "};
    for (int row = 10; row <= 15; ++row) EXPECT_EQ(display_text(row, 30, 3), every_second[row - 10]);
    EXPECT_EQ(display_text(6, 70, 10), "ABCDEFGHIJ");
    EXPECT_EQ(display_text(20, 0, 4), "    ");   // texts after the fields are not painted
  }
}

TEST_F(ScreenFormatTest, ShowingFields) {
  int16_t zero = 0, count = -42;
  double amount = 1234.5;
  char name[] = "Smith";
  ScreenItem money = field(1, 5, 0, 3, 10, 'D');
  money.at(kFieldDecimals) = 2;
  ScreenItem hidden = field(1, 6, 0, 4, 6, 'T', 'N');
  ScreenItem edge = field(1, 8, 75, 5, 20, 'T');   // runs past column 79
  use({header(1, 2, 0, 20, 79), field(1, 4, 0, 1, 5, 'I', 'Z'), field(1, 4, 10, 2, 5, 'I'), money,
       hidden, edge});
  at(1).value = &zero;
  at(2).value = &count;
  at(3).value = &amount;
  at(4).value = name;
  at(5).value = name;
  // The x fill tells cells the routines leave alone from cells they blank.
  for (int row = 4; row <= 8; ++row) screen_print_at(static_cast<int16_t>(row), 0, ATTR_NORMAL, "%80r", 'x');
  show_fields(1, 0);
  EXPECT_EQ(display_text(4, 0, 5), "     ");   // Z with 0 shows blanks
  // The last cell is the sign column: -42 in width 5 ends in a minus, and 1234.5 in width 10 ends
  // in a blank.
  EXPECT_EQ(display_text(4, 10, 5), "  42-");
  EXPECT_EQ(display_text(5, 0, 10), "  1234.50 ");
  EXPECT_EQ(display_text(6, 0, 6), "xxxxxx");  // not a shown field
  EXPECT_EQ(display_text(8, 75, 5), "Smith");
  EXPECT_EQ(display_text(8, 74, 1), "x");
  // This is the field show_fields skipped; formatting it directly still works and pads the name to
  // its width of 6.
  EXPECT_EQ(show_field(&at(4), -1, -1), 0);   // formats only
  EXPECT_STREQ(scratch_text, "Smith ");
  EXPECT_EQ(display_text(6, 0, 6), "xxxxxx");
  clear_fields(1, 0);
  EXPECT_EQ(display_text(4, 10, 5), "     ");
  EXPECT_EQ(display_attr(4, 10), video_stations::kPcAttributes[1]);
  EXPECT_EQ(display_text(6, 0, 6), "      ");
  clear_screen_area(1);
  EXPECT_EQ(display_text(20, 0, 80), std::string(80, ' '));
  EXPECT_EQ(display_text(21, 0, 1), " ");
}

TEST_F(ScreenFormatTest, LimitsAndDecimals) {
  ScreenItem range = item(1, ITEM_RULE, 4, 0);
  range.at(kRuleKind) = 'F';
  put_be16(&range.at(kRuleVariable), 3);
  ScreenItem fixed = range;
  fixed.at(kRuleKind) = 'R';
  put_be16(&fixed.at(kRuleVariable), 4);
  ScreenItem classed = field(1, 4, 0, 1, 8, 'D');
  classed.at(kFieldDecimalClass) = 2;
  classed.at(kFieldDecimals) = NO_SIGN_COLUMN | 4;
  ScreenItem plain = field(1, 5, 0, 2, 8, 'D');
  plain.at(kFieldDecimals) = 3;
  use({header(1, 2, 0, 20, 79), classed, plain, range, fixed});
  EXPECT_EQ(set_field_limits(1, 3, "1", "123456789012345"), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&at(3).at(kRuleLow))), "1");
  // The 15 characters are cut to kRuleLimitLength, here 12. The text then fills the limit, so it
  // is compared by length and not up to a terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&at(3).at(kRuleHigh)), kRuleLimitLength), "123456789012");
  EXPECT_EQ(at(3).at(kRuleVariable), 0);   // the variable number stays
  EXPECT_EQ(set_field_limits(1, 4, "1", "2"), 46);   // not a settable range
  // Class 2 takes the second entry, so 5 replaces 4 while the NO_SIGN_COLUMN bit is kept. The
  // plain field has class 0 from its zeroed item and keeps its 3 decimals.
  const uint8_t table[5] = {1, 5, 0, 0, 0};
  set_decimal_places(table);
  EXPECT_EQ(at(1).at(kFieldDecimals), NO_SIGN_COLUMN | 5);
  EXPECT_EQ(at(2).at(kFieldDecimals), 3);
}

}  // namespace
