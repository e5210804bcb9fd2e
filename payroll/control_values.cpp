// Reading the payroll control values from the employee file's header record.
#include "payroll/control_values.h"

#include <cctype>
#include <cstring>

#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "core/format.h"
#include "core/numbers.h"
#include "screen/screen_format.h"

namespace {
// One instance serves the whole program: read_payroll_control refills it in place, so references
// from payroll_control() show the new values. Until the first read it is all zeros, which leaves
// the ledger link inactive.
PayrollControl control;
}

PayrollControl& payroll_control() { return control; }

double max_amount_for(int decimals) {
  char text[24];
  // 2 decimals give 9 nines, 999999999.00. The clamp to 0..15 bounds the text to 18 characters and
  // its terminator, within the 24 bytes.
  int nines = 11 - decimals;
  if (nines < 0) nines = 0;
  if (nines > 15) nines = 15;
  format_string(text, "%*r.00", nines, '9');
  double value = 0;
  parse_number(text, &value, 'D');
  return value;
}

bool ledger_link_active() {
  const char* code = control.gl_company;
  // An empty code fails on its first character. The cast keeps isalnum defined where char is
  // signed and negative.
  if (!std::isalnum(static_cast<unsigned char>(code[0])) ||
      !std::isalnum(static_cast<unsigned char>(code[1])))
    return false;
  return std::strcmp(code, "00") != 0;
}

int16_t read_payroll_control(int16_t employee_handle, bool with_class_2) {
  // Clearing first means a failed header read leaves zeros, not the values of an earlier read.
  control = PayrollControl{};
  int32_t header = 0;
  int16_t result = record_op(PART_HEADER, &header, employee_handle, 'g');
  if (result != 0) return result;
  uint8_t byte = 0;
  field_get(PART_HEADER, CTL_AMOUNT_DECIMALS, &byte, employee_handle);
  control.decimals_table[1] = byte;
  control.max_amount = max_amount_for(byte);
  if (with_class_2) {
    field_get(PART_HEADER, CTL_DECIMALS_CLASS_2, &byte, employee_handle);
    control.decimals_table[2] = byte;
  }
  field_get(PART_HEADER, CTL_DECIMALS_CLASS_3, &byte, employee_handle);
  control.decimals_table[3] = byte;
  field_get(PART_HEADER, CTL_DECIMALS_CLASS_5, &byte, employee_handle);
  control.decimals_table[5] = byte;
  field_get(PART_HEADER, CTL_HOURS_AS_MINUTES, &byte, employee_handle);
  control.hours_as_minutes = byte != 0;
  field_get(PART_HEADER, CTL_HOURS_SHOWN_HHMM, &byte, employee_handle);
  control.hours_shown_hhmm = byte != 0;
  // Only two bytes are copied on; the third byte of gl_company stays zero from the reset, the
  // terminator that strcmp in ledger_link_active needs.
  char code[3] = {};
  if (field_get(PART_HEADER, CTL_GL_COMPANY, code, employee_handle) == 0)
    std::memcpy(control.gl_company, code, 2);
  // The screen layer takes the five entries from class 1 on.
  set_decimal_places(control.decimals_table + 1);
  return 0;
}
