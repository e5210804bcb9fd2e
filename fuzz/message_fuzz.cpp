// The message file: showing messages through their continuation chains, on the console
// before any station is loaded, on the message line and in the message window of a PC or
// an ANSI station (also inside a pop-up), and the preloaded table. The input's first byte
// is the message number, the second chooses the station, the pop-up and the preloading,
// the rest is the file.
#include "core/show_message.h"
#include "core/station.h"
#include "fuzz/fuzz_support.h"
#include "records/message.h"
#include "screen/video.h"
#include "shell/system_tables.h"

namespace {

int16_t number = 1;
uint8_t choice = 0;

void show() {
  if (choice % 3 != 0 && load_station_record() != 0) return;
  if (choice & 4) load_preloaded_messages();
  if ((choice & 8) && station_loaded) window_open(3, 5, 10, 50, ATTR_WINDOW);
  show_message(7, number, "NAME.DAT");
  show_message(8, static_cast<int16_t>(number + 1), "");
  show_message(9, 62, "%s");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  number = static_cast<int16_t>(1 + data[0] % 64);
  choice = data[1];
  if (choice % 3 != 0) write_fuzz_station(choice % 3 == 1);
  write_fuzz_file("UTMESSAG.DAT", data + 2, size - 2);
  run_guarded(show);
  return 0;
}
