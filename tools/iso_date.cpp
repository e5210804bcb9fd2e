// ISO dates through the day count of the sources, which is the programs' own.
#include "tools/iso_date.h"

#include <cstdio>

#include "screen/dates.h"
#include "tools/field_value.h"

bool day_of_iso_date(const std::string& text, int32_t* day) {
  // `tail` catches a rest after the day: "2024-05-1x" gives four conversions instead of three and
  // is refused.
  int year = 0, month = 0, date = 0;
  char tail = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &date, &tail) != 3)
    return false;
  *day = day_number(year, month, date);
  return *day > 0;
}

// The separator tells the century, a '.' meaning 2000 and later, and the month stands first:
// "03.05.24" becomes "2024-03-05".
std::string iso_date_of_day(int32_t day) {
  if (day <= 0) return "";
  char system[16];
  format_date(day, system);
  const int century = system[2] == '.' ? 2000 : 1900;
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%.2s-%.2s", century + (system[6] - '0') * 10 + (system[7] - '0'), system,
                system + 3);
  return out;
}
