// The path table: UTPATHTB.DAT of any content, read for the entries the input's first part
// names, for the directory of a data file opened through the dictionary (path index 1), and
// for the program paths of a company data file whose program n is in directory n. The
// input's first part is the entry numbers, the rest the file.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "records/byte_order.h"
#include "records/system_table.h"
#include "core/app_state.h"
#include "shell/company.h"
#include "shell/dispatch.h"
#include "shell/system_tables.h"
#include "tests/support/records_fixture.h"

namespace {

FuzzParts input;

// QPAY01DS.DAT: records 0 to 2 of 216 bytes; program n lies in path entry n.
void write_company_file() {
  uint8_t records[3 * kCompanyRecordLength] = {};
  std::memcpy(records, "01", 2);
  std::memcpy(records + 3, "Path Table Company", 18);
  for (int n = 1; n < 100; ++n) records[kCompanyRecordLength + n] = static_cast<uint8_t>(n);
  write_fuzz_file("QPAY01DS.DAT", records, sizeof records);
}

void read_entries() {
  records_test::write_keyed_fixture(fuzz_dir(), 4, 8);
  write_fuzz_file("UTPATHTB.DAT", input.rest, input.rest_size);
  write_company_file();
  if (!start_fuzz_program(nullptr, 0)) return;
  set_station_company("QPAY", "01");
  char directory[kPathTextLength];
  char prefix[kRequestLength + 1];
  for (size_t i = 0; i + 1 < input.first_size; i += 2) {
    const auto index = static_cast<int16_t>(get_be16(input.first + i));
    path_entry(index, directory);
    locate_program_directory("QPAY", static_cast<int16_t>(input.first[i + 1] % 100), prefix);
  }
  report_path_error(-2);
  records_test::KeyedFiles files;
  if (files.open() == 0) files.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  write_fuzz_station(true);
  run_guarded(read_entries);
  return 0;
}
