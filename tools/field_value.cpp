// Source values by field type.
#include "tools/field_value.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

bool parse_date(const std::string& s, int32_t& out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1901 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = day_number(y, m, d);
  return true;
}

template <class T>
std::string raw(T v) {
  std::string b(sizeof v, '\0');
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

}  // namespace

int32_t day_number(int year, int month, int day) {
  // Days from a fixed epoch (the civil-from-days algorithm), shifted so that 2000-01-01 is
  // 36526: the count that treats 1900 as a leap year, like the system's date routines.
  int y = year - (month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int32_t days = era * 146097 + doe - 719468;   // days since 1970-01-01
  return days + 25569;                          // 1970-01-01 is day 25569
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
      if (static_cast<int>(t.text.size()) > def.width) {
        diag.error(s.at, where + " holds " + std::to_string(def.width) + " characters, \"" +
                             t.text + "\" has " + std::to_string(t.text.size()));
        return false;
      }
      out.bytes = t.text + '\0';
      return true;
    case 'I': case 'Y': case 'L': case 'J': {
      long v = 0;
      if ((def.type == 'L' || def.type == 'J') && !t.quoted) {
        int32_t day = 0;
        if (parse_date(t.text, day)) {
          out.bytes = raw<int32_t>(day);
          return true;
        }
      }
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
      if (static_cast<int>(count * sizeof(double)) > def.width) {
        diag.error(s.at, where + " holds " + std::to_string(def.width / 8) + " reals, not " +
                             std::to_string(count));
        return false;
      }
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
