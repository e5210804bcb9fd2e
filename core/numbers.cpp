// Amounts and integers to text and back. Rounding works on the printed digits of the value
// so that money rounds exactly as its printed figures read.
#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/format.h"

namespace {

constexpr int kFloatText = 256;     // what format_double may write
constexpr int16_t kStyleF = 1;
constexpr int kRoundingDecimals = 6;
// Values from here on have no meaningful digits at six decimals (and no f text that fits).
constexpr double kLargestRoundable = 1e18;
// Below this every whole number is exact and prints without a fraction.
constexpr double kWholeExactly = 1e15;

// The longest prefix of `text` that reads as a decimal number (sign, digits, point, digits,
// exponent), as the C library's reader would take it, converted without the locale.
double read_decimal(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') ++p;
  bool any_digit = false;
  for (const char* q = digits; q < p; ++q) any_digit |= *q != '.';
  if (!any_digit) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      p = e;
    }
  }
  const char* start = *text == '+' ? text + 1 : text;
  double value = 0;
  std::from_chars(start, p, value);
  return value;
}

int64_t integer_part(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

// Width less the sign column, never negative; the sign character, or 0 without a column.
int16_t sign_column(int16_t width, uint8_t flags, bool negative, char* sign) {
  if (flags & NO_SIGN_COLUMN) {
    *sign = 0;
    return width < 0 ? 0 : width;
  }
  *sign = negative ? '-' : ' ';
  return width < 1 ? 0 : static_cast<int16_t>(width - 1);
}

}  // namespace

void round_decimal(double* value, int16_t places, char mode) {
  if (!(std::fabs(*value) < kLargestRoundable)) return;
  // A whole number prints with six zero decimals, which no mode rounds: it stays as it is.
  if (std::fabs(*value) < kWholeExactly && *value == std::trunc(*value)) return;
  // The digits of "%30.6lf", of which only the one blank before the number matters: a
  // carry may reach it, or the sign move into it. The conversion is called directly.
  char text[1 + kFloatText];
  text[0] = ' ';
  format_double(*value, text + 1, kRoundingDecimals, kStyleF);
  char* point = std::strchr(text, '.');
  if (point == nullptr) return;
  int p = places < 0 ? 0 : places > kRoundingDecimals ? kRoundingDecimals : places;
  char* dropped = point + p + 1;
  if (p < kRoundingDecimals) {
    int sum = (*dropped - '0') + (mode == 'N' ? 5 : mode == 'U' ? 9 : 0);
    char* c = dropped;
    while (sum > 9) {
      *c = static_cast<char>('0' + sum - 10);
      --c;
      if (c == point) --c;
      if (*c == '-') {  // the carry moves the sign one place left
        c[-1] = '-';
        *c = '0';
      }
      sum = (*c == ' ' ? 0 : *c - '0') + 1;
    }
    *c = static_cast<char>('0' + sum);
  }
  *(p == 0 ? point : dropped) = '\0';
  const char* start = text;
  while (*start == ' ') ++start;
  *value = read_decimal(start);
}

void format_amount(double value, char* text, int16_t width, uint8_t decimals, char mode) {
  int16_t d = decimals & 0x7F;
  round_decimal(&value, d, mode);
  char sign;
  int16_t w = sign_column(width, decimals, value < 0, &sign);
  if (sign != 0 && value < 0) {
    value = -value;
    round_decimal(&value, d, mode);
  }
  // "%*.*lf%c" (or "%*.*lf"): the f text right-justified in w, never cut, then the sign,
  // within the text's 80 characters.
  char digits[kFloatText];
  const int length = format_double(value, digits, d, kStyleF);
  const int pad = w > length ? w - length : 0;
  int at = 0;
  for (; at < pad && at < kNumberTextLength - 1; ++at) text[at] = ' ';
  for (int i = 0; i < length && at < kNumberTextLength - 1; ++i) text[at++] = digits[i];
  if (sign != 0 && at < kNumberTextLength - 1) text[at++] = sign;
  text[at] = '\0';
}

void format_short(int16_t value, char* text, int16_t width, uint8_t flags) {
  char sign;
  int16_t w = sign_column(width, flags, value < 0, &sign);
  if (sign == 0) {
    format_string(text, kNumberTextLength, "%*.*d", w, w, value);
  } else if (value == INT16_MIN) {
    format_string(text, kNumberTextLength, "%*.*s-", w, w, "32768");
  } else {
    int16_t magnitude = static_cast<int16_t>(value < 0 ? -value : value);
    format_string(text, kNumberTextLength, "%*.*d%c", w, w, magnitude, sign);
  }
}

void format_long(int32_t value, char* text, int16_t width, uint8_t flags) {
  char sign;
  int16_t w = sign_column(width, flags, value < 0, &sign);
  if (sign == 0) {
    format_string(text, kNumberTextLength, "%*.*ld", w, w, value);
  } else {
    // The most negative value has no 32-bit signed magnitude; the unsigned one prints it.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    format_string(text, kNumberTextLength, "%*.*lu%c", w, w, magnitude, sign);
  }
}

int16_t parse_number(const char* text, void* result, char type) {
  char copy[kNumberTextLength];
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  const char* start = text;
  while (length > 0 && *start == ' ') {
    ++start;
    --length;
  }
  if (length >= sizeof copy) length = sizeof copy - 1;
  std::memcpy(copy, start, length);
  copy[length] = '\0';
  char first = copy[0];
  if (!(first == '\0' || (first >= '0' && first <= '9') || first == '+' || first == '-' ||
        first == '.'))
    return 21;
  bool negative = false;
  char* rest = copy;
  if (*rest == '-') {
    negative = true;
    ++rest;
  }
  size_t rest_length = std::strlen(rest);
  if (rest_length > 0 && rest[rest_length - 1] == '-') {
    negative = true;
    rest[rest_length - 1] = '\0';
  }
  double value = read_decimal(rest);
  if (negative) value = -value;
  switch (type) {
    case 'D':
    case 'F':
      *static_cast<double*>(result) = value;
      return 0;
    case 'I':
      *static_cast<int16_t*>(result) = static_cast<int16_t>(integer_part(value) & 0xFFFF);
      return 0;
    case 'L':
      *static_cast<int32_t*>(result) = static_cast<int32_t>(integer_part(value) & 0xFFFFFFFF);
      return 0;
    default:
      return 21;
  }
}

int16_t in_range(const char* low, const char* text, const char* high) {
  double lo, value, hi;
  if (parse_number(low, &lo, 'D') != 0 || parse_number(text, &value, 'D') != 0 ||
      parse_number(high, &hi, 'D') != 0)
    return 1;
  return lo <= value && value <= hi ? 0 : 1;
}
