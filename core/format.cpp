// The formatting engine: parses each conversion, reads its argument by the conversion (never
// by what the caller passed), builds the text in a fixed buffer and hands it to the sink with
// fill and cut. Nothing is allocated.
//
// Invariants:
//  (1) Every conversion's text fits its fixed buffer: integers at most 11 digits and a sign,
//      floating text at most 255 characters (format_double falls back to the e form, and
//      caps the precision, where the text would be longer).
//  (2) The buffer front end never writes past its capacity and always terminates.
#include "core/format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFloatTextLength = 256;
constexpr int kIntegerTextLength = 13;
constexpr int kDefaultPrecision = 6;
constexpr int kLargestWidth = 32767;
constexpr const char* kDigits = "0123456789abcdef";

// Reads the variable argument list in order; a missing argument reads as none.
class ArgReader {
 public:
  explicit ArgReader(const FormatArgs& args) : args_(args) {}

  const FormatArg& next() {
    static const FormatArg missing;
    return index_ < args_.count ? args_.list[index_++] : missing;
  }
  // The argument as an integer: a real converts to its integer part, a text or none to 0.
  int64_t integer() {
    const FormatArg& a = next();
    if (a.kind == FormatArg::integer) return a.i;
    if (a.kind == FormatArg::real) return real_to_integer(a.d);
    return 0;
  }
  int16_t int16() { return static_cast<int16_t>(static_cast<uint16_t>(integer() & 0xFFFF)); }
  const char* text() {
    const FormatArg& a = next();
    return a.kind == FormatArg::text && a.s != nullptr ? a.s : "";
  }
  double real() {
    const FormatArg& a = next();
    if (a.kind == FormatArg::real) return a.d;
    if (a.kind == FormatArg::integer) return static_cast<double>(a.i);
    return 0;
  }

 private:
  static int64_t real_to_integer(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(d);
  }
  const FormatArgs& args_;
  size_t index_ = 0;
};

// Digits of `magnitude` in `base`, most significant first, with a leading "-" when negative;
// written backwards into the end of `buffer`. Gives the start of the text.
char* integer_text(uint64_t magnitude, bool negative, unsigned base, char* buffer) {
  char* p = buffer + kIntegerTextLength - 1;
  *p = '\0';
  do {
    *--p = kDigits[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return p;
}

// Reads decimal digits at *f, capped so that a runaway width cannot overflow.
int parse_digits(const char*& f) {
  int n = 0;
  while (*f >= '0' && *f <= '9') {
    n = n * 10 + (*f - '0');
    if (n > kLargestWidth) n = kLargestWidth;
    ++f;
  }
  return n;
}

// Bounded writer over a caller's buffer of at most kFloatTextLength bytes.
struct FloatWriter {
  char* out;
  int length = 0;
  void put(char c) {
    if (length < kFloatTextLength - 1) out[length++] = c;
  }
  void zeros(int count) {
    for (int i = 0; i < count; ++i) put('0');
  }
};

// Style g: the shorter of e and f by the usual rule (precision = significant digits, e form
// when the exponent is below -4 or not below the precision), trailing zeros dropped.
int16_t format_general(double value, char* buffer, int precision) {
  int significant = precision == 0 ? 1 : precision;
  format_double(value, buffer, static_cast<int16_t>(significant - 1), 0);
  const char* e = std::strchr(buffer, 'e');
  int exponent = e != nullptr ? std::atoi(e + 1) : 0;
  bool e_form = e == nullptr || exponent < -4 || exponent >= significant;
  if (!e_form) format_double(value, buffer, static_cast<int16_t>(significant - 1 - exponent), 1);
  // Drop trailing zeros of the fraction, and the point when nothing follows it.
  char* point = std::strchr(buffer, '.');
  if (point == nullptr) return static_cast<int16_t>(std::strlen(buffer));
  char* tail = e_form ? std::strchr(point, 'e') : point + std::strlen(point);
  if (tail == nullptr) return static_cast<int16_t>(std::strlen(buffer));
  char* last = tail;
  while (last > point + 1 && last[-1] == '0') --last;
  if (last == point + 1) last = point;
  std::memmove(last, tail, std::strlen(tail) + 1);
  return static_cast<int16_t>(std::strlen(buffer));
}

}  // namespace

int16_t format_double(double value, char* buffer, int16_t precision, int16_t style) {
  int p = precision < 0 ? 0 : precision;
  if (p > kFloatTextLength - 16) p = kFloatTextLength - 16;
  if (style == 2) return format_general(value, buffer, p);
  FloatWriter w{buffer};
  double x = value;
  if (x < 0) {
    w.put('-');
    x = -x;
  }
  // An infinity or a NaN never scales into [1, 10).
  if (!std::isfinite(x)) {
    for (const char* s = std::isnan(x) ? "nan" : "inf"; *s != '\0'; ++s) w.put(*s);
    buffer[w.length] = '\0';
    return static_cast<int16_t>(w.length);
  }
  int n = 0;
  if (x > 0) {
    while (x >= 10) {
      x /= 10;
      ++n;
    }
    while (x < 1) {
      x *= 10;
      --n;
    }
  }
  // An f text longer than the buffer takes the e form.
  bool f_style = style == 1 && n + p + 6 < kFloatTextLength;
  int digits = f_style ? p + 1 + n : p + 1;
  if (digits >= 0) {
    // Half a unit of the last digit; the powers are taken once, as std::pow gives them.
    static const auto kPowers = [] {
      std::array<double, 17> powers{};
      for (int k = 0; k <= 16; ++k) powers[static_cast<size_t>(k)] = std::pow(10.0, -k);
      return powers;
    }();
    x += 5 * kPowers[static_cast<size_t>(digits < 16 ? digits : 16)];
    if (x >= 10) {
      x = 1;
      ++n;
      if (f_style) ++digits;
    }
  }
  int before_point;  // digits before the decimal point
  if (f_style && n < 0) {
    w.put('0');
    if (p > 0) w.put('.');
    w.zeros(digits <= 0 ? p : -n - 1);
    before_point = 0;
  } else {
    before_point = f_style ? n + 1 : 1;
  }
  for (int i = 0; i < digits; ++i) {
    if (i > 0 && i == before_point) w.put('.');
    if (i >= 16) {
      w.put('0');
      continue;
    }
    int digit = static_cast<int>(x);
    if (digit > 9) digit = 9;
    w.put(static_cast<char>('0' + digit));
    x = (x - digit) * 10;
  }
  if (!f_style) {
    w.put('e');
    w.put(n < 0 ? '-' : '+');
    int e = n < 0 ? -n : n;
    if (e >= 100) w.put(static_cast<char>('0' + e / 100 % 10));
    w.put(static_cast<char>('0' + e / 10 % 10));
    w.put(static_cast<char>('0' + e % 10));
  }
  buffer[w.length] = '\0';
  return static_cast<int16_t>(w.length);
}

int16_t format_emit(FormatSink sink, void* context, const char* format, const FormatArgs& args) {
  ArgReader arg(args);
  int count = 0;
  char run[128];
  int held = 0;
  // Text goes to the sink in runs of up to the buffer's size: copied pieces, or a repeated
  // fill character.
  auto emit = [&](const char* text, char fill, int length) {
    count += length;
    while (length > 0) {
      if (held == static_cast<int>(sizeof run)) {
        sink(run, held, context);
        held = 0;
      }
      const int taken = std::min(length, static_cast<int>(sizeof run) - held);
      if (text != nullptr) {
        std::memcpy(run + held, text, static_cast<size_t>(taken));
        text += taken;
      } else {
        std::memset(run + held, fill, static_cast<size_t>(taken));
      }
      held += taken;
      length -= taken;
    }
  };
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') {
      const size_t literal = std::strcspn(f, "%");
      emit(f, 0, static_cast<int>(literal));
      f += literal - 1;
      continue;
    }
    ++f;
    bool left = false;
    bool zero = false;
    if (*f == '-') {
      left = true;
      ++f;
    }
    if (*f == '0') {
      zero = true;
      ++f;
    }
    int width = 0;
    if (*f == '*') {
      width = arg.int16();
      ++f;
    } else {
      width = parse_digits(f);
    }
    int precision = -1;
    if (*f == '.') {
      ++f;
      if (*f == '*') {
        precision = arg.int16();
        if (precision < 0) precision = -1;
        ++f;
      } else {
        precision = parse_digits(f);
      }
    }
    bool is_long = false;
    if (*f == 'l') {
      is_long = true;
      ++f;
    }
    if (*f == '\0') break;

    char integer_buffer[kIntegerTextLength];
    char float_buffer[kFloatTextLength];
    char single[2] = {0, 0};
    const char* text = single;
    int length = -1;  // -1: the text's own length
    char fill = zero ? '0' : ' ';
    switch (*f) {
      case 'd': {
        int64_t v = is_long ? static_cast<int32_t>(arg.integer() & 0xFFFFFFFF) : arg.int16();
        text = integer_text(static_cast<uint64_t>(v < 0 ? -v : v), v < 0, 10, integer_buffer);
        break;
      }
      case 'u':
      case 'o':
      case 'x': {
        int64_t raw = arg.integer();
        uint64_t v = is_long ? static_cast<uint32_t>(raw) : static_cast<uint16_t>(raw);
        unsigned base = *f == 'u' ? 10 : *f == 'o' ? 8 : 16;
        text = integer_text(v, false, base, integer_buffer);
        break;
      }
      case 'c':
        single[0] = static_cast<char>(arg.int16() & 0xFF);
        length = 1;
        break;
      case 's':
        text = arg.text();
        break;
      case 'e':
      case 'f':
      case 'g': {
        int style = *f == 'e' ? 0 : *f == 'f' ? 1 : 2;
        format_double(arg.real(), float_buffer,
                      static_cast<int16_t>(precision < 0 ? kDefaultPrecision : precision),
                      static_cast<int16_t>(style));
        text = float_buffer;
        precision = -1;
        break;
      }
      case 'r':
      case 'R':
        fill = static_cast<char>(arg.int16() & 0xFF);
        left = false;
        text = "";
        break;
      default:
        single[0] = *f;
        break;
    }
    // A precision bounds the text read, so a fixed-width field needs no terminator.
    if (length < 0)
      length = static_cast<int>(precision >= 0 ? strnlen(text, static_cast<size_t>(precision))
                                               : std::strlen(text));
    if (precision >= 0 && length > precision) length = precision;
    // A %c of character 0 takes its place in the width but shows nothing.
    const int shown = length > 0 && text[0] == '\0' ? 0 : length;
    const int padding = width > length ? width - length : 0;
    if (!left) emit(nullptr, fill, padding);
    emit(text, 0, shown);
    if (left) emit(nullptr, ' ', padding);
  }
  if (held > 0) sink(run, held, context);
  return static_cast<int16_t>(count > INT16_MAX ? INT16_MAX : count);
}

namespace {
struct BufferSink {
  char* out;
  size_t capacity;
  size_t length;
};
void buffer_sink(const char* text, int length, void* context) {
  auto* b = static_cast<BufferSink*>(context);
  if (b->capacity == 0) return;
  const size_t room = b->capacity - 1 - b->length;
  const size_t taken = std::min(room, static_cast<size_t>(length));
  std::memcpy(b->out + b->length, text, taken);
  b->length += taken;
}
}  // namespace

int16_t format_string_args(char* buffer, size_t capacity, const char* format,
                           const FormatArgs& args) {
  BufferSink sink{buffer, capacity, 0};
  int16_t count = format_emit(buffer_sink, &sink, format, args);
  if (capacity > 0) buffer[sink.length] = '\0';
  return count;
}
