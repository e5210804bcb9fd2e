// The message file: showing messages through their continuation chains.
#include "core/show_message.h"
#include "fuzz/fuzz_support.h"
#include "records/message.h"

namespace {
int16_t number = 1;
void show() {
  show_message(7, number, "NAME.DAT");
  show_message(8, static_cast<int16_t>(number + 1), "");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  number = static_cast<int16_t>(1 + data[0] % 64);
  write_fuzz_file("UTMESSAG.DAT", data + 1, size - 1);
  run_guarded(show);
  return 0;
}
