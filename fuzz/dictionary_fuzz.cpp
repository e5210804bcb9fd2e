// The data dictionary: opening a file list through it (the data files are optional, so a
// missing one does not end the program).
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "records/dictionary.h"
#include "core/app_state.h"

namespace {
void open_list() {
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, "01", 3);
  int16_t a = -1, b = -1, c = -1;
  FileListEntry list[] = {{-1, 0, 0, &a}, {-5, 1, 0, &b}, {-10, 0, 0, &c}, {0, 0, 0, nullptr}};
  open_file_list("QPAY", "01", list);
  close_file_list(list);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_fuzz_file("QPAY01FR.DAT", data, size);
  run_guarded(open_list);
  return 0;
}
