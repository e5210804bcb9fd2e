// Two-digit-year dates whose separator tells the century, and day numbers. Years count with
// their own leap rule per century: in the 1900s every year divisible by four is a leap year,
// 00 included; in the 2000s the same except 00. Stored day numbers depend on this count.
#include "screen/dates.h"

#include <cstring>

#include "core/format.h"
#include "core/app_state.h"

namespace {

constexpr int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kDaysOf1900s = 36525;
constexpr const char* kNoDate = "00/00/00";

// The forms a date is typed in, by length: where the day and the year stand (the working
// date's year when none is typed), and whether a separator follows the month (else the
// working date's tells the century).
struct DateForm {
  size_t length;
  int day_at;
  int year_at;  // -1: the working date's
  bool separated;
};
constexpr DateForm kDateForms[] = {{4, 2, -1, false}, {5, 3, -1, true}, {6, 2, 4, false}, {8, 3, 6, true}};

bool leap_year(int year, bool twenty_first) { return year % 4 == 0 && !(twenty_first && year == 0); }

int month_length(int month, int year, bool twenty_first) {
  return month == 2 && leap_year(year, twenty_first) ? 29 : kDaysInMonth[month];
}

// The number in two characters (leading blanks, then digits; anything else ends it).
int two_digits(const char* p) {
  int n = 0;
  int i = 0;
  while (i < 2 && p[i] == ' ') ++i;
  for (; i < 2 && p[i] >= '0' && p[i] <= '9'; ++i) n = n * 10 + (p[i] - '0');
  return n;
}

}  // namespace

void validate_date_text(char* text) { validate_date_text(text, working_date()); }

// A station without a working date works as if under "00/00/00".
void validate_date_text(char* text, const char* working) {
  const char* today = working != nullptr && std::strlen(working) >= 8 ? working : kNoDate;
  char typed[kScratchLength + 1];
  std::strncpy(typed, text[0] == '.' ? today : text, kScratchLength);
  typed[kScratchLength] = '\0';
  size_t length = std::strlen(typed);
  while (length > 0 && typed[length - 1] == ' ') typed[--length] = '\0';

  const DateForm* form = nullptr;
  for (const DateForm& f : kDateForms)
    if (f.length == length) form = &f;
  if (form == nullptr) {
    std::strcpy(text, kNoDate);
    return;
  }
  const int month = two_digits(typed);
  const int day = two_digits(typed + form->day_at);
  const int year = two_digits(form->year_at < 0 ? today + 6 : typed + form->year_at);
  const bool twenty_first = (form->separated ? typed[2] : today[2]) == '.';
  const char separator = twenty_first ? '.' : '/';
  if (month < 1 || month > 12 || day < 1 || day > month_length(month, year, twenty_first)) {
    std::strcpy(text, kNoDate);
    return;
  }
  format_string(text, 9, "%02d%c%02d%c%02d", month, separator, day, separator, year);
}

void validate_date() { validate_date_text(scratch_text); }

int32_t date_serial(const char* text) {
  if (std::strlen(text) < 8) return 0;
  int m = two_digits(text);
  int d = two_digits(text + 3);
  int y = two_digits(text + 6);
  if (m < 1 || m > 12) return 0;
  bool twenty_first = text[2] == '.';
  int32_t n = 365 * y + y / 4 + kDaysBeforeMonth[m] + d;
  if ((y % 4 == 0 && m <= 2) || (twenty_first && n >= 60)) {
    if (!twenty_first || (365 * y) % 1460 != 0)
      n -= 1;
    else if (y < 4)
      n -= 1;
    else
      n -= m <= 2 ? 2 : 1;
  }
  n += 1;
  if (twenty_first) n += kDaysOf1900s;
  return n;
}

void format_date(int32_t day_number, char* text) {
  if (day_number <= 0) {
    std::strcpy(text, kNoDate);
    return;
  }
  int32_t n = day_number > kLastDayNumber ? kLastDayNumber : day_number;
  bool twenty_first = n > kDaysOf1900s;
  if (twenty_first) n -= kDaysOf1900s;
  int year = 0;
  while (n > (leap_year(year, twenty_first) ? 366 : 365)) {
    n -= leap_year(year, twenty_first) ? 366 : 365;
    ++year;
  }
  int month = 1;
  while (n > month_length(month, year, twenty_first)) {
    n -= month_length(month, year, twenty_first);
    ++month;
  }
  char separator = twenty_first ? '.' : '/';
  format_string(text, 9, "%02d%c%02d%c%02d", month, separator, static_cast<int>(n), separator,
                year);
}
