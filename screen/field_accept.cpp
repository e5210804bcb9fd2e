// Checking a typed text against the current field's value type and rule item, and storing
// it into the bound program variable or the record field of an open file.
#include <cmath>
#include <cstring>

#include "core/numbers.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "screen/dates.h"
#include "screen/screen_entry.h"

namespace {

constexpr int kTextLimit = 80;          // the line editor's longest text
// Any key an index admits, its record number included: the header gives the length.
constexpr int kKeyBuffer = kMaxKeyLength;
constexpr int kLargestIntegerDigits = 9;
constexpr int16_t kNotOpen = 12;
constexpr const char* kNoDate = "00/00/00";

int field_width(const ScreenItem* item) {
  int w = item->at(kFieldWidth);
  return w > kTextLimit ? kTextLimit : w;
}

bool is_blank(const char* text) {
  for (; *text != '\0'; ++text)
    if (*text != ' ') return false;
  return true;
}

// A record-file handle from a five-byte application code (four characters and a zero) and a
// file number, any company; -1 when not open.
int16_t open_file_of(const uint8_t* application, uint8_t file) {
  char code[5];
  std::memcpy(code, application, 4);
  code[4] = '\0';
  return find_open_file(code, "00", file);
}

// The largest magnitude a D field shows: i integer nines (at most 9), a point and d nines.
void amount_limit(const ScreenItem* item, char* limit) {
  uint8_t decimals = item->at(kFieldDecimals);
  int d = decimals & 0x7F;
  int s = decimals & NO_SIGN_COLUMN ? 0 : 1;
  int i = field_width(item) - s - (d > 0 ? 1 : 0) - d;
  char* p = limit;
  if (i >= 0) {
    for (int k = 0; k < (i > kLargestIntegerDigits ? kLargestIntegerDigits : i); ++k) *p++ = '9';
    if (d > 0) *p++ = '.';
    for (int k = 0; k < d && k < kTextLimit; ++k) *p++ = '9';
  } else if (d > 0) {
    *p++ = '.';
  }
  *p = '\0';
}

bool in_limits(const char* low, const char* text, const char* high) {
  return in_range(low, text, high) == 0;
}

bool whole_number_within(const char* text, const char* low, const char* high) {
  double value;
  if (parse_number(text, &value, 'D') != 0) return false;
  return value == std::floor(value) && in_limits(low, text, high);
}

// Text fields: to the width, blanks after ('L') or before ('R').
void justify(const ScreenItem* item, char* text) {
  int width = field_width(item);
  int length = static_cast<int>(std::strlen(text));
  uint8_t how = item->at(kFieldJustify);
  if (how == 'L') {
    while (length < width) text[length++] = ' ';
    text[length] = '\0';
  } else if (how == 'R') {
    while (length > 0 && text[length - 1] == ' ') --length;
    if (length > width) length = width;
    std::memmove(text + (width - length), text, static_cast<size_t>(length));
    std::memset(text, ' ', static_cast<size_t>(width - length));
    text[width] = '\0';
  }
}

// The type check of accept_field; the text of a date is normalised in place.
bool type_check(const ScreenItem* item, char* text) {
  switch (item->at(kFieldType)) {
    case 'D': {
      char limit[kTextLimit + 16];
      char negative[kTextLimit + 17] = "-";
      amount_limit(item, limit);
      std::strcat(negative, limit);
      return in_limits(negative, text, limit);
    }
    case 'F':
      return in_limits("-214748.36", text, "214748.36");
    case 'I':
      return whole_number_within(text, "-32768", "32767");
    case 'Y':
      return whole_number_within(text, "0", "255");
    case 'L':
      return in_limits("-2147483648", text, "2147483647");
    case 'J':
      validate_date_text(text);
      return true;
    case 'T':
      justify(item, text);
      return true;
    default:
      return true;
  }
}

bool text_field(const ScreenItem* item) {
  uint8_t type = item->at(kFieldType);
  return type == 'T' || type == 'C';
}

// The rule item of the current field: same screen, row and column.
const ScreenItem* rule_of(ScreenItem* field) {
  for (ScreenItem* item = field; item != nullptr; item = next_screen_item(item))
    if (item->type == ITEM_RULE && item->row == field->row && item->col == field->col) return item;
  return nullptr;
}

bool key_rule(const ScreenItem* rule, char* text) {
  if (is_blank(text)) return false;
  int16_t handle = open_file_of(&rule->at(kRuleApplication), rule->at(kRuleFile));
  if (handle < 0) return true;
  uint8_t key[kKeyBuffer] = {};
  size_t length = strnlen(text, kTextLimit);
  std::memcpy(key, text, length);
  if (index_search(key, static_cast<int16_t>(length), 0, handle) <= 0) return false;
  int width = field_width(current_field);
  std::memcpy(text, key, static_cast<size_t>(width));
  text[width] = '\0';
  return true;
}

bool record_rule(const ScreenItem* rule, const char* text, bool zero_fails) {
  int32_t record = 0;
  if (parse_number(text, &record, 'L') != 0) return false;
  if (record < 0 || (zero_fails && record == 0)) return false;   // never a data record
  int16_t handle = open_file_of(&rule->at(kRuleApplication), rule->at(kRuleFile));
  if (handle < 0) return true;
  return record_is_live(record, handle) == REC_SLOT_IN_USE;
}

bool list_rule(const ScreenItem* rule, const char* text) {
  const auto* values = reinterpret_cast<const char*>(&rule->at(kRuleListValues));
  const int room = kScreenItemLength - kRuleListValues;
  size_t length = std::strlen(text);
  int at = 0;
  for (int n = 0; n < rule->at(kRuleListCount) && at < room; ++n) {
    int end = at;
    while (end < room && values[end] != '|') ++end;
    if (end < room && static_cast<size_t>(end - at) == length &&
        std::memcmp(values + at, text, length) == 0)
      return true;
    at = end + 1;
  }
  return false;
}

bool range_rule(const ScreenItem* field, const ScreenItem* rule, const char* text) {
  char low[kRuleLimitLength + 1] = {};
  char high[kRuleLimitLength + 1] = {};
  std::memcpy(low, &rule->at(kRuleLow), kRuleLimitLength);
  std::memcpy(high, &rule->at(kRuleHigh), kRuleLimitLength);
  if (!text_field(field)) return in_limits(low, text, high);
  // strcmp compares as unsigned bytes.
  return std::strcmp(low, text) <= 0 && std::strcmp(text, high) <= 0;
}

// Converts the checked text and stores it. Gives 0, -1 (does not parse), 12 or field_put's
// result.
int16_t store(ScreenItem* field, const char* text) {
  union {
    double real;
    int32_t long_value;
    int16_t short_value;
    uint8_t byte;
  } value{};
  const void* source = &value;
  size_t size = 0;
  char type = static_cast<char>(field->at(kFieldType));
  bool variable = field->at(kFieldSource) == 'V';
  switch (type) {
    case 'D':
    case 'F':
      if (parse_number(text, &value.real, 'D') != 0) return -1;
      round_decimal(&value.real, field->at(kFieldDecimals) & 0x7F,
                    static_cast<char>(field->at(kFieldRounding)));
      size = sizeof(double);
      break;
    case 'I':
      if (parse_number(text, &value.short_value, 'I') != 0) return -1;
      size = sizeof(int16_t);
      break;
    case 'L':
      if (parse_number(text, &value.long_value, 'L') != 0) return -1;
      size = sizeof(int32_t);
      break;
    case 'Y': {
      int16_t n = 0;
      if (parse_number(text, &n, 'I') != 0) return -1;
      value.byte = static_cast<uint8_t>(n);
      size = 1;
      break;
    }
    case 'J':
      // A program variable holds the day number as a double, a record as a 32-bit integer.
      if (variable) {
        value.real = date_serial(text);
        size = sizeof(double);
      } else {
        value.long_value = date_serial(text);
      }
      break;
    case 'T':
      source = text;
      size = std::strlen(text) + 1;
      break;
    default:   // 'C': nothing is stored into a program variable
      source = text;
      break;
  }
  if (!variable) {
    int16_t handle = open_file_of(&field->at(kFieldApplication), field->at(kFieldFile));
    if (handle < 0) return kNotOpen;
    return field_put(field->at(kFieldPart), static_cast<int16_t>(get_be16(&field->at(kFieldNumber))),
                     source, handle);
  }
  if (field->value == nullptr || size == 0) return 0;
  if (is_own_value_slot(field->value) && size > static_cast<size_t>(kValueSlotBytes)) {
    // An unbound text variable has only its slot: keep what fits, terminated.
    std::memcpy(field->value, source, kValueSlotBytes - 1);
    static_cast<char*>(field->value)[kValueSlotBytes - 1] = '\0';
    return 0;
  }
  std::memcpy(field->value, source, size);
  return 0;
}

}  // namespace

bool is_entry_field(const ScreenItem* item) {
  if (item->type != ITEM_FIELD) return false;
  uint8_t entry = item->at(kFieldEntry);
  return entry == 'I' || entry == 'M' || entry == 'V';
}

int16_t check_rule(int16_t, char* text) {
  ScreenItem* field = current_field;
  if (field == nullptr || !is_entry_field(field) || field->at(kFieldHasRule) != 'Y') return 0;
  if (field->at(kFieldType) == 'J' && std::strcmp(text, kNoDate) == 0) return -1;
  const ScreenItem* rule = rule_of(field);
  if (rule == nullptr) return 0;
  bool holds;
  switch (rule->at(kRuleKind)) {
    case '1':
    case 'V':
      holds = key_rule(rule, text);
      break;
    case 'D':
      holds = record_rule(rule, text, false);
      break;
    case '2':
      holds = record_rule(rule, text, true);
      break;
    case '3':
    case 'S':
      holds = list_rule(rule, text);
      break;
    default:
      holds = range_rule(field, rule, text);
      break;
  }
  return holds ? 0 : -1;
}

int16_t accept_field(int16_t screen, char* text) {
  ScreenItem* field = current_field;
  if (field == nullptr) return -1;
  if (!type_check(field, text)) return -1;
  if (field->at(kFieldHasRule) == 'Y' && check_rule(screen, text) != 0) return -1;
  return store(field, text);
}
