// Small text helpers of every layer.
#include "core/text_value.h"

#include <cstring>
#include "core/format.h"
#include "platform/system.h"

// Parses, classifies, copies and joins zero-terminated texts in buffers the callers own, keeping
// no state between calls; only decimal_value tests its argument for null.
int32_t decimal_value(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  int64_t value = 0;
  for (; is_digit(*text); ++text) {
    value = value * 10 + (*text - '0');
    // Pinning at 2147483648, one past INT32_MAX, keeps further digits from overflowing the 64-bit
    // value, yet lets "-2147483648" still come out as exactly INT32_MIN.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

bool all_digits(const char* text) {
  if (*text == 0) return false;
  for (; *text; ++text) {
    if (!is_digit(*text)) return false;
  }
  return true;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

void upper_case(char* text) {
  for (; *text; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

bool copy_text(char* out, size_t capacity, const char* text) {
  size_t length = std::strlen(text);
  bool fits = length < capacity;
  // With capacity 4, "ABCD" is cut to "ABC". Capacity must be at least 1, because 0 would wrap to
  // a huge length.
  if (!fits) length = capacity - 1;
  std::memcpy(out, text, length);
  out[length] = 0;
  return fits;
}

const char* env_text(const char* name) {
  const char* value = platform::env(name);
  return value ? value : "";
}

bool directory_file_name(char* out, size_t capacity, const char* variable, const char* name) {
  int16_t length = format_string(out, capacity, "%s%s", env_text(variable), name);
  // A length equal to capacity is already too long, as the terminating zero needs a place; a
  // negative length also gives false.
  return length >= 0 && static_cast<size_t>(length) < capacity;
}
