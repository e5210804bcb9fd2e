// Hour quantities by the four combinations of the company's hour flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "payroll/control_values.h"
#include "payroll/hours.h"

namespace {

// Checks formatting, parsing and adding of hour quantities under the company's two hour flags, and
// the largest amount by decimals. The first flag says how a value is held: 7.30 is seven hours
// thirty minutes when it is set and 7.3 hours when it is not. The second decides only how hours
// are displayed. Both sit in the global control record, so each hours test calls set_flags before
// it formats, parses or adds.
void set_flags(bool held_as_minutes, bool shown_hhmm) {
  payroll_control().hours_as_minutes = held_as_minutes;
  payroll_control().hours_shown_hhmm = shown_hhmm;
}

std::string formatted(double value, int16_t width) {
  char buffer[32] = {};
  format_hours(buffer, value, width);
  return buffer;
}

TEST(FormatHours, ByFlagsAndForm) {
  // A positive width asks for the display form and a negative one for the storage form. The last
  // position is kept for the sign, blank or minus. In the last row, 2.996 held as minutes is 2
  // hours and 99.6 minutes; that rounds to 100 minutes and gives 3:40.
  struct Case {
    bool a, b;
    double value;
    int16_t width;
    const char* text;
  } cases[] = {
      {false, true, -1.5, 13, "        1:30-"},
      {false, false, -1.5, 13, "      1.5000-"},
      {true, true, 7.30, 13, "        7:30 "},
      {true, false, 7.30, 13, "      7.5000 "},
      // The storage form follows how hours are held, whatever the display says.
      {true, false, 7.30, -13, "        7:30 "},
      {false, true, 7.5, -13, "      7.5000 "},
      {false, true, 0.25, 12, "       0:15 "},
      {true, true, 0, 13, "        0:00 "},
      // Minutes that round to a whole hour carry into it, never "7:60".
      {false, true, 7.9999, 13, "        8:00 "},
      {true, true, 7.5999, 13, "        8:00 "},
      {true, true, -2.996, 13, "        3:40-"},
  };
  for (const Case& c : cases) {
    set_flags(c.a, c.b);
    EXPECT_EQ(formatted(c.value, c.width), c.text)
        << "A=" << c.a << " B=" << c.b << " value " << c.value << " width " << c.width;
  }
}

TEST(ParseHours, HeldAsMinutes) {
  set_flags(true, true);
  // A single digit after the colon counts as tens, so 7:3 is 7:30. Minutes of 60 or more carry:
  // 1:90 becomes 2.30 and 7:75 becomes 8.15. A semicolon or a point serves as well as the colon,
  // the minus may stand at either end, and empty text is zero.
  struct Case {
    const char* typed;
    double value;
  } cases[] = {
      {"7:3", 7.30}, {"-0:15", -0.15}, {"1:90", 2.30}, {"45-", -45.00}, {"7:75", 8.15},
      {"  8", 8.0},  {"2.45", 2.45},   {"3;05", 3.05}, {"", 0},
  };
  for (const Case& c : cases) {
    // parse_hours may rewrite its text, so it gets a writable copy and not the literal.
    char text[32];
    std::strcpy(text, c.typed);
    double value = -99;
    EXPECT_EQ(parse_hours(text, &value, 13), 0) << "typed '" << c.typed << "'";
    EXPECT_DOUBLE_EQ(value, c.value) << "typed '" << c.typed << "'";
  }
}

TEST(ParseHours, DecimalHoursAndTextRewrite) {
  set_flags(false, false);
  char text[32] = "  7.25";
  double value = 0;
  EXPECT_EQ(parse_hours(text, &value, 13), 0);
  EXPECT_DOUBLE_EQ(value, 7.25);
  EXPECT_STREQ(text, "7.25");
  std::strcpy(text, "1.33333-");
  // The value is rounded to four decimals, but the rewritten text keeps all five and only has its
  // minus moved to the front.
  EXPECT_EQ(parse_hours(text, &value, 13), 0);
  EXPECT_DOUBLE_EQ(value, -1.3333);
  EXPECT_STREQ(text, "-1.33333");
}

TEST(ParseHours, RoundTripThroughStorageForm) {
  for (bool a : {false, true}) {
    // The display flag is set opposite to the holding flag, so the value comes back only if the
    // storage form ignores the display. The fractions stay below .60 and are valid as minutes too.
    set_flags(a, !a);
    for (double v : {0.0, 1.15, 7.30, 12.45, -3.20}) {
      char text[32];
      format_hours(text, v, -13);
      double back = 0;
      EXPECT_EQ(parse_hours(text, &back, 13), 0) << text;
      EXPECT_NEAR(back, v, 1e-9) << "A=" << a << " " << v << " as '" << text << "'";
    }
  }
}

// What is not a hour quantity of the company's form, or does not fit the field, is refused
// with message 62 and leaves the value alone.
TEST(ParseHours, RefusesTextOfAnotherFormAndValuesTooLarge) {
  struct Case {
    bool a;
    const char* typed;
    int16_t width;
  } cases[] = {
      {false, "7:3", 13},     {false, "abc", 13},          {false, "7.5.1", 13},
      {false, "-", 13},       {false, "1 5", 13},          {false, "1234567890123", 13},
      {false, "10000000", 13}, {false, "1000000", 12},     {true, "7:300", 13},
      {true, "7:3:0", 13},    {true, "x7:30", 13},         {true, "7:-5", 13},
      {true, "1000000000", 13},
  };
  for (const Case& c : cases) {
    set_flags(c.a, c.a);
    char text[32];
    std::strcpy(text, c.typed);
    // A value no case could produce, to show that a refusal leaves the variable untouched.
    double value = -99;
    EXPECT_EQ(parse_hours(text, &value, c.width), 62) << "A=" << c.a << " typed '" << c.typed << "'";
    EXPECT_DOUBLE_EQ(value, -99) << c.typed;
  }
  // The largest values that still fit are taken.
  set_flags(false, false);
  // Seven digits, the point and four decimals take 12 places, and the sign the 13th. The clock
  // form below fills the width the same way with nine digits, a colon and two minutes.
  char largest[32] = "9999999.9999";
  double value = 0;
  EXPECT_EQ(parse_hours(largest, &value, 13), 0);
  EXPECT_DOUBLE_EQ(value, 9999999.9999);
  set_flags(true, true);
  char clock[32] = "999999999:59";
  EXPECT_EQ(parse_hours(clock, &value, 13), 0);
}

TEST(AddHours, ByHowHoursAreHeld) {
  // Held as minutes, 7.30 and 0.45 are 75 minutes past seven, so 8.15; held as decimals they are
  // simply 7.75. Decimal sums are rounded to four places: 1.33337 gives 1.3334.
  struct Case {
    bool a;
    double x, y, sum;
  } cases[] = {
      {true, 7.30, 0.45, 8.15},   {true, 0.45, 0.45, 1.30},   {true, 8.15, -0.45, 7.30},
      {true, -0.30, -0.45, -1.15}, {true, 12.00, 0, 12.00},   {false, 7.30, 0.45, 7.75},
      {false, 1.33333, 0.00004, 1.3334},
  };
  for (const Case& c : cases) {
    set_flags(c.a, c.a);
    EXPECT_NEAR(add_hours(c.x, c.y), c.sum, 1e-9) << "A=" << c.a << " " << c.x << " + " << c.y;
  }
  // Added one after another as a list's subtotals are, the minutes still carry.
  set_flags(true, true);
  double total = 0;
  // The running total goes 7.30, 8.15, 9.05, 10.00; a plain sum would give 8.80.
  for (double hours : {7.30, 0.45, 0.50, 0.55}) total = add_hours(total, hours);
  EXPECT_EQ(formatted(total, 13), "       10:00 ");
}

// The number of nines before the point is 11 less the decimals: nine for 2, eight for 3, eleven
// for 0.
TEST(MaxAmount, NinesByAmountDecimals) {
  EXPECT_DOUBLE_EQ(max_amount_for(2), 999999999.00);
  EXPECT_DOUBLE_EQ(max_amount_for(3), 99999999.00);
  EXPECT_DOUBLE_EQ(max_amount_for(0), 99999999999.00);
}

}  // namespace
