// Hour quantities: every rounding is the decimal rounding on printed digits, cutting
// where a value is cut and to nearest where it is rounded.
#include "payroll/hours.h"

#include <cstring>

#include "payroll/control_values.h"
#include "screen/format.h"
#include "screen/numbers.h"

namespace {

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

}  // namespace

void format_hours(char* buffer, double value, int16_t width) {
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
  // Callers pass buffers of at least 14 bytes (the widths in use are 12 and 13).
  if (as_clock) {
    fraction = rounded(fraction * (held_as_minutes ? 100 : 60), 0);
    format_string(buffer, 14, "%*.0lf:%02.0lf%c", width - 4, whole, fraction, sign);
  } else {
    if (held_as_minutes) fraction = rounded(rounded(fraction * 100, 0) / 60, 4);
    format_string(buffer, 14, "%*.4lf%c", width - 1, whole + fraction, sign);
  }
}

void parse_hours(char* text, double* value) {
  size_t start = 0;
  while (text[start] == ' ') ++start;
  std::memmove(text, text + start, std::strlen(text + start) + 1);
  size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '-') {
    std::memmove(text + 1, text, length - 1);
    text[0] = '-';
  }
  if (!payroll_control().hours_as_minutes) {
    *value = rounded(number_of(text), 4);
    return;
  }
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
  *value = rounded((h + q) + (m - 60 * q) / 100, 2);
}
