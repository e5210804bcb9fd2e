// The print layout file: the report engine's format list, loading a format in memory or,
// with the pool nearly used up, band by band from the file, binding program fields,
// band figures, and printing every band with each print code to a file; then the dump of
// the file's records and the compilation of that dump. The input's first part is the
// program number, the format number, the pool to leave and the keys, the rest the file.
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "fuzz/fuzz_support.h"
#include "records/pool.h"
#include "report/print_layout.h"
#include "report/report.h"
#include "report/report_state.h"
#include "tools/layout_source.h"

namespace {

FuzzParts input;

// Room for any program field's value, a text included.
char value[kMaxLineWidth + 1];

void print_every_band() {
  for (int16_t band = 0; band < 24; ++band) {
    BandInfo info;
    band_info(band, &info);
    for (int16_t number = 0; number < 12; ++number) bind_value('R', band, number, value);
    bind_value('R', band, 255, value);
    value_pointer('R', band, 300);
  }
  report_block().device = DEVICE_FILE;
  report_block().output_handle = kOutputChosen;
  std::snprintf(report_state().output_file_name, sizeof report_state().output_file_name, "%sOUT.TXT",
                fuzz_dir().c_str());
  write_fuzz_file("OUT.TXT", nullptr, 0);
  begin_report_output();
  for (char code : {'N', 'X', 'Y', 'A'})
    for (int16_t band = -3; band < 24; ++band)
      for (int16_t line = 0; line < 3; ++line) print_band(band, line, code);
  end_page();
  finish_report_output();
  close_report_output();
}

void load_and_print() {
  app.program_number = input.first[0] % 100;
  if (!start_fuzz_program(input.first + 3, input.first_size - 3)) return;
  int16_t position = -1;
  choose_report_format(&position);
  report_state().format_number = input.first[1];
  // A pool with little room left takes the layout from the file band by band.
  if (input.first[2] != 0 && pool_alloc(static_cast<uint16_t>(kPoolSize - 40 * input.first[2])) == nullptr)
    return;
  if (load_print_layout() != 0) return;
  std::memset(value, '7', sizeof value - 1);
  print_every_band();
  free_layout();
}

bool any_dictionary_field(const std::string&, int, int, int, char* type, int* length) {
  *type = 'T';
  *length = 20;
  return true;
}

void dump_and_compile() {
  std::vector<std::string> records;
  for (size_t at = 16; at + kLayoutRecordLength <= input.rest_size; at += kLayoutRecordLength)
    records.emplace_back(reinterpret_cast<const char*>(input.rest + at), kLayoutRecordLength);
  const std::string text = layout_source_text(records);
  std::vector<std::string> compiled, errors;
  compile_layout_sources({{"dump.lay", text}}, any_dictionary_field, &compiled, &errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  if (input.first_size < 3) return 0;
  write_fuzz_station(input.first[0] % 2 == 0);
  write_fuzz_file("QPAY00PL.DAT", input.rest, input.rest_size);
  run_guarded(load_and_print);
  dump_and_compile();
  return 0;
}
