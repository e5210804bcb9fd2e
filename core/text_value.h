// Small text helpers of every layer: decimal values of typed and environment texts,
// character classes of company numbers and program requests, and names formed from a
// directory variable.
#pragma once
#include <cstddef>
#include <cstdint>

// The decimal value of the text: optional leading blanks and one sign, then the leading
// digits; a text without digits gives 0; values beyond the 32-bit range saturate.
int32_t decimal_value(const char* text);
// True when the text is not empty and holds digits only.
bool all_digits(const char* text);
// ASCII letters and digits only, whatever the locale.
bool is_letter(char c);
bool is_digit(char c);
inline bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }
// Upper-cases a to z in place.
void upper_case(char* text);
// Copies at most capacity - 1 characters and zero-terminates; gives false when the text
// did not fit (the copy is then cut).
bool copy_text(char* out, size_t capacity, const char* text);

// The value of the environment variable, "" when unset.
const char* env_text(const char* name);
// "%s%s" of the variable's value and the name into out; false when it does not fit.
bool directory_file_name(char* out, size_t capacity, const char* variable, const char* name);

// Room for a name formed from a directory variable (at most 79 characters) and a file name.
constexpr int kFileNameLength = 100;
