// Record headers and slots: the record operations, the free-slot search, the keyed search and
// the look-up list over a data file of any content, under a fixed dictionary (file 1 of 48-byte
// records keyed by a 6-character code in the empty index file 2). The input's first part is
// a script of operations, the rest the data file QPAY0101.DAT.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "records/dictionary.h"
#include "records/record_file.h"
#include "screen/lookup.h"
#include "screen/screen_format.h"
#include "core/app_state.h"
#include "shell/system_tables.h"
#include "tests/support/records_fixture.h"

namespace {

using namespace records_test;

FuzzParts input;

// The script's bytes in turn, then zeros.
struct Script {
  const uint8_t* at;
  size_t left;
  uint8_t next() {
    if (left == 0) return 0;
    --left;
    return *at++;
  }
  int32_t record() { return static_cast<int8_t>(next()); }   // -128..127: 0 and below too
};

void put_code(Script& s, int16_t data) {
  char code[kCodeLength + 1];
  for (int i = 0; i < kCodeLength; ++i) code[i] = static_cast<char>('A' + s.next() % 4);
  code[kCodeLength] = 0;
  field_put(2, kCode, code, data);
  const int16_t count = static_cast<int16_t>(s.next());
  field_put(2, kCount, &count, data);
}

// A look-up list over the file by record number or through the index, with the keys of the
// rest of the script.
void look_up(Script& s) {
  ScreenItem items[3] = {};
  items[0].screen = items[1].screen = 1;
  items[0].type = ITEM_FIELD;
  items[0].row = items[1].row = 4;
  items[0].col = items[1].col = 10;
  items[0].at(kFieldWidth) = kCodeLength;
  items[0].at(kFieldType) = 'T';
  items[0].at(kFieldSource) = 'D';
  std::memcpy(&items[0].at(kFieldApplication), "QPAY", 5);
  items[1].type = ITEM_LOOKUP;
  const bool by_key = s.next() % 2 == 0;
  items[1].at(8) = 0;
  items[1].at(9) = by_key ? kCode : 0;      // key field number
  items[1].at(10) = 0;
  items[1].at(11) = kName;                  // describing field
  items[1].at(17) = kDataFile;
  items[1].at(18) = by_key ? kIndexFile : 0;
  items[2].screen = kEndScreen;
  char text[81] = "AB";
  set_fuzz_keys(s.at, s.left);
  s.left = 0;
  lookup_list(&items[0], text, 1);
}

void operate() {
  write_keyed_fixture(fuzz_dir(), 8, 16);
  write_fuzz_file("QPAY0101.DAT", input.rest, input.rest_size);
  if (!start_fuzz_program(nullptr, 0)) return;
  KeyedFiles files;
  if (files.open() != 0) return;
  Script s{input.first, input.first_size};
  while (s.left > 0) {
    int32_t record = 0;
    switch (s.next() % 9) {
      case 0:
        put_code(s, files.data);
        record_op(2, &record, files.data, 'A');
        break;
      case 1:
        record = s.record();
        record_op(2, &record, files.data, s.next() % 2 ? 'g' : 'G');
        break;
      case 2:
        record = s.record();
        lock_record(record, files.data);
        put_code(s, files.data);
        record_op(2, &record, files.data, s.next() % 2 ? 'P' : 'p');
        unlock_record(record, files.data);
        break;
      case 3:
        record = s.record();
        lock_record(record, files.data);
        record_op(2, &record, files.data, 'D');
        break;
      case 4: {
        uint8_t key[kCodeLength], buffer[kDataRecordLength];
        for (uint8_t& k : key) k = static_cast<uint8_t>('A' + s.next() % 4);
        const int32_t low = s.record(), high = s.record();
        if (s.next() % 2) search_sorted(low, high, key, kCodeLength, buffer, kDataRecordLength, 0, files.data, 0, 0);
        else search_sorted_first(low, high, key, kCodeLength, buffer, kDataRecordLength, 0, files.data, 0, 0);
        break;
      }
      case 5: {
        RecordHeader header{};
        if (read_header(&header, files.data) == 0) {
          const int32_t slot = find_free_slot(&header, files.data);
          if (slot > 0) unlock_record(slot, files.data);
        }
        record_is_live(s.record(), files.data);
        break;
      }
      case 6:
        record = 0;
        record_op(1, &record, files.data, 'g');
        record_op(1, &record, files.data, 'P');
        break;
      case 7:
        look_up(s);
        break;
      default:
        clear_record_part(2, files.data);
        break;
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
