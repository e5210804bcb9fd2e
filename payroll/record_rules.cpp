// The company's files as the rules of payroll/record_rules.h find them.
#include "payroll/record_rules.h"

#include "core/app_state.h"
#include "payroll/keyed_file.h"
#include "records/dictionary.h"

int16_t rules_handle(int16_t file) { return find_open_file(app.application_code, app.company_number, file); }

KeyedFile rules_keyed_file(int16_t file, int16_t index, int16_t key_field) {
  return keyed_file(rules_handle(file), rules_handle(index), -1, key_field, nullptr, nullptr, nullptr);
}
