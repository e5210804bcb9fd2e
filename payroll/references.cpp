// The references of records and lines: their names, read from the files they name.
#include "payroll/references.h"

#include <cstring>
#include <vector>

#include "core/format.h"
#include "payroll/maintenance_frame.h"
#include "payroll/setup_records.h"
#include "records/dictionary.h"
#include "records/record_file.h"

namespace {

// sizeof counts the closing NUL, so one is taken off: 3 for "~~~".
constexpr size_t kMarkLength = sizeof kUnionMark - 1;

// The text field of the record in area 2 into `name`, without the blanks that pad it.
void take_name(int16_t handle, int16_t field, char* name, size_t size) {
  char text[258] = {};
  field_get(PART_DATA, field, text, handle);
  size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
  // The name goes through "%s" so that a percent sign in it is copied as text, not read as a
  // format.
  format_string(name, size, "%s", text);
}

}  // namespace

int16_t numbered_name(int16_t handle, int16_t field, int32_t number, char* name, size_t size) {
  name[0] = '\0';
  if (number < 1) return MSG_INVALID_ENTRY;
  const int16_t live = record_is_live(number, handle);
  // A slot held elsewhere keeps its own code, so the caller can tell it from a wrong number; any
  // other state becomes MSG_INVALID_ENTRY.
  if (live != REC_SLOT_IN_USE) return live == MSG_HELD_ELSEWHERE ? live : int16_t{MSG_INVALID_ENTRY};
  const int16_t result = record_op(PART_DATA, &number, handle, 'g');
  if (result != 0) return result;
  take_name(handle, field, name, size);
  return 0;
}

int16_t code_name(const KeyedFile& codes, const char* code, int16_t field, char* name,
                  size_t size) {
  name[0] = '\0';
  std::vector<uint8_t> key(static_cast<size_t>(codes.key_buffer), 0);
  int32_t record = find_exact(codes, code, key.data());
  if (record <= 0) return MSG_NOT_ON_FILE;
  // When this read fails the result is still 0 and the name stays empty: the code itself was
  // found.
  if (record_op(PART_DATA, &record, codes.handle, 'g') == 0) take_name(codes.handle, field, name, size);
  return 0;
}

bool is_union_code(const char* code) { return std::strncmp(code, kUnionMark, kMarkLength) == 0; }

// Union 7 gives "~~~007": three marks, three digits and the NUL fill the 7 bytes exactly.
void union_code(int number, char* code) { format_string(code, 7, "%s%03d", kUnionMark, number); }

int16_t union_name(const KeyedFile& codes, int number, char* name, size_t size) {
  name[0] = '\0';
  // 0 means no union, so it returns before "~~~000" could be looked up.
  if (number == 0) return 0;
  char code[8];
  union_code(number, code);
  return code_name(codes, code, WU_DESCRIPTION, name, size);
}
