// The help files: looking up a text by its key in UTILHELP.DAT or the application's help
// file and showing it in the message window of a PC or an ANSI station, paged with the keys
// of the input; with AHELP set, the key itself. The input's first part holds the key's
// choices, the station and the keys, the rest is the file (both help files).
#include <stdlib.h>

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "screen/help.h"
#include "core/app_state.h"
#include "shell/system_tables.h"

namespace {

FuzzParts input;

void show() {
  std::memcpy(app.application_code, "QPAY", 5);
  const uint8_t* k = input.first;
  if (input.first_size < 4) return;
  if (k[3] & 4) setenv("AHELP", "1", 1);
  if (load_station_record() == 0) {
    set_fuzz_keys(k + 4, input.first_size - 4);
    help_show(k[0] % 4, k[1] % 4, "XYDO"[k[2] % 4], k[3] % 4);
    help_show(0, 0, 'X', 0);
  }
  unsetenv("AHELP");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  if (input.first_size < 4) return 0;
  write_fuzz_station((input.first[3] & 8) == 0);
  write_fuzz_file("QPAYHELP.DAT", input.rest, input.rest_size);
  write_fuzz_file("UTILHELP.DAT", input.rest, input.rest_size);
  run_guarded(show);
  return 0;
}
