// The company data file: QPAY01DS.DAT of any content, read as every program start reads it
// (the company record under the header, the authorization codes asked for with the keys of
// the input), for the program paths of the dispatcher, and by the New choice. The input's
// first part is the keys, the rest the file.
#include "fuzz/fuzz_support.h"
#include "core/app_state.h"
#include "shell/company.h"
#include "shell/dispatch.h"
#include "shell/header_menu.h"
#include "shell/system_tables.h"

namespace {

FuzzParts input;

void start_programs() {
  if (!start_fuzz_program(input.first, input.first_size)) return;
  set_station_company("QPAY", "01");
  load_company_record("QPAY", "01");
  draw_header(0);
  for (int16_t n : {int16_t{1}, int16_t{7}, int16_t{99}, AUTH_CLEAR, AUTH_DELETE, AUTH_SYSTEM_MANAGER})
    check_authorization("QPAY", "01", n);
  char prefix[kRequestLength + 1];
  for (int16_t program : {0, 1, 6, 9, 99}) locate_program_directory("QPAY", program, prefix);
  enter_new_company();
  app.program_number = 3;
  program_start();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = split_input(data, size);
  write_fuzz_station(true);
  write_fuzz_file("QPAY01DS.DAT", input.rest, input.rest_size);
  run_guarded(start_programs);
  return 0;
}
