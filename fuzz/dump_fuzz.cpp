// The administration tool's file inspector: `qpay-admin dump` of a file of any content under
// each name it knows (messages, help, stations and printers, the path and application
// tables, a company data file, a dictionary, screen formats, print layouts, a data file and
// an index decoded by a fixed dictionary, any record file by its length). The input's first
// byte picks the name; the second gives the record length of the last kind, and for
// UTCONFIG.DAT an odd one puts the input after 33 empty records, where the printers' are.
// The rest is the file.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/support/records_fixture.h"
#include "tools/admin.h"

namespace {

const char* const kNames[] = {"UTMESSAG.DAT", "QPAYHELP.DAT", "UTCONFIG.DAT", "UTPATHTB.DAT",
                              "UTAPPLTB.DAT", "QPAY01DS.DAT", "QTST01FR.DAT", "QPAYSCFM.DAT",
                              "QPAY01PL.DAT", "QPAY0101.DAT", "QPAY0102.DAT", "OTHER.DAT"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];
int chosen = 0;
int length = 16;

void dump() {
  records_test::write_dictionary(fuzz_dir() + "QPAY01FR.DAT", records_test::keyed_files());
  Args args{fuzz_dir() + kNames[chosen]};
  if (chosen == kNameCount - 1) args.insert(args.end(), {"--length", std::to_string(length)});
  command_dump(args);
}

}  // namespace

constexpr int kStationRecords = 33;
constexpr int kConfigRecordLength = 810;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  chosen = data[0] % kNameCount;
  length = 16 + data[1];
  std::vector<uint8_t> file;
  if (chosen == 2 && data[1] % 2 == 1) file.resize(kStationRecords * kConfigRecordLength);
  file.insert(file.end(), data + 2, data + size);
  write_fuzz_file(kNames[chosen], file.data(), file.size());
  run_guarded(dump);
  return 0;
}
