// Fuzz support: the scratch installation and the guard around one input.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/app_state.h"
#include "core/station.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "records/dictionary.h"
#include "records/message.h"
#include "records/pool.h"
#include "records/region_lock.h"
#include "shell/shell_seams.h"
#include "shell/startup.h"

namespace {

struct ProcessEnded {};

int keys_in = -1;  // write end of the pipe that stands for the keyboard

// The signal handlers of the fuzzer and the sanitizers, from before the run-time routed any:
// a crash must reach them with its stack, and the fuzzer's timeout runs on SIGALRM. The
// station start-up routes the fatal signals to the orderly end, and the orderly end gives
// them their defaults, so both are undone around every input.
struct sigaction fuzzer_signals[NSIG];
void restore_fuzzer_signals() {
  for (int s = 1; s < NSIG; ++s) sigaction(s, &fuzzer_signals[s], nullptr);
}

void end_hook(int) { throw ProcessEnded{}; }

std::string scratch_dir;
void remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir, ignored);
}

std::string make_dir() {
  char pattern[] = "/tmp/qpay-fuzz-XXXXXX";
  std::string dir = mkdtemp(pattern);
  scratch_dir = dir;
  std::atexit(remove_scratch_dir);
  dir += "/";
  setenv("AUSER", dir.c_str(), 1);
  setenv("AFILES", dir.c_str(), 1);
  unsetenv("AHELP");
  unsetenv("TERMNO");
  unsetenv("OSTYPE");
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
  install_shell_seams();
  platform::set_exit_hook(end_hook);
  for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &fuzzer_signals[s]);
  return dir;
}

}  // namespace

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
  restore_fuzzer_signals();
  // Every message before the station is loaded waits for a key: enough for thousands.
  char returns[4096];
  std::memset(returns, '\r', sizeof returns);
  if (keys_in >= 0) (void)!write(keys_in, returns, sizeof returns);
  try {
    body();
  } catch (const ProcessEnded&) {
  } catch (...) {
    // A program end unwinds to the dispatcher, which a fuzz target does not have.
  }
  restore_fuzzer_signals();
  release_all_locks();
  platform::reset_handles_for_tests();
  clear_open_file_table();
  pool_reset();
  reset_messages_for_tests();
}
