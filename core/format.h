// The system's own formatting engine: printf-like formats with a repetition conversion
// (%r draws lines, blanks and fills), precision that cuts numbers as well as strings, zero
// fill before the sign, and its own floating conversion. Each argument is recorded with its
// type and read by the conversion, so a wrong or missing argument never reads garbage:
// 16-bit conversions use the low 16 bits, a missing argument reads as 0 or "".
#pragma once
#include <cstddef>
#include <cstdint>

struct FormatArg {
  enum Kind : uint8_t { none, integer, text, real } kind = none;
  int64_t i = 0;
  double d = 0;
  const char* s = nullptr;
  FormatArg() = default;
  FormatArg(int v) : kind(integer), i(v) {}
  FormatArg(unsigned v) : kind(integer), i(v) {}
  FormatArg(long v) : kind(integer), i(v) {}
  FormatArg(unsigned long v) : kind(integer), i(static_cast<int64_t>(v)) {}
  FormatArg(long long v) : kind(integer), i(v) {}
  FormatArg(short v) : kind(integer), i(v) {}
  FormatArg(unsigned short v) : kind(integer), i(v) {}
  FormatArg(char v) : kind(integer), i(static_cast<unsigned char>(v)) {}
  FormatArg(signed char v) : kind(integer), i(v) {}
  FormatArg(unsigned char v) : kind(integer), i(v) {}
  FormatArg(double v) : kind(real), d(v) {}
  FormatArg(const char* v) : kind(text), s(v) {}
  FormatArg(char* v) : kind(text), s(v) {}
  FormatArg(const unsigned char* v) : kind(text), s(reinterpret_cast<const char*>(v)) {}
  FormatArg(unsigned char* v) : kind(text), s(reinterpret_cast<const char*>(v)) {}
};

struct FormatArgs {
  const FormatArg* list;
  size_t count;
};

// Takes `length` produced characters at a time.
using FormatSink = void (*)(const char* text, int length, void* context);

// Hands the produced characters to the sink in runs (up to 128 at a time, the last when the
// format ends); gives the number of characters.
int16_t format_emit(FormatSink sink, void* context, const char* format, const FormatArgs& args);
// Into a buffer of `capacity` bytes, always zero-terminated; output beyond it is dropped
// (the count still counts it).
int16_t format_string_args(char* buffer, size_t capacity, const char* format,
                           const FormatArgs& args);
// Floating conversion for e (style 0), f (1) and g (2) into at most 256 bytes.
int16_t format_double(double value, char* buffer, int16_t precision, int16_t style);

template <class... A>
int16_t format_string(char* buffer, size_t capacity, const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  return format_string_args(buffer, capacity, format, FormatArgs{list, sizeof...(A)});
}
template <size_t N, class... A>
int16_t format_string(char (&buffer)[N], const char* format, const A&... a) {
  const FormatArg list[] = {FormatArg(a)..., FormatArg()};
  return format_string_args(buffer, N, format, FormatArgs{list, sizeof...(A)});
}
