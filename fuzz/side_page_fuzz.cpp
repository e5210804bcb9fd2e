// The side page of a data file: the settling of the adds its entries name, and the check's
// reading of them, over the keyed fixture with two indexes and a few records. The input's
// first part is a script of operations, the rest the side page QPAY0101.DAT.ADDS; an entry
// whose first byte is odd is given the data file's identity, so that the input chooses the
// entries that belong to the file.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos_file.h"
#include "records/adds_under_way.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "tests/support/records_fixture.h"

namespace {

using namespace records_test;

constexpr size_t kEntriesStart = 32;
constexpr size_t kEntryLength = 32;

FuzzParts input;

void add(int16_t data, uint8_t seed) {
  char code[kCodeLength + 1] = {};
  for (int i = 0; i < kCodeLength; ++i) code[i] = static_cast<char>('A' + (seed >> i) % 4);
  clear_record_part(2, data);
  field_put(2, kCode, code, data);
  field_put(2, kName, code, data);
  int32_t record = 0;
  record_op(2, &record, data, 'A');
}

void operate() {
  write_keyed_fixture(fuzz_dir(), 8, 32, true);
  if (!start_fuzz_program(nullptr, 0)) return;
  {
    KeyedFiles files{true};
    if (files.open() != 0) return;
    for (uint8_t i = 0; i < 3; ++i) add(files.data, static_cast<uint8_t>(i * 37));
    files.close();
  }
  const std::string data_name = fuzz_dir() + "QPAY0101.DAT";
  std::vector<uint8_t> page(input.rest, input.rest + input.rest_size);
  const uint64_t identity = platform::dos_name_identity(data_name.c_str());
  for (size_t at = kEntriesStart; at + kEntryLength <= page.size(); at += kEntryLength) {
    if (page[at] % 2 == 1) std::memcpy(&page[at], &identity, sizeof identity);
  }
  write_fuzz_file("QPAY0101.DAT.ADDS", page.data(), page.size());
  adds_noted_beside(data_name.c_str());
  KeyedFiles files{true};
  if (files.open() != 0) return;
  for (size_t i = 0; i < input.first_size; ++i) {
    const uint8_t op = input.first[i];
    int32_t record = op >> 3;
    switch (op % 5) {
      case 0: settle_header(files.data); break;
      case 1: add(files.data, op); break;
      case 2:
        lock_record(record, files.data);
        record_op(2, &record, files.data, 'D');
        break;
      case 3:
        lock_record(record, files.data);
        if (record_op(2, &record, files.data, 'g') == 0) {
          field_put(2, kCode, "ZZZZZZ", files.data);
          record_op(2, &record, files.data, 'P');
        }
        unlock_record(record, files.data);
        break;
      default: record_op(2, &record, files.data, 'g'); break;
    }
  }
  files.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  write_fuzz_station(true);
  run_guarded(operate);
  return 0;
}
