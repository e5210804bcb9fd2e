// The dispatch loop: one program of this executable at a time, every other request chained
// through the launcher, which replaces the process.
//
// Invariants:
//  (1) Only dispatch_request runs entry functions (through run_program), and only for rows
//      of this executable's overlay whose program it holds.
#include "shell/dispatch.h"

#include <cerrno>
#include <cstring>
#include "core/app_state.h"
#include "core/console_print.h"
#include "core/format.h"
#include "core/process.h"
#include "core/show_message.h"
#include "core/station.h"
#include "core/text_value.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "records/file_service.h"
#include "records/system_table.h"
#include "screen/video.h"
#include "shell/company.h"
#include "shell/header_menu.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"
#include "shell/system_tables.h"

namespace {

constexpr const char* kLauncher = "QOMNIC.EXE";
constexpr int kOwnNameLength = 12;        // "QPAY0002.OVR"
constexpr int kRequestTailLength = 12;    // program identifier + version + ".OVR"
constexpr int kProgramIdLength = 6;

struct DispatchState {
  char own_overlay[kOwnNameLength + 1] = "QPAY0002.OVR";
  // The request whose failure last sent the loop back to the module menu: when the same
  // request fails again before the operator chose anything, the module menu only leads back
  // to it, so the loop goes to the shell. Cleared when a menu waits for the operator.
  char fell_back_from[kRequestLength] = "";
};
DispatchState dispatch;

bool is_shell_request(const char* name) { return std::strcmp(name, kShellRequest) == 0; }

// The program identifier of a request, or false when the name is too short to hold one.
bool program_key(const char* name, char* key) {
  if (is_shell_request(name)) {
    copy_text(key, kRequestLength, name);
    return true;
  }
  size_t length = std::strlen(name);
  if (length < static_cast<size_t>(kRequestTailLength)) return false;
  std::memcpy(key, name + length - kRequestTailLength, kProgramIdLength);
  key[kProgramIdLength] = 0;
  return true;
}

[[noreturn]] void memory_check_failed() {
  console_print("\n\aInsufficient Memory Available. (%s)", kLauncher);
  fatal_exit(0);
}

// One start of the launcher; gives only when it failed, with the error kept.
void start_launcher(const char* path, char* const argv[]) {
  platform::console_flush();
  platform::exec_program(path, argv);
  if (platform::last_errno() == ENOMEM) memory_check_failed();
}

// The request of program `number` of `application` behind `prefix`; a prefix that would not
// leave room for the request is dropped (the launcher then looks in the current directory
// and APROGS, which is where such a prefix points).
void format_request(const char* prefix, const char* application, int16_t number) {
  if (format_string(pending_request, "%s%4s%02d%02d.OVR", prefix, application, number,
                    kVersionNumber) >= kRequestLength) {
    format_string(pending_request, "%4s%02d%02d.OVR", application, number, kVersionNumber);
  }
}

}  // namespace

void install_executable(const char* own_overlay_name, const ProgramBinding* programs) {
  copy_text(dispatch.own_overlay, sizeof dispatch.own_overlay, own_overlay_name);
  char version[3];
  format_string(version, "%02d", kVersionNumber);
  if (std::strlen(dispatch.own_overlay) == kOwnNameLength) {
    dispatch.own_overlay[6] = version[0];
    dispatch.own_overlay[7] = version[1];
  }
  for (ProgramEntry* row = program_table; row->program_id != nullptr; ++row) {
    row->entry = nullptr;
    for (const ProgramBinding* p = programs; p && p->program_id; ++p) {
      if (std::strcmp(p->program_id, row->program_id) == 0) row->entry = p->entry;
    }
  }
}

const char* own_overlay_name() { return dispatch.own_overlay; }

void operator_at_menu() { dispatch.fell_back_from[0] = 0; }

void run_dispatcher(int argc, char** argv, const char* own_overlay_name,
                    const ProgramBinding* programs) {
  install_shell_seams();
  // The station's keyboard arrives key by key, Ctrl-C and Ctrl-Z as plain bytes.
  platform::console_raw_enter();
  install_executable(own_overlay_name, programs);
  copy_text(pending_request, kRequestLength, dispatch.own_overlay);
  bool request_too_long = false;
  if (argc > 1 && argv[1] != nullptr) {
    if (std::strlen(argv[1]) < static_cast<size_t>(kRequestLength)) {
      copy_text(pending_request, kRequestLength, argv[1]);
    } else {
      request_too_long = true;
    }
  }
  std::memset(station_record, 0, kStationRecordLength);
  station_loaded = false;
  station_number();
  if (request_too_long) {
    console_print("\nThe overlay request is longer than 79 characters; starting %s.\n",
                  dispatch.own_overlay);
  }
  for (;;) {
    if (pending_request[0] == 0) copy_text(pending_request, kRequestLength, kShellRequest);
    int16_t status = 0;
    dispatch_request(pending_request, &status);
    if (status == 0) continue;
    console_print("\nError in loading overlay -%s, code: x'%04x' errno:%d:", pending_request,
                  status, platform::last_errno());
    if (is_shell_request(pending_request)) {
      console_print(" status -%d.\n", status);
      fatal_exit(0);
    }
    console_print("\nTouch any key to continue:");
    key_get(0);
    bool failed_again = std::strcmp(dispatch.fell_back_from, pending_request) == 0;
    if (app.application_code[0] == 0 || failed_again) {
      dispatch.fell_back_from[0] = 0;
      copy_text(pending_request, kRequestLength, kShellRequest);
    } else {
      copy_text(dispatch.fell_back_from, kRequestLength, pending_request);
      format_string(pending_request, "%s00%02d.OVR", app.application_code, kVersionNumber);
      app.application_code[0] = 0;
    }
  }
}

void dispatch_request(const char* name, int16_t* status) {
  char request[kRequestLength];
  copy_text(request, sizeof request, name);
  char key[kRequestLength];
  if (!program_key(request, key)) {
    *status = 1;
    return;
  }
  int16_t index = find_program(key);
  if (index > 0) {
    ProgramEntryFunction entry = program_table[index - 1].entry;
    if (entry == nullptr) {
      *status = 1;
      return;
    }
    run_program(entry);
    *status = 0;
  } else if (std::strncmp(dispatch.own_overlay, key, 4) != 0) {
    *status = chain_overlay(request, "00");
  } else if (index == 0) {
    *status = 1;
  } else {
    *status = chain_overlay(request, program_table[-index - 1].overlay_id);
  }
}

int16_t find_program(const char* key) {
  for (int16_t row = 0; program_table[row].program_id != nullptr; ++row) {
    const ProgramEntry& entry = program_table[row];
    if (std::strcmp(entry.program_id, key) != 0) continue;
    bool own = entry.overlay_id[0] == dispatch.own_overlay[4] &&
               entry.overlay_id[1] == dispatch.own_overlay[5];
    return static_cast<int16_t>(own ? row + 1 : -(row + 1));
  }
  return 0;
}

bool executable_name(char* out, const char* name, const char* overlay_id) {
  if (!copy_text(out, kRequestLength, name)) return false;
  size_t length = std::strlen(out);
  if (!is_shell_request(out)) {
    if (length < static_cast<size_t>(kRequestTailLength)) return false;
    out[length - 8] = overlay_id[0];
    out[length - 7] = overlay_id[1];
  }
  std::memcpy(out + length - 4, ".EXE", 4);
  return true;
}

int16_t chain_overlay(const char* name, const char* overlay_id) {
  char request[kRequestLength];
  copy_text(request, sizeof request, name);
  char executable[kRequestLength];
  if (!executable_name(executable, request, overlay_id)) return 1;
  // The product shell writes its menu on the console: the screen it leaves is cleared.
  if (is_shell_request(request) && station_loaded) draw_header(-1);
  release_station_state();
  char launcher[] = "QOMNIC.EXE";
  char* const argv[] = {launcher, executable, request, nullptr};
  start_launcher(kLauncher, argv);
  char path[kFileNameLength];
  if (directory_file_name(path, sizeof path, "APROGS", kLauncher)) start_launcher(path, argv);
  station_number();
  return 1;
}

void resolve_program_request(const char* name) {
  scratch_text[0] = 0;
  char request[kRequestLength];
  copy_text(request, sizeof request, name);
  upper_case(request);
  if (std::strcmp(request, "MAINMENU") == 0) return_to_shell();
  char application[5];
  int32_t number = 0;
  if (std::strlen(request) == 7) {
    std::memcpy(application, request + 1, 4);
    application[4] = 0;
    number = decimal_value(request + 5);
  } else {
    copy_text(application, sizeof application, app.application_code);
    if (std::strlen(request) == 3) number = decimal_value(request + 1);
  }
  if (number < 0 || number > 99) number = 0;
  char prefix[kRequestLength] = "";
  if (application[0] == 'Q' &&
      locate_program_directory(application, static_cast<int16_t>(number), prefix) == 1) {
    fall_back_to_module_menu(prefix, application, static_cast<int16_t>(number));
  }
  format_request(prefix, application, static_cast<int16_t>(number));
}

int16_t locate_program_directory(const char* application, int16_t number, char* prefix) {
  prefix[0] = 0;
  char company[3];
  if (station_company(application, company) != 0) return 0;
  char shown[kFileNameLength];
  format_string(shown, "%4s%2sDS.DAT", application, company);
  int16_t handle = -1;
  int16_t result = open_company_data(application, company, 0, &handle);
  if (result != 0) {
    show_message(65, result, shown);
    if (number == 0) return 0;
    fall_back_to_module_menu(prefix, application, number);
    return_to_shell();
  }
  uint8_t programs[kCompanyRecordLength];
  result = fs_read(programs, kCompanyProgramsRecord, kCompanyRecordLength, handle);
  fs_close(handle);
  if (result != 0) {
    show_message(65, result, shown);
    return 0;
  }
  uint8_t path_index = programs[number];
  if (path_index == 0) return 1;
  char directory[kPathTextLength];
  if (path_entry(path_index, directory) == 0) {
    copy_text(prefix, kRequestLength, directory);
  } else {
    copy_text(prefix, kRequestLength, env_text("APROGS"));
  }
  return 0;
}

void fall_back_to_module_menu(char* prefix, const char* application, int16_t number) {
  if (number == 0 || std::strcmp(application, "OMNI") == 0) return_to_shell();
  prefix[0] = 0;
  if (application[0] == 'Q' && locate_program_directory(application, 0, prefix) == 1) {
    return_to_shell();
  }
  format_request(prefix, application, 0);
  end_program();
}
