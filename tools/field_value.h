// Field values written in the sources ("FIELD VALUE" lines, rows of columns, header settings),
// converted by the dictionary type of their field into what field_put takes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dictionary_source.h"
#include "tools/source_text.h"

struct FieldSetting {
  int field = 0;
  SourceLine at;          // the line that gives the value, for errors
  size_t first = 0;       // its tokens [first, last)
  size_t last = 0;
};

// The value of one field, in the form field_put reads: T zero-terminated text; I int16_t;
// L/J int32_t; Y one byte; D and F double; B the block's bytes (reals packed as 8-byte
// doubles, the rest zero).
struct EncodedValue {
  int field = 0;
  std::string bytes;
};

// Converts a setting by its field's type and width: a text longer than the field, a number
// out of the type's range or not a number, a block of more reals than fit, and a value of
// several words for a single field are errors. L fields also take dates as YYYY-MM-DD
// (day numbers: 1 = 01/01/1900, 36526 = 01/01/2000).
bool encode_value(const FieldSetting& s, const FieldDef& def, EncodedValue& out, Diagnostics& diag);
// The day number of a date of 1900 to 2099 as the programs count days (screen/dates.h,
// where 2000 is no leap year), or 0 for a day that count does not have.
int32_t day_number(int year, int month, int day);
