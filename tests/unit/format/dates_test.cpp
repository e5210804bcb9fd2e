// Dates: typed forms, the two centuries' leap rules, day numbers and their inverse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/dates.h"

namespace {

std::string normalised(const char* typed, const char* working) {
  char text[81];
  std::strcpy(text, typed);
  validate_date_text(text, working);
  return text;
}

TEST(ValidateDate, TypedForms) {
  const struct {
    const char* typed;
    const char* working;
    const char* expected;
  } cases[] = {
      {"0315", "06.10.24", "03.15.24"},      // year and separator from the working date
      {"0315", "06/10/85", "03/15/85"},
      {"03.15", "06/10/85", "03.15.85"},     // separator typed, year from the working date
      {"03/15", "06.10.24", "03/15/24"},
      {"03-15", "06.10.24", "03/15/24"},
      {"031585", "06.10.24", "03.15.85"},    // separator from the working date
      {"031585", "06/10/24", "03/15/85"},
      {"03-15-85", "06.10.24", "03/15/85"},  // any separator but "." is the 1900s
      {"03.15.85", "06/10/24", "03.15.85"},
      {"0315  ", "06/10/85", "03/15/85"},    // trailing blanks
      {".", "06.10.24", "06.10.24"},
      {".x", "06/10/24", "06/10/24"},
      {"0315851", "06/10/85", "00/00/00"},   // seven characters
      {"031", "06/10/85", "00/00/00"},
      {"", "06/10/85", "00/00/00"},
      {"1315", "06/10/85", "00/00/00"},
      {"0015", "06/10/85", "00/00/00"},
      {"0230", "06/10/85", "00/00/00"},
      {"0431", "06/10/85", "00/00/00"},
      {"0400", "06/10/85", "00/00/00"},
      {"ab15", "06/10/85", "00/00/00"},
      {"02/29/00", "06/10/85", "02/29/00"},  // 1900s: 00 is a leap year
      {"02.29.00", "06/10/85", "00/00/00"},  // 2000s: 00 is not
      {"02.29.04", "06/10/85", "02.29.04"},
      {"02/29/01", "06/10/85", "00/00/00"},
      {"0229", "06.10.00", "00/00/00"},
      {"0229", "06/10/00", "02/29/00"},
      {"0315", nullptr, "03/15/00"},         // no working date: as "00/00/00"
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalised(c.typed, c.working), c.expected) << c.typed << " " << c.working;
}

TEST(DayNumbers, KnownValues) {
  const struct {
    const char* text;
    int32_t day;
  } cases[] = {{"01/01/00", 1},      {"02/29/00", 60},     {"03/01/00", 61},
               {"12/31/99", 36525},  {"01.01.00", 36526},  {"02.28.00", 36584},
               {"03.01.00", 36585},  {"02.29.04", 38045},  {"12.31.99", 73049}};
  char text[9];
  for (const auto& c : cases) {
    EXPECT_EQ(date_serial(c.text), c.day) << c.text;
    format_date(c.day, text);
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(date_serial("00/00/00"), 0);
  format_date(80000, text);
  EXPECT_STREQ(text, "12.31.99");
  format_date(0, text);
  EXPECT_STREQ(text, "00/00/00");
  format_date(-5, text);
  EXPECT_STREQ(text, "00/00/00");
}

TEST(DayNumbers, InverseOverTheWholeRange) {
  char text[9];
  char check[81];
  int32_t previous_month_day = 0;
  for (int32_t n = 1; n <= kLastDayNumber; ++n) {
    format_date(n, text);
    ASSERT_EQ(date_serial(text), n) << text;
    std::strcpy(check, text);
    validate_date_text(check, "01/01/00");
    ASSERT_STREQ(check, text);   // every date produced is a valid date
    int32_t month_day = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[3] - '0') * 10 +
                        (text[4] - '0');
    if (month_day != 101) {
      ASSERT_GT(month_day, previous_month_day) << text;
    }
    previous_month_day = month_day;
  }
}

}  // namespace
