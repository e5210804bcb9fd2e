// Fuzz support: the scratch installation, the station and keys, and the guard around one
// input.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "core/app_state.h"
#include "core/station.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/message.h"
#include "records/pool.h"
#include "records/region_lock.h"
#include "screen/screen_format.h"
#include "screen/video.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"
#include "shell/system_tables.h"
#include "tests/support/video_stations.h"

namespace {

struct ProcessEnded {};

int keys_in = -1;  // write end of the pipe that stands for the keyboard

// The signal handlers and mask of the fuzzer and the sanitizers, from before the first input.
// The run-time leaves the dispositions alone here (leave_signals_to_host): the fuzzer's
// threads must never run the station's orderly end. What else changes them (the printer's
// pipe ignores SIGPIPE) is undone after every input, and the mask after every end, which
// blocks the signals.
struct sigaction fuzzer_signals[NSIG];
sigset_t fuzzer_mask;
void restore_fuzzer_signals() {
  for (int s = 1; s < NSIG; ++s) sigaction(s, &fuzzer_signals[s], nullptr);
  sigprocmask(SIG_SETMASK, &fuzzer_mask, nullptr);
}

// The end path calls this with the signals blocked. An orderly end returns to the harness;
// a second way out taken during the orderly end is a fault of the end itself, reported as a
// crash so that the fuzzer keeps the input (the end path would leave by _exit, unseen).
void end_hook(int status, bool again) {
  restore_fuzzer_signals();
  if (again) {
    std::fprintf(stderr, "fuzz: the process was ended again (status %d) during its orderly end\n", status);
    std::abort();
  }
  throw ProcessEnded{};
}

// The screen layer's console during one input: keys from the script, output discarded.
constexpr int kTailKeys = 400;
struct Keys {
  std::string script;
  size_t next = 0;
  int tail = 0;
} keys;

int read_key_byte() {
  if (keys.next < keys.script.size()) return static_cast<uint8_t>(keys.script[keys.next++]);
  if (keys.tail >= kTailKeys) throw ProcessEnded{};
  return keys.tail++ % 2 == 0 ? '\r' : 27;
}
// The script's keys are typed ahead; the RTN and Esc after it come only when waited for,
// so that a drain of what was typed ahead ends.
bool key_waiting() { return keys.next < keys.script.size(); }
void discard_output(const char*, int) {}
void no_flush() {}
const ConsolePort kKeyPort = {read_key_byte, key_waiting, discard_output, no_flush};

std::string scratch_dir;
void remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir, ignored);
}

// In memory when the machine offers it: every input rewrites its files, and truncating a
// file on a disk file system takes milliseconds.
std::string make_dir() {
  char in_memory[] = "/dev/shm/qpay-fuzz-XXXXXX";
  char on_disk[] = "/tmp/qpay-fuzz-XXXXXX";
  const char* made = mkdtemp(access("/dev/shm", W_OK) == 0 ? in_memory : on_disk);
  if (made == nullptr) std::abort();
  std::string dir = made;
  scratch_dir = dir;
  std::atexit(remove_scratch_dir);
  dir += "/";
  setenv("AUSER", dir.c_str(), 1);
  setenv("AFILES", dir.c_str(), 1);
  unsetenv("AHELP");
  unsetenv("TERMNO");
  unsetenv("OSTYPE");
  // Printers print to nothing; an unset standard printer would go to the spooler.
  for (const char* device : {"LPT1", "LPT2", "LPT3", "PRN", "COM1", "COM2"}) setenv(device, "/dev/null", 1);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  int keys[2];
  if (pipe(keys) == 0) {
    dup2(keys[0], 0);
    close(keys[0]);
    keys_in = keys[1];
    fcntl(keys_in, F_SETFL, O_NONBLOCK);
  }
  // The administration tool's complaints about a file go to std::cerr: not wanted in the
  // fuzzer's log, where the sanitizers report on the standard error.
  std::cerr.rdbuf(nullptr);
  install_shell_seams();
  platform::leave_signals_to_host();
  platform::set_exit_hook(end_hook);
  for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &fuzzer_signals[s]);
  sigprocmask(SIG_SETMASK, nullptr, &fuzzer_mask);
  return dir;
}

}  // namespace

FuzzParts split_input(const uint8_t* data, size_t size) {
  if (size == 0) return {data, 0, data, 0};
  const size_t first = std::min<size_t>(data[0], size - 1);
  return {data + 1, first, data + 1 + first, size - 1 - first};
}

void write_fuzz_station(bool pc) {
  uint8_t record[kStationRecordLength];
  if (pc) video_stations::fill_pc_station(record);
  else video_stations::fill_ansi_station(record);
  video_stations::write_station_file(fuzz_dir(), record);
}

void set_fuzz_keys(const uint8_t* bytes, size_t size) {
  keys.script.assign(reinterpret_cast<const char*>(bytes), size);
  keys.next = 0;
  keys.tail = 0;
}

bool start_fuzz_program(const uint8_t* bytes, size_t size) {
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.company_number, "01", 3);
  set_fuzz_keys(bytes, size);
  return load_station_record() == 0 && station_loaded;
}

const std::string& fuzz_dir() {
  static const std::string dir = make_dir();
  return dir;
}

void write_fuzz_file(const char* name, const uint8_t* data, size_t size) {
  std::string path = fuzz_dir() + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void run_guarded(void (*body)()) {
  fuzz_dir();
  station_number();   // again after an orderly end, which forgets the station
  // Every message before the station is loaded waits for a key: enough for thousands.
  char returns[4096];
  std::memset(returns, '\r', sizeof returns);
  if (keys_in >= 0) (void)!write(keys_in, returns, sizeof returns);
  keys.next = 0;
  keys.tail = 0;
  set_console_port_for_tests(&kKeyPort);
  try {
    body();
  } catch (const ProcessEnded&) {
  } catch (...) {
    // A program end unwinds to the dispatcher, which a fuzz target does not have.
  }
  restore_fuzzer_signals();
  keys.script.clear();
  reset_station_record_for_tests();
  reset_screen_for_tests();
  platform::console_set_pc_mode(false);
  reset_screen_layout();
  release_all_locks();
  platform::reset_handles_for_tests();
  clear_open_file_table();
  pool_reset();
  reset_messages_for_tests();
}
