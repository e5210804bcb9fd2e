// The data dictionary: opening a file list through it (the data files are optional, so a
// missing one does not end the program), then every field it describes read and written by
// number, the keys built from them, and a record added, read, changed and deleted through
// the descriptors. The files of the list exist in the directory of path entries 1 to 4.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "records/byte_order.h"
#include "records/dictionary.h"
#include "records/index_file.h"
#include "records/record_file.h"
#include "core/app_state.h"
#include "tests/support/records_fixture.h"

namespace {

constexpr int16_t kFiles[] = {1, 2, 5, 10};
constexpr int kListed = sizeof kFiles / sizeof kFiles[0];

// Every field of the open file written with a pattern and read back.
void use_fields(int16_t handle) {
  const OpenFile* file = open_file(handle);
  if (file == nullptr) return;
  // Room for any value: a text of up to 255 characters and its zero.
  uint8_t value[264];
  for (const FieldDescriptor* d = file->descriptors; d->field != kDescriptorEndField; ++d) {
    std::memset(value, 'A' + d->field % 26, sizeof value);
    value[d->length] = 0;
    field_put(d->part, static_cast<int16_t>(d->field), value, handle);
    field_get(d->part, static_cast<int16_t>(d->field), value, handle);
  }
}

void open_list() {
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, "01", 3);
  int16_t handles[kListed];
  FileListEntry list[kListed + 1] = {};
  for (int i = 0; i < kListed; ++i) list[i] = {static_cast<int16_t>(-kFiles[i]), 0, 0, &handles[i]};
  if (open_file_list("QPAY", "01", list) != 0) return;
  for (int16_t handle : handles) use_fields(handle);
  static uint8_t key[kMaxKeyLength];
  for (int16_t data : handles) {
    for (int16_t index : handles) {
      int16_t length = 0;
      build_key(key, 1, data, index, &length);
      build_key(key, -1, data, index, &length);
    }
    int32_t record = 0;
    if (record_op(2, &record, data, 'A') != 0) continue;
    record_op(2, &record, data, 'G');
    use_fields(data);
    record_op(2, &record, data, 'P');
    lock_record(record, data);
    record_op(2, &record, data, 'D');
  }
  close_file_list(list);
}

// The list's files: an empty record file with room for four records each.
void write_listed_files() {
  records_test::write_path_table(fuzz_dir(), {fuzz_dir(), fuzz_dir(), fuzz_dir(), fuzz_dir()});
  uint8_t header[16] = {};
  put_be32(header, 1);
  put_be32(header + 8, 4);
  char name[16];
  for (int16_t number : kFiles) {
    std::snprintf(name, sizeof name, "QPAY01%02d.DAT", number);
    write_fuzz_file(name, header, sizeof header);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_fuzz_file("QPAY01FR.DAT", data, size);
  run_guarded(write_listed_files);
  run_guarded(open_list);
  return 0;
}
