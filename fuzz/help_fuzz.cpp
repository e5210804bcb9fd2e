// The help files: looking up and showing a text by its key.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "screen/help.h"
#include "core/app_state.h"

namespace {
uint8_t key[4];
void show() {
  std::memcpy(app.application_code, "QPAY", 5);
  help_show(key[0] % 4, key[1] % 4, static_cast<char>("XYDO"[key[2] % 4]), key[3] % 4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  std::memcpy(key, data, 4);
  write_fuzz_file("QPAYHELP.DAT", data + 4, size - 4);
  write_fuzz_file("UTILHELP.DAT", data + 4, size - 4);
  run_guarded(show);
  return 0;
}
