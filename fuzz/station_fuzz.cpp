// Station and printer records: UTCONFIG.DAT of any content. Station 0's record (record 1)
// is loaded as a program start loads it, then the screen is driven through its sequences,
// attributes, frame and input characters, and its key table decodes the keys of the input:
// the header, a pop-up window with a field in it, the Date choice (which writes the record
// back), the date set from the system. Then a report goes to a printer in a print mode,
// sending the printer record's on and off strings, and one to the auxiliary port, sending
// the station's port sequences. The input's first part is the keys (its first byte also
// picks the print mode and the printer), the rest records 0 and 1 and, after empty station
// records, the printers' records 33 on.
#include <vector>

#include "core/station.h"
#include "fuzz/fuzz_support.h"
#include "report/printer_record.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/field_edit.h"
#include "screen/keys.h"
#include "screen/screen_print.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/header_menu.h"
#include "shell/system_tables.h"

namespace {

// Station and printer records are of one length, the file's record length.
static_assert(kStationRecordLength == kPrinterRecordLength);
constexpr int kRecordLength = kStationRecordLength;
FuzzParts input;

void drive_screen() {
  if (!start_fuzz_program(input.first, input.first_size)) return;
  draw_header(0);
  for (int16_t flags = 0; flags < 64; flags = static_cast<int16_t>(flags * 2 + 1))
    screen_print_at(3, static_cast<int16_t>(flags), flags, "%s", "Attributes");
  screen_clear_line(23);
  char text[81] = "TEXT";
  field_edit(22, 10, ATTR_PROMPT | EDIT_UPPER, 12, text);
  if (window_open(5, 10, 6, 40, ATTR_WINDOW) == 0) {
    screen_print_at(1, 1, ATTR_WINDOW, "%s", "In a window");
    field_edit(2, 1, ATTR_PROMPT, 20, text);
    window_repaint(0, 0, 3, 20, ATTR_WINDOW | ATTR_FIELD);
    window_close();
  }
  for (int i = 0; i < 4; ++i) key_read();
  enter_new_date();
  set_date_from_system();
}

// One report to the device the keys choose: a line, the end, the release.
void report_to(const char* keys, size_t length) {
  set_fuzz_keys(reinterpret_cast<const uint8_t*>(keys), length);
  reset_report_engine();
  if (select_output_device() != 0) return;
  begin_report_output();
  emit_line("A LINE OF THE REPORT", 20);
  finish_report_output();
  close_report_output();
}

// The keys are fixed: a typed file name could name any file of the machine.
void print_reports() {
  if (!start_fuzz_program(nullptr, 0)) return;
  const uint8_t choice = input.first_size > 0 ? input.first[0] : 0;
  const char mode[] = {static_cast<char>('0' + choice % 10), '\r',
                       static_cast<char>('0' + choice / 10 % 6), '\r'};
  report_to(mode, sizeof mode);
  report_to("A\r", 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  const size_t stations = std::min<size_t>(input.rest_size, 2 * kRecordLength);
  std::vector<uint8_t> file(input.rest, input.rest + stations);
  if (input.rest_size > stations) {
    file.resize(kFirstPrinterRecord * kRecordLength);
    file.insert(file.end(), input.rest + stations, input.rest + input.rest_size);
  }
  write_fuzz_file("UTCONFIG.DAT", file.data(), file.size());
  run_guarded(drive_screen);
  write_fuzz_file("UTCONFIG.DAT", file.data(), file.size());
  run_guarded(print_reports);
  return 0;
}
