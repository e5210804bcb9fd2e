// The formatting engine: every conversion, fill and cut rule through the buffer front end,
// the floating conversion, and the bounds of the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/format.h"

namespace {

std::string fmt(const char* format, const FormatArgs& args) {
  char out[300];
  format_string_args(out, sizeof out, format, args);
  return out;
}
template <class... A>
std::string F(const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  return fmt(format, FormatArgs{list, sizeof...(A)});
}

struct Case {
  std::string got;
  const char* expected;
};

TEST(FormatEngine, IntegersFillAndCut) {
  const Case cases[] = {
      {F("%-5d|", 42), "42   |"},
      {F("%05d", 42), "00042"},
      {F("%05d", -42), "00-42"},          // zero fill goes before the sign
      {F("%.2d", 987), "98"},             // precision cuts numbers, keeping the first digits
      {F("%2d", 12345), "12345"},         // a narrow width never cuts
      {F("%04x", -1), "ffff"},
      {F("%d", -1), "-1"},
      {F("%d", 70000), "4464"},           // 16 bits without l
      {F("%d", 40000), "-25536"},
      {F("%ld", 70000), "70000"},
      {F("%ld", -2147483647L - 1), "-2147483648"},
      {F("%u", -1), "65535"},
      {F("%lu", -1), "4294967295"},
      {F("%o", 8), "10"},
      {F("%lo", -1), "37777777777"},
      {F("%lx", 0x12345678L), "12345678"},
      {F("%*d|", 5, 42), "   42|"},
      {F("%-*d|", 4, 7), "7   |"},
      {F("%-05d|", 42), "42   |"},        // 0 has no effect when left-justified
      {F("%0-5d", 42), "-5d"},            // a '-' after the '0' is the conversion character
      {F("%d", 2.9), "2"},                // a real read by an integer conversion
      {F("%d"), "0"},                     // a missing argument reads as 0
      {F("%d", "text"), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatEngine, CharactersStringsAndRepetition) {
  const Case cases[] = {
      {F("[%3c]", 0), "[  ]"},            // character 0 counts for the fill, shows nothing
      {F("%c", 0x141), "A"},              // the low byte
      {F("%10r", '-'), "----------"},
      {F("%-10r", '-'), "----------"},    // always right-justified
      {F("%R", '*'), ""},
      {F("%5s", "abcdefghij"), "abcdefghij"},
      {F("%.5s", "abcdefghij"), "abcde"},
      {F("%-*.*s|", 4, 4, "ab"), "ab  |"},
      {F("%-*.*s|", 4, 4, "abcdef"), "abcd|"},
      {F("%.*s", 3, "abcdef"), "abc"},
      {F("%.s|", "abc"), "|"},            // "." without digits is precision 0
      {F("[%s]", 5), "[]"},               // a non-text argument reads as ""
      {F("[%s]"), "[]"},
      {F("[%s]", static_cast<const char*>(nullptr)), "[]"},
      {F("%%"), "%"},
      {F("%5%"), "    %"},
      {F("%q"), "q"},
      {F("abc%"), "abc"},                 // a final % ends the output
      {F("ab%5"), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // Literal text and fills longer than the engine's runs reach the sink whole and in order.
  const std::string literal(130, 'a');
  EXPECT_EQ(F((literal + "%140r|%s").c_str(), '-', "end"), literal + std::string(140, '-') + "|end");
}

TEST(FormatEngine, FloatingConversions) {
  const Case cases[] = {
      {F("%*.*lf%c", 12, 2, 1234.567, '-'), "     1234.57-"},
      {F("%.2f", 1234.567), "1234.57"},
      {F("%.2f", -1234.567), "-1234.57"},
      {F("%.2f", 0.006), "0.01"},
      {F("%.2f", 0.004), "0.00"},
      {F("%.2f", 0.0), "0.00"},
      {F("%.2f", 0.0001), "0.00"},
      {F("%.0f", 2.5), "3"},
      {F("%.0f", 0.6), "1"},
      {F("%.0f", 0.4), "0"},
      {F("%.1f", 0.05), "0.1"},
      {F("%.1f", 0.96), "1.0"},
      {F("%.3f", 0.0123), "0.012"},
      {F("%f", 2), "2.000000"},           // an integer argument converts to double
      {F("%f"), "0.000000"},
      {F("%30.6lf", 2.345), "                      2.345000"},
      {F("%.2e", 0.000123), "1.23e-04"},
      {F("%e", 1e100), "1.000000e+100"},
      {F("%.2e", 0.0), "0.00e+00"},
      {F("%.1e", -25.0), "-2.5e+01"},
      {F("%.2f", 1e20), "100000000000000000000.00"},  // digits from the 17th on are 0
      {F("%.5s|", 3.14159), "|"},         // a real read as text
      {F("%.2f|", 3.14159), "3.14|"},     // the precision does not cut floating text
      {F("%g", 0.0001), "0.0001"},
      {F("%g", 100.0), "100"},
      {F("%g", 123456789.0), "1.23457e+08"},
      {F("%g", 0.00001234), "1.234e-05"},
      {F("%f", INFINITY), "inf"},
      {F("%f", -INFINITY), "-inf"},
      {F("%f", NAN), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatEngine, LongFloatingTextsStayInTheirBuffer) {
  char out[300];
  format_string(out, "%f", 1e300);                  // f text would pass 255 characters
  EXPECT_STREQ(out, "1.000000e+300");
  format_string(out, "%.300f", 1.5);                // precision capped to fit
  EXPECT_LT(std::string(out).size(), 256u);
  EXPECT_EQ(std::string(out).substr(0, 4), "1.50");
  char buffer[256];
  EXPECT_LT(format_double(-1e-300, buffer, 1000, 0), 256);
  EXPECT_LT(format_double(1e308, buffer, 1000, 1), 256);
  EXPECT_LT(format_double(-1.7e308, buffer, 1000, 2), 256);
}

TEST(FormatEngine, BufferIsBoundedAndTerminated) {
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(format_string(small, "%s", "abcdef"), 6);   // the count counts dropped output
  EXPECT_STREQ(small, "abc");
  char one[1] = {'x'};
  format_string(one, "%10r", '*');
  EXPECT_EQ(one[0], '\0');
  char big[8];
  EXPECT_EQ(format_string(big, "%-*.*s", 3, 3, "abcdef"), 3);
  EXPECT_STREQ(big, "abc");
}

TEST(FormatEngine, EmitCountsWhatTheSinkReceives) {
  std::string got;
  auto sink = [](const char* text, int length, void* context) {
    static_cast<std::string*>(context)->append(text, static_cast<size_t>(length));
  };
  const FormatArg list[] = {FormatArg(0), FormatArg(80), FormatArg(' ')};
  int16_t count = format_emit(sink, &got, "a%3cb%*r", FormatArgs{list, 3});
  EXPECT_EQ(count, 84);
  EXPECT_EQ(got.size(), 84u);
  EXPECT_EQ(got.substr(0, 4), "a  b");
}

}  // namespace
