// A listed program that is not part of this installation.
#include "shell/program_not_installed.h"

#include <cstring>

#include "core/app_state.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/text_value.h"
#include "shell/dispatch.h"
#include "shell/launch.h"
#include "shell/system_tables.h"

namespace {
constexpr int16_t kNotInstalled = 414;
constexpr int kApplicationLength = 4;
}  // namespace

void program_not_installed() {
  char id[7];
  request_program_id(pending_request, id);
  std::memcpy(app.application_code, id, kApplicationLength);
  app.application_code[kApplicationLength] = '\0';
  app.program_number = static_cast<uint8_t>(decimal_value(id + kApplicationLength));
  // The message goes to the station's screen, which a program started by the launcher has
  // not set up yet.
  load_station_record();
  show_message(0, kNotInstalled, id);
  request_program("P00");
}
