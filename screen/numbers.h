// Amounts and integers to text and back: decimal rounding on the printed digits, a trailing
// sign column, and the display of field values by type.
#pragma once
#include <cstdint>

constexpr uint8_t NO_SIGN_COLUMN = 0x80;

// Rounds in place to 0..6 places: 'N' to nearest (half away from zero), 'U' up (away from
// zero), other cut.
void round_decimal(double* value, int16_t places, char mode);
// "%*.*lf%c" with the sign column unless bit 7 of `decimals`.
void format_amount(double value, char* text, int16_t width, uint8_t decimals, char mode);
void format_short(int16_t value, char* text, int16_t width, uint8_t flags);
void format_long(int32_t value, char* text, int16_t width, uint8_t flags);
// type 'D' (and 'F') double, 'I' int16_t, 'L' int32_t. Gives 0 or 21.
int16_t parse_number(const char* text, void* result, char type);
// 0 when low <= text <= high as numbers, else 1.
int16_t in_range(const char* low, const char* text, const char* high);

// The display of one field value into `text` (at least 81 bytes): type as in the screen
// items ('D', 'F', 'I', 'L', 'J', 'T', 'Y', 'C'), width, decimals byte, rounding byte and
// display code ('D', 'Z'), or a print mode (negative) with the edit code.
struct FieldValue {
  char type;
  const void* value;   // double for D/F (and J of a program variable), int16_t, int32_t, text, byte
  bool j_is_double;    // J held as a double (program variable) rather than int32_t (record)
};
void format_field_value(const FieldValue& v, char* text, int16_t width, uint8_t decimals,
                        char rounding, char display, int16_t print_mode);
