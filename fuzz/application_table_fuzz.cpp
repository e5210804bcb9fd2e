// The application table: UTAPPLTB.DAT of any content, read for the company this station
// uses and changed as the New choice changes it (for one application, for every listed
// one, for one not yet listed). The input's first byte picks the application, the rest is
// the file.
#include "fuzz/fuzz_support.h"
#include "shell/system_tables.h"

namespace {

const char* application = "QPAY";

void choose_companies() {
  if (!start_fuzz_program(nullptr, 0)) return;
  char company[3];
  station_company(application, company);
  set_station_company(application, "02");
  set_station_company("    ", "03");
  set_station_company("QNEW", "04");
  station_company(application, company);
  station_company("QNEW", company);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kApplications[] = {"QPAY", "QLED", "OMNI", "    "};
  application = kApplications[data[0] % 4];
  write_fuzz_station(true);
  write_fuzz_file("UTAPPLTB.DAT", data + 1, size - 1);
  run_guarded(choose_companies);
  return 0;
}
