// Test helpers of the file-services room.
#include "tests/support/services_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/station.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/probe.h"
#include "platform/system.h"
#include "records/file_service.h"
#include "records/message.h"
#include "records/pool.h"
#include "records/region_lock.h"

namespace services_test {

void reset_records_state() {
  for (const char* name : {"AUSER", "APROGS", "AFILES", "AHELP", "TERMNO", "QPAY_TODAY"}) {
    unsetenv(name);
  }
  setenv("OSTYPE", "5", 1);
  platform::reset_probe();
  clear_lock_table();
  pool_reset();
  platform::reset_handles_for_tests();
  reset_file_services_for_tests();
  reset_messages_for_tests();
  station_loaded = false;
}

// Both output buffers are flushed before descriptor 1 is switched, so text printed earlier goes to
// the old output and not into the capture.
ConsoleCapture::ConsoleCapture() {
  platform::console_flush();
  std::fflush(stdout);
  char path[] = "/tmp/services_console_XXXXXX";
  file_ = mkstemp(path);
  // The name goes at once while the open descriptor keeps the file alive, so nothing stays in /tmp
  // even if the test dies.
  unlink(path);
  saved_ = dup(1);
  dup2(file_, 1);
}

ConsoleCapture::~ConsoleCapture() {
  // Must come before descriptor 1 is restored, or text still buffered would land on the real
  // output.
  platform::console_flush();
  dup2(saved_, 1);
  close(saved_);
  close(file_);
}

std::string ConsoleCapture::text() {
  platform::console_flush();
  return written();
}

std::string ConsoleCapture::written() const {
  std::string out;
  char buffer[4096];
  off_t at = 0;
  ssize_t n;
  // Descriptor 1 shares its file offset with file_, so pread with an offset of its own leaves the
  // place of the next console write alone.
  while ((n = pread(file_, buffer, sizeof buffer, at)) > 0) {
    out.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return out;
}

void feed_keys(const std::string& keys) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  // Nothing reads the pipe yet, so the keys must fit its capacity or this write would block.
  if (write(ends[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  close(ends[1]);
  dup2(ends[0], 0);
  close(ends[0]);
}

struct LateKeys::Typist {
  std::thread thread;
};

LateKeys::LateKeys(const ConsoleCapture& console, std::string marker, std::string keys,
                   std::function<void()> first)
    : typist_(new Typist) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  dup2(ends[0], 0);
  close(ends[0]);
  const int writer = ends[1];
  // The thread keeps a reference to the capture, which must outlive this object; the other values
  // are copied. It polls written(), since text() would flush the console buffer from a second
  // thread.
  typist_->thread = std::thread([&console, marker, keys, writer, first] {
    // A minute is only the limit of a hang: a busy machine may take its time.
    for (const int64_t until = platform::monotonic_ms() + 60000;
         console.written().find(marker) == std::string::npos && platform::monotonic_ms() < until;)
      usleep(1000);
    if (first) first();
    if (write(writer, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
    close(writer);
  });
}

LateKeys::~LateKeys() {
  // The join comes before the delete because destroying a thread that is still joinable ends the
  // process.
  typist_->thread.join();
  delete typist_;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace services_test
