// The display text of a field value by its type, for the screens and the print layouts.
#include <cstring>

#include "screen/dates.h"
#include "core/format.h"
#include "core/numbers.h"

namespace {

constexpr int16_t kPrintParentheses = -5;
constexpr int16_t kPrintCredit = -4;
constexpr int16_t kPrintNoSign = -6;
constexpr int16_t kPrintNegatedFrom = -7;   // this mode and below negate, then act as mode + 4
constexpr int kDisplayRounding = 4;

// Copying the bytes avoids any demand on the pointer's alignment; a null pointer reads as zero.
template <class T>
T read_value(const void* p) {
  T v{};
  if (p != nullptr) std::memcpy(&v, p, sizeof v);
  return v;
}

int32_t day_number_of(double d) {
  // Written as a negation so that NaN also gives 0. Larger values are capped before the cast,
  // which would otherwise be undefined; a fraction is cut off, 5.9 giving 5.
  if (!(d > 0)) return 0;
  return d > 2147483647.0 ? 2147483647 : static_cast<int32_t>(d);
}

// An amount through a print mode: the width is one less; for a negative value with a sign
// column the sign goes, shown instead as parentheses (-5) or "CR" (-4), or dropped (-6).
void print_amount(double value, char* text, int16_t width, uint8_t decimals, char rounding,
                  int16_t mode) {
  // Mode -9 becomes -5, so a positive 5 is negated and then shown in parentheses; -8 likewise
  // leads to "CR".
  if (mode <= kPrintNegatedFrom) {
    value = -value;
    mode = static_cast<int16_t>(mode + 4);
  }
  // The column held back makes room for "CR", which is one character longer than the '-' it
  // replaces.
  format_amount(value, text, static_cast<int16_t>(width - 1), decimals, rounding);
  size_t length = std::strlen(text);
  bool signed_column = !(decimals & NO_SIGN_COLUMN) && length > 0 && text[length - 1] == '-';
  if (!signed_column || (mode != kPrintNoSign && mode != kPrintParentheses && mode != kPrintCredit))
    return;
  text[length - 1] = '\0';
  if (mode == kPrintParentheses) {
    char inner[kNumberTextLength];
    // The copy is needed because format_string writes into the buffer it would be reading. The
    // first character gives way to the opening parenthesis: "  12.50-" becomes "( 12.50)".
    std::strcpy(inner, length > 1 ? text + 1 : text);
    format_string(text, kNumberTextLength, "(%s)", inner);
  } else if (mode == kPrintCredit) {
    format_string(text + length - 1, kNumberTextLength - (length - 1), "CR");
  }
}

}  // namespace

// The caller's buffer must hold kNumberTextLength characters, the limit passed on here whatever
// the width. A suppressed zero gives an empty string, not blanks to the width.
void format_field_value(const FieldValue& v, char* text, int16_t width, uint8_t decimals,
                        char rounding, char display, int16_t print_mode) {
  text[0] = '\0';
  if (width <= 0) return;
  bool printing = print_mode < 0;
  bool blank_zero = display == 'Z';
  switch (v.type) {
    case 'D':
    case 'F': {
      double value = read_value<double>(v.value);
      // The zero test below uses the value adjusted to four decimals, not the raw double.
      round_decimal(&value, kDisplayRounding, 'N');
      // Display 'Z' blanks a zero everywhere, 'F' only in print; on a screen 'F' still shows it.
      if ((blank_zero || (printing && display == 'F')) && value == 0) return;
      if (printing && (display == 'D' || display == 'F'))
        print_amount(value, text, width, decimals, rounding, print_mode);
      else
        format_amount(value, text, width, decimals, rounding);
      return;
    }
    case 'I': {
      auto value = read_value<int16_t>(v.value);
      if (!(blank_zero && value == 0)) format_short(value, text, width, decimals);
      return;
    }
    case 'L': {
      auto value = read_value<int32_t>(v.value);
      if (!(blank_zero && value == 0)) format_long(value, text, width, decimals);
      return;
    }
    case 'J': {
      // The same type comes in two storage forms, a double or a 32-bit integer, and j_is_double
      // must match what the pointer refers to.
      int32_t day = v.j_is_double ? day_number_of(read_value<double>(v.value))
                                  : read_value<int32_t>(v.value);
      if (blank_zero && day == 0) return;
      char date[9];
      format_date(day, date);
      format_string(text, kNumberTextLength, "%-*s", width, date);
      return;
    }
    case 'T':
      format_string(text, kNumberTextLength, "%-*s", width,
                    v.value != nullptr ? static_cast<const char*>(v.value) : "");
      return;
    case 'Y': {
      auto value = read_value<uint8_t>(v.value);
      if (!(blank_zero && value == 0)) format_string(text, kNumberTextLength, "%*d", width, value);
      return;
    }
    default:  // 'C' and unknown types show nothing
      return;
  }
}
