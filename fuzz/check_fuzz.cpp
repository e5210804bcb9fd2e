// The administration tool's checker and index rebuild: `qpay-admin check` of a company whose
// data file and key index hold anything, under a fixed dictionary (file 1 of 48-byte records
// keyed by a 6-character code in index file 2), then `qpay-admin reindex` of the index and
// the check again. The input's first two bytes give the length of the data file
// (big-endian), which follows them; the rest is the index file.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "records/byte_order.h"
#include "tests/support/records_fixture.h"
#include "tools/admin.h"

namespace {

const uint8_t* data_file;
size_t data_size;
const uint8_t* index_file;
size_t index_size;

void check_and_rebuild() {
  records_test::write_path_table(fuzz_dir(), {fuzz_dir()});
  records_test::write_dictionary(fuzz_dir() + "QPAY01FR.DAT", records_test::keyed_files());
  write_fuzz_file("QPAY0101.DAT", data_file, data_size);
  write_fuzz_file("QPAY0102.DAT", index_file, index_size);
  // No sources: the line chains of the payroll dictionary do not apply to this one.
  const Args check{"--data", fuzz_dir() + "no-sources/"};
  command_check(check);
  command_reindex({"QPAY0102.DAT", "--data", fuzz_dir() + "no-sources/"});
  command_check(check);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  data_size = std::min<size_t>(get_be16(data), size - 2);
  data_file = data + 2;
  index_file = data_file + data_size;
  index_size = size - 2 - data_size;
  run_guarded(check_and_rebuild);
  return 0;
}
