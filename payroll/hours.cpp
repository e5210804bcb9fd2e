// Hour quantities: every rounding is the decimal rounding on printed digits, cutting
// where a value is cut and to nearest where it is rounded.
#include "payroll/hours.h"

#include <cstring>

#include "core/format.h"
#include "core/numbers.h"
#include "core/show_message.h"
#include "payroll/control_values.h"
#include "screen/screen_entry.h"
#include "screen/screen_format.h"

namespace {

constexpr int16_t kInvalidEntry = 62;
// Room for any value format_hours is asked to write, so that a value too large for its
// width shows as too long instead of being cut.
constexpr int kRoom = 48;
constexpr int kMinuteDigits = 2;

double cut(double value, int16_t places) {
  round_decimal(&value, places, 'C');
  return value;
}
double rounded(double value, int16_t places) {
  round_decimal(&value, places, 'N');
  return value;
}
double number_of(const char* text) {
  double value = 0;
  parse_number(text, &value, 'D');
  return value;
}
bool digit(char c) { return c >= '0' && c <= '9'; }

int format_hours_in(char* buffer, int size, double value, int16_t width) {
  const bool held_as_minutes = payroll_control().hours_as_minutes;
  bool as_clock = payroll_control().hours_shown_hhmm;
  if (width < 0) {
    as_clock = held_as_minutes;
    width = static_cast<int16_t>(-width);
  }
  char sign = ' ';
  if (value < 0) {
    sign = '-';
    value = -value;
  }
  const double whole = cut(value, 0);
  double fraction = value - whole;
  if (as_clock) {
    double minutes = rounded(fraction * (held_as_minutes ? 100 : 60), 0);
    const double carried = cut(minutes / 60, 0);
    minutes -= 60 * carried;
    return format_string(buffer, size, "%*.0lf:%02.0lf%c", width - 4, whole + carried, minutes, sign);
  }
  if (held_as_minutes) fraction = rounded(rounded(fraction * 100, 0) / 60, 4);
  return format_string(buffer, size, "%*.4lf%c", width - 1, whole + fraction, sign);
}

// True when the text (a minus in front at most) is digits with at most one point, or with
// hours held as hours.minutes, digits and at most two minute digits after ':', ';' or '.'.
bool well_formed(const char* text, bool held_as_minutes) {
  const char* p = text;
  if (*p == '-') ++p;
  int digits = 0;
  for (; digit(*p); ++p) ++digits;
  if (*p != '\0' && (held_as_minutes ? std::strchr(":;.", *p) != nullptr : *p == '.')) {
    int minutes = 0;
    for (++p; digit(*p); ++p) ++minutes;
    if (held_as_minutes && minutes > kMinuteDigits) return false;
    digits += minutes;
  }
  return *p == '\0' && digits > 0;
}

// The value of a well-formed text.
double value_of(const char* text, bool held_as_minutes) {
  if (!held_as_minutes) return rounded(number_of(text), 4);
  char hours[81] = {};
  char minutes[82] = {};
  const size_t split = std::strcspn(text, ":;.");
  std::memcpy(hours, text, split < 80 ? split : 80);
  if (text[split] != '\0') {
    std::strncpy(minutes, text + split + 1, 80);
    if (std::strlen(minutes) == 1) std::strcat(minutes, "0");
  }
  const double h = number_of(hours);
  double m = number_of(minutes);
  if ((text[0] == '-' && h == 0) || (h < 0 && m > 0) || (h > 0 && m < 0)) m = -m;
  const double q = cut(m / 60, 0);
  return rounded((h + q) + (m - 60 * q) / 100, 2);
}

bool fits(double value, int16_t width) {
  char shown[kRoom];
  return format_hours_in(shown, sizeof shown, value, width) <= width &&
         format_hours_in(shown, sizeof shown, value, static_cast<int16_t>(-width)) <= width;
}

}  // namespace

void format_hours(char* buffer, double value, int16_t width) {
  format_hours_in(buffer, 14, value, width);
}

int16_t parse_hours(char* text, double* value, int16_t width) {
  size_t start = 0;
  while (text[start] == ' ') ++start;
  std::memmove(text, text + start, std::strlen(text + start) + 1);
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  if (length > 0 && text[length - 1] == '-') {
    std::memmove(text + 1, text, length - 1);
    text[0] = '-';
  }
  if (length == 0) {
    *value = 0;
    return 0;
  }
  const bool held_as_minutes = payroll_control().hours_as_minutes;
  if (!well_formed(text, held_as_minutes)) return kInvalidEntry;
  const double parsed = value_of(text, held_as_minutes);
  if (!fits(parsed, width)) return kInvalidEntry;
  *value = parsed;
  return 0;
}

int16_t enter_hour_screen(int16_t screen, char* text, double* value, int16_t width,
                          int16_t* state) {
  // The storage form reaches the editor without the blanks that right-align it, whatever the
  // field's justification: a shorter time typed over it and left with Down then keeps
  // nothing of the old one in front ("7:3     7:30").
  format_hours(text, *value, static_cast<int16_t>(-width));
  const size_t blanks = std::strspn(text, " ");
  std::memmove(text, text + blanks, std::strlen(text + blanks) + 1);
  show_fields(screen, 0);
  int16_t result;
  for (;;) {
    result = enter_screen(screen, 0, state);
    if (result == 45 || parse_hours(text, value, width) == 0) break;
    show_message(0, kInvalidEntry, "");
    *state = 0;
  }
  format_hours(text, *value, width);
  show_fields(screen, 0);
  return result;
}

double add_hours(double a, double b) {
  if (!payroll_control().hours_as_minutes) return rounded(a + b, 4);
  auto decimal = [](double hours_minutes) {
    const double whole = cut(hours_minutes, 0);
    return whole + rounded((hours_minutes - whole) * 100 / 60, 4);
  };
  const double sum = decimal(a) + decimal(b);
  const double whole = cut(sum, 0);
  return rounded(whole + (sum - whole) * 60 / 100, 2);
}
