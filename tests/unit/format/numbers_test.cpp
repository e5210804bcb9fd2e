// Decimal rounding, amount and integer texts, number parsing and range tests, and the
// display text of field values by type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/numbers.h"

namespace {

// A decimal such as 9.995 has no exact double, so what decides is the printed digits, not the
// binary value. With 'N' a 5 goes away from zero, so 2.345 gives 2.35 and -2.345 gives -2.35. With
// 'C' or a blank the rest is cut, towards zero. With 'U', 1.0001 stays 1.00 because its third
// decimal is 0, while 1.0011 goes to 1.01.
TEST(RoundDecimal, OnThePrintedDigits) {
  const struct {
    double value;
    int16_t places;
    char mode;
    double expected;
  } cases[] = {
      {2.345, 2, 'N', 2.35},   {2.345, 2, 'U', 2.35},   {2.345, 2, 'C', 2.34},
      {-2.345, 2, 'N', -2.35}, {-2.345, 2, 'U', -2.35}, {-2.345, 2, ' ', -2.34},
      {1.0001, 2, 'U', 1.00},  {1.0011, 2, 'U', 1.01},  {9.995, 2, 'N', 10.00},
      {-9.995, 2, 'N', -10.0},  // the carry moves the sign one place left
      {999999.995, 2, 'N', 1000000.0},
      {0.5, 0, 'N', 1.0},      {2.4, 0, 'U', 3.0},      {-2.4, 0, 'U', -3.0},
      {2.6, 0, 'C', 2.0},      {123.4567891, 6, 'N', 123.456789},
      {0.12345, 4, 'N', 0.1235}, {0.0, 2, 'U', 0.0},
  };
  for (const auto& c : cases) {
    double v = c.value;
    // The value is rounded in place, so the row's input is copied first and stays available for
    // the failure message.
    round_decimal(&v, c.places, c.mode);
    EXPECT_DOUBLE_EQ(v, c.expected) << c.value << " " << c.places << " " << c.mode;
  }
  // Doubles near 1e300 lie much further apart than 0.01, so there are no decimals to round. The
  // exact comparison proves that the value comes back untouched.
  double huge = 1e300;
  round_decimal(&huge, 2, 'N');
  EXPECT_EQ(huge, 1e300);
}

// The width includes the sign column: at width 10, -1234.567 fills nine places with "  1234.57"
// and the tenth with '-', or with a blank when positive. 0x82 asks for 2 decimals with the sign in
// front instead. An amount that rounds to zero shows no sign. Integers too long for their columns
// keep their first digits, so 123456 at width 5 gives four digits and the sign column.
TEST(NumberText, AmountsAndIntegers) {
  char t[kNumberTextLength];
  const struct {
    // Lambdas without captures convert to this plain function pointer. Each returns a copy of the
    // text, so all rows can share the one buffer.
    std::string (*make)(char*);
    const char* expected;
  } cases[] = {
      {[](char* t) { format_amount(-1234.567, t, 10, 2, 'N'); return std::string(t); }, "  1234.57-"},
      {[](char* t) { format_amount(1234.567, t, 10, 2, 'N'); return std::string(t); }, "  1234.57 "},
      {[](char* t) { format_amount(1234.567, t, 10, 2, 'C'); return std::string(t); }, "  1234.56 "},
      {[](char* t) { format_amount(-1234.567, t, 10, 0x82, 'N'); return std::string(t); }, "  -1234.57"},
      {[](char* t) { format_amount(-0.001, t, 6, 2, 'N'); return std::string(t); }, " 0.00 "},
      {[](char* t) { format_amount(5.0, t, 4, 0, 'N'); return std::string(t); }, "  5 "},
      {[](char* t) { format_short(-32768, t, 6, 0); return std::string(t); }, "32768-"},
      {[](char* t) { format_short(-42, t, 6, 0); return std::string(t); }, "   42-"},
      {[](char* t) { format_short(0, t, 3, 0); return std::string(t); }, " 0 "},
      {[](char* t) { format_short(12345, t, 4, NO_SIGN_COLUMN); return std::string(t); }, "1234"},
      {[](char* t) { format_short(-7, t, 4, NO_SIGN_COLUMN); return std::string(t); }, "  -7"},
      {[](char* t) { format_long(-2147483647 - 1, t, 12, 0); return std::string(t); }, " 2147483648-"},
      {[](char* t) { format_long(123456, t, 5, 0); return std::string(t); }, "1234 "},
      {[](char* t) { format_long(123456, t, 8, NO_SIGN_COLUMN); return std::string(t); }, "  123456"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.make(t), c.expected);
  format_amount(1.0, t, 200, 2, 'N');   // a width beyond the line is cut, not overrun
  EXPECT_EQ(std::string(t).size(), 80u);
}

// The type letter must match the variable behind the pointer: double for 'D' and 'F', int16_t for
// 'I', int32_t for 'L'. Reading stops at the first character that does not fit, so "1,000" gives 1
// and "12abc" gives 12.
TEST(ParseNumber, SignsTypesAndFailures) {
  double d = 99;
  EXPECT_EQ(parse_number("12.50-", &d, 'D'), 0);
  EXPECT_DOUBLE_EQ(d, -12.5);
  const struct {
    const char* text;
    double expected;
  } doubles[] = {{"-3", -3}, {"  7.25  ", 7.25}, {"", 0}, {".5", 0.5}, {"+4", 4},
                 {"1,000", 1}, {"-", 0}, {"1e3", 1000}, {"12abc", 12}, {"-12.5-", -12.5}};
  for (const auto& c : doubles) {
    // Starting from 99 shows that a result of 0, as for the empty text, was really stored.
    d = 99;
    EXPECT_EQ(parse_number(c.text, &d, 'F'), 0) << c.text;
    EXPECT_DOUBLE_EQ(d, c.expected) << c.text;
  }
  int16_t i = 0;
  // Conversion to an integer cuts towards zero: -2.9 gives -2, not -3.
  EXPECT_EQ(parse_number("-2.9", &i, 'I'), 0);
  EXPECT_EQ(i, -2);
  int32_t l = 0;
  EXPECT_EQ(parse_number("123456.7", &l, 'L'), 0);
  EXPECT_EQ(l, 123456);
  // The next three calls fail with 21 and must leave this 5 in place, which is checked after them.
  d = 5;
  EXPECT_EQ(parse_number("abc", &d, 'D'), 21);
  EXPECT_EQ(parse_number("inf", &d, 'D'), 21);
  EXPECT_EQ(parse_number("12", &d, 'X'), 21);
  EXPECT_DOUBLE_EQ(d, 5);
  EXPECT_EQ(parse_number("-inf", &d, 'D'), 0);   // a sign, then nothing that reads: 0
  EXPECT_DOUBLE_EQ(d, 0);
}

// The arguments are low, value, high; 0 means inside and 1 outside or unreadable. Both bounds
// belong to the range: "5-" reads as -5 and equals the low bound. As texts, "5" would sort above
// "10" and the first row would fail.
TEST(InRange, AsNumbers) {
  EXPECT_EQ(in_range("1", "5", "10"), 0);
  EXPECT_EQ(in_range("1", "10", "10"), 0);
  EXPECT_EQ(in_range("1", "11", "10"), 1);     // numbers, not texts
  EXPECT_EQ(in_range("-5", "5-", "0"), 0);
  EXPECT_EQ(in_range("a", "5", "10"), 1);
  EXPECT_EQ(in_range("1", "x", "10"), 1);
}

// The pointer must lead to an object of the kind the type letter names, since the type is lost in
// the void pointer. For 'J', j_double tells a day number held as double from one held as int32_t.
std::string display(char type, const void* value, int16_t width, uint8_t decimals, char display,
                    int16_t print_mode = 0, bool j_double = false) {
  char t[kNumberTextLength];
  format_field_value(FieldValue{type, value, j_double}, t, width, decimals, 'N', display,
                     print_mode);
  return t;
}

TEST(FieldValueDisplay, ByType) {
  double zero = 0, amount = -1234.5, tiny = 0.00004, day = 61;
  int16_t i0 = 0, i = -42;
  int32_t l = 70000, serial = 36526;
  uint8_t y = 7, y0 = 0;
  EXPECT_EQ(display('D', &zero, 8, 2, 'Z'), "");
  EXPECT_EQ(display('D', &tiny, 8, 2, 'Z'), "");     // zero after rounding to 4 places
  EXPECT_EQ(display('D', &zero, 8, 2, 'D'), "   0.00 ");
  EXPECT_EQ(display('F', &amount, 10, 2, 'D'), "  1234.50-");
  EXPECT_EQ(display('I', &i0, 4, 0, 'Z'), "");
  EXPECT_EQ(display('I', &i, 4, 0, 'D'), " 42-");
  EXPECT_EQ(display('L', &l, 7, 0, 'D'), " 70000 ");
  EXPECT_EQ(display('J', &day, 10, 0, 'D', 0, true), "03/01/00  ");
  EXPECT_EQ(display('J', &serial, 8, 0, 'D'), "01.01.00");
  EXPECT_EQ(display('J', &zero, 8, 0, 'Z', 0, true), "");
  EXPECT_EQ(display('T', "ab", 6, 0, 'D'), "ab    ");
  EXPECT_EQ(display('Y', &y, 3, 0, 'D'), "  7");
  EXPECT_EQ(display('Y', &y0, 3, 0, 'Z'), "");
  EXPECT_EQ(display('C', "ab", 6, 0, 'D'), "");
  EXPECT_EQ(display('D', &amount, 0, 2, 'D'), "");   // width 0 shows nothing
}

// For codes 'D' and 'F' with a print mode, the number gets 9 of the 11 columns, which leaves two
// for a mark such as "CR". Shorter marks therefore give texts of 9 or 10 characters, while code
// 'X' fills all 11.
TEST(FieldValueDisplay, PrintModes) {
  double negative = -1234.5, positive = 1234.5, zero = 0;
  EXPECT_EQ(display('D', &negative, 11, 2, 'D', -1), "  1234.50-");
  EXPECT_EQ(display('D', &negative, 11, 2, 'D', -6), "  1234.50");
  EXPECT_EQ(display('D', &negative, 11, 2, 'D', -5), "( 1234.50)");
  EXPECT_EQ(display('D', &negative, 11, 2, 'D', -4), "  1234.50CR");
  EXPECT_EQ(display('D', &positive, 11, 2, 'F', -9), "( 1234.50)");   // negated, then -5
  EXPECT_EQ(display('D', &positive, 11, 2, 'D', -4), "  1234.50 ");
  EXPECT_EQ(display('D', &zero, 11, 2, 'F', -1), "");
  EXPECT_EQ(display('D', &negative, 11, 2, 'X', -1), "   1234.50-");  // other codes: full width
}

}  // namespace
