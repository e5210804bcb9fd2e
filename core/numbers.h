// Amounts and integers to text and back: decimal rounding on the printed digits, a trailing
// sign column, and the display of field values by type. Every text routine writes into a
// buffer of at least kNumberTextLength bytes, cut to 80 characters and zero-terminated.
#pragma once
#include <cstdint>

constexpr uint8_t NO_SIGN_COLUMN = 0x80;
constexpr int kNumberTextLength = 81;

// Rounds in place to 0..6 places on the digits of "%30.6lf": 'N' to nearest (half away from
// zero), 'U' up (away from zero when the first dropped digit is not 0), other cut. Values of
// 1e18 and more (and infinities, NaN) are left as they are.
void round_decimal(double* value, int16_t places, char mode);
// "%*.*lf%c": rounded to the decimals (bit 7 clear) by the mode, the magnitude followed by a
// sign column ("-" or blank) in the last position unless bit 7 of `decimals` is set.
void format_amount(double value, char* text, int16_t width, uint8_t decimals, char mode);
// "%*.*d%c" with width and precision both the width (a longer number keeps its first
// digits), a sign column unless bit 7 of `flags`; -32768 shows as 32768 and the sign.
void format_short(int16_t value, char* text, int16_t width, uint8_t flags);
// The same for 32-bit values.
void format_long(int32_t value, char* text, int16_t width, uint8_t flags);
// Reads a number with an optional leading or trailing "-" (the sign column) into a double
// ('D', 'F'), int16_t ('I', low 16 bits of the integer part) or int32_t ('L'). Gives 0, or 21
// for a text that does not start like a number or an unknown type (result untouched).
int16_t parse_number(const char* text, void* result, char type);
// 0 when low <= text <= high as numbers, else 1 (also when any of them does not parse).
int16_t in_range(const char* low, const char* text, const char* high);

// The display text of one field value: type as in the screen items ('D', 'F', 'I', 'L', 'J',
// 'T', 'Y', 'C'), width, decimals byte, rounding byte and display code ('D', 'Z'); with a
// print mode (negative) `display` is the print edit code. A value left blank gives "".
struct FieldValue {
  char type;
  const void* value;   // double for D/F (and J of a program variable), int16_t, int32_t, text, byte
  bool j_is_double;    // J held as a double (program variable) rather than int32_t (record)
};
void format_field_value(const FieldValue& v, char* text, int16_t width, uint8_t decimals,
                        char rounding, char display, int16_t print_mode);
