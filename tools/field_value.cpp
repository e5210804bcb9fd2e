// Source values by field type.
#include "tools/field_value.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "screen/dates.h"

namespace {

// The widths in the format are only upper limits, so a text of ten characters can still have
// something after a short date: in 2000-1-15x the %c takes the x, sscanf gives 4 and the text is
// refused.
bool parse_date(const std::string& s, int32_t& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  out = day_number(y, m, d);
  return out > 0;
}

// The bytes keep the machine's own order, and T alone fixes how many there are, so each caller
// names it.
template <class T>
std::string raw(T v) {
  std::string b(sizeof v, '\0');
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

}  // namespace

int32_t day_number(int year, int month, int day) {
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  char text[12];
  // The separator carries the century, since the text has only two digits of the year: 1999-12-31
  // becomes 12/31/99, 2000-03-01 becomes 03.01.00.
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", month, year >= 2000 ? '.' : '/', day,
                year >= 2000 ? '.' : '/', year % 100);
  // A day the count does not have (30 February; 29 February of 2000) is no date.
  char check[81];
  std::snprintf(check, sizeof check, "%s", text);
  validate_date_text(check, text);
  return std::strcmp(check, text) == 0 ? date_serial(text) : 0;
}

bool encode_value(const FieldSetting& s, const FieldDef& def, EncodedValue& out, Diagnostics& diag) {
  out.field = def.number;
  size_t count = s.last - s.first;
  std::string where = "field " + std::to_string(def.number);
  if (count == 0) {
    diag.error(s.at, where + " has no value");
    return false;
  }
  if (def.type != 'B' && count != 1) {
    diag.error(s.at, where + " takes one value (quote a text with blanks)");
    return false;
  }
  const Token& t = s.at.tokens[s.first];
  switch (def.type) {
    case 'T':
      // The width does not count the closing zero: a field of width 30 takes 30 characters and
      // gives 31 bytes.
      if (static_cast<int>(t.text.size()) > def.width) {
        diag.error(s.at, where + " holds " + std::to_string(def.width) + " characters, \"" +
                             t.text + "\" has " + std::to_string(t.text.size()));
        return false;
      }
      out.bytes = t.text + '\0';
      return true;
    case 'I': case 'Y': case 'L': case 'J': {
      long v = 0;
      // A token that parse_date refuses goes on to token_int as a number, and a quoted one skips
      // the date form. 2000-01-01 is stored as 36526.
      if ((def.type == 'L' || def.type == 'J') && !t.quoted) {
        int32_t day = 0;
        if (parse_date(t.text, day)) {
          out.bytes = raw<int32_t>(day);
          return true;
        }
      }
      // These limits keep the narrowing casts below from losing digits.
      long low = def.type == 'Y' ? 0 : def.type == 'I' ? -32768 : std::numeric_limits<int32_t>::min();
      long high = def.type == 'Y' ? 255 : def.type == 'I' ? 32767 : std::numeric_limits<int32_t>::max();
      if (!token_int(s.at, s.first, low, high, v, where.c_str(), diag)) return false;
      out.bytes = def.type == 'Y'   ? raw<uint8_t>(static_cast<uint8_t>(v))
                  : def.type == 'I' ? raw<int16_t>(static_cast<int16_t>(v))
                                    : raw<int32_t>(static_cast<int32_t>(v));
      return true;
    }
    case 'D': case 'F': {
      double v = 0;
      if (!token_real(s.at, s.first, v, where.c_str(), diag)) return false;
      out.bytes = raw<double>(v);
      return true;
    }
    default: {
      // The width of a block is in bytes: 40 bytes hold 5 reals, and a sixth would make 48.
      if (static_cast<int>(count * sizeof(double)) > def.width) {
        diag.error(s.at, where + " holds " + std::to_string(def.width / 8) + " reals, not " +
                             std::to_string(count));
        return false;
      }
      // Zeroed at full width first, so after 3 reals in a 40-byte block bytes 24 to 39 are zero.
      out.bytes.assign(def.width, '\0');
      for (size_t i = 0; i < count; ++i) {
        double v = 0;
        if (!token_real(s.at, s.first + i, v, where.c_str(), diag)) return false;
        std::memcpy(&out.bytes[i * sizeof v], &v, sizeof v);
      }
      return true;
    }
  }
}
