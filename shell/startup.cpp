// Start-up checks and the station environment.
//
// Invariants:
//  (1) The start-up checks run once per process, before any file is touched; the station
//      number is computed once and again only after release_station_state.
#include "shell/startup.h"

#include <cstring>
#include "core/console_print.h"
#include "core/process.h"
#include "core/station.h"
#include "core/text_value.h"
#include "platform/dos_file.h"
#include "platform/probe.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "records/file_service.h"
#include "records/region_lock.h"
#include "screen/video.h"

namespace {

constexpr int kScreenSaveBytes = 3840;
constexpr int kDirectoryLength = 79;

struct StationState {
  bool computed = false;
  int16_t number = 0;
};
StationState station_state;

[[noreturn]] void refuse_start(const char* first, const char* second) {
  console_print(first);
  console_print(second);
  console_print("\nExiting to Operating System.\n");
  fatal_exit(0);
}

void on_signal(int signal_number) { fatal_exit(signal_number); }

int16_t computed_station_number() {
  const platform::ProbeAnswers& answers = platform::probe();
  switch (os_type) {
    case 6: return answers.al_ee00 & 0x1F;
    case 7: return answers.al_7f;
    case 9: return static_cast<int8_t>(platform::machine_name()[0]);
    case 23: return answers.al_e0;
    default: return 0;
  }
}

}  // namespace

bool startup_done() { return startup_checks_done; }

void startup_checks() {
  startup_checks_done = true;
  // Probe files, work files and new data files stay writable for the installation's group.
  platform::share_new_files_with_group();
  const platform::ProbeAnswers& answers = platform::probe();
  if (answers.dos_major < 3 || (answers.dos_major == 3 && answers.dos_minor < 10)) {
    console_print("\nMSDOS Version must be 3.10 or greater.\n");
    console_print("Exiting to Operating System.\n");
    fatal_exit(0);
  }
  std::memset(static_shadow(), 0, kScreenSaveBytes);
  clear_lock_table();
  os_type = detect_os_type();
  if (const char* value = platform::env("OSTYPE")) {
    os_type = static_cast<int16_t>(decimal_value(value));
  }
  platform::dos_close(platform::kAuxHandle);
  highest_printer_number = 5;
  if (os_type == 6) highest_printer_number = 3;
  if (os_type == 7) highest_printer_number = 7;
  check_directory_variable("AUSER");
  check_directory_variable("APROGS");
  check_directory_variable("AFILES");
}

int16_t detect_os_type() {
  const platform::ProbeAnswers& answers = platform::probe();
  int answered = answers.answers_db00 + answers.answers_f002 + answers.answers_dc00 +
                 answers.answers_ea01;
  if (answers.vector_7f_segment == answers.vector_67_segment && answers.vector_7f_segment != 0) {
    return 7;
  }
  if (answered == 4) return 6;
  if (answers.carry_4451) return 5;
  if (answers.al_4451 == 0x62 || answers.al_4451 == 0x30) return 23;
  refuse_start("\nConcurrent DOS Version 6.2 (286) and Version 3.0 (386), or greater, is",
               "\nrequired to run Solvanter+ Grande.");
}

void check_directory_variable(const char* name) {
  const char* value = platform::env(name);
  if (value == nullptr) return;
  char directory[kDirectoryLength + 1];
  // A value that does not fit the name buffers is as unusable as a missing directory. The
  // program directory is only searched, not probed with a file: the stations must not be able
  // to write there, or one of them could choose what every other one runs.
  const bool programs = std::strcmp(name, "APROGS") == 0;
  if (!copy_text(directory, sizeof directory, value) ||
      (programs ? !platform::prefix_directory_searchable(directory) : probe_directory(directory) != 0)) {
    console_print("\n\nInvalid Environment Variable \"%s\".", name);
    console_print("\nPlease correct and re-try.");
    console_print("\nExiting to Operating System.\n");
    fatal_exit(0);
  }
}

constexpr int kProbeRetries = 50;
constexpr int kProbeVanishedRetries = 5;

int16_t probe_directory(const char* directory) {
  char name[kFileNameLength];
  if (format_string(name, "%sQ2YXTF%2d.TMP", directory, station_number()) >= kFileNameLength) {
    return -1;
  }
  int16_t handle = -1;
  int16_t result = fs_create(name, 1, &handle);
  // Another process of the same station may be probing the same directory at this moment:
  // its probe file is held for a few microseconds (7), or it removed the file between this
  // create and its re-open (1). Neither is a sign of an unusable directory; a missing one
  // gives "not found" every time, so that is tried a few times only.
  int vanished = 0;
  for (int attempt = 0; attempt < kProbeRetries; ++attempt) {
    if (result != FS_DENIED && !(result == FS_NOT_FOUND && ++vanished <= kProbeVanishedRetries)) break;
    retry_pause();
    result = fs_create(name, 1, &handle);
  }
  if (result != 0) {
    fs_delete(name);
    return -1;
  }
  fs_close(handle);
  fs_delete(name);
  return 0;
}

int16_t establish_station() {
  if (!startup_checks_done) startup_checks();
  if (station_state.computed) return station_state.number;
  station_state.computed = true;
  init_window_stack();
  int32_t number = computed_station_number();
  if (const char* value = platform::env("TERMNO")) number = decimal_value(value);
  station_state.number = static_cast<int16_t>(number % 32);
  screen_state().out_count = 0;
  platform::route_signals(on_signal);
  return station_state.number;
}

void release_station_state() {
  if (station_state.computed) release_window_buffers();
  station_state.computed = false;
  if (station_loaded && display_mode() != SCREEN_TERMINAL) station_loaded = false;
}

void reset_startup_for_tests() {
  station_state = StationState{};
  startup_checks_done = false;
  os_type = 5;
  highest_printer_number = 5;
}
