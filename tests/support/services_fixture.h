// Test helpers of the file-services room: a clean process state for the services, locks,
// pool and messages, the console's output captured, and keys fed to the console. Everything
// but reset_services_state links with the record layer alone.
#pragma once
#include <functional>
#include <string>

namespace services_test {

// Plain DOS (type 5) in OSTYPE, no directory variables, the state of the file services,
// locks, pool and message file reset; nothing above the record layer is touched.
void reset_records_state();
// reset_records_state, the message display and the start-up flags too, and the start-up
// checks run (tests that link the program shell; services_state.cpp).
void reset_services_state();

// Redirects standard output (the console) into a temporary file while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  // Everything written so far (the console buffer flushed first).
  std::string text();
  // What reached the file so far, without flushing (safe from another thread).
  std::string written() const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

// Standard input becomes a pipe holding exactly these bytes; a read beyond them ends the
// process (end of input), so a test that waits for one key too many fails visibly.
void feed_keys(const std::string& keys);

// Keys typed once the console shows `marker`: for dialogs that discard the keys typed
// ahead before they wait. Standard input becomes a pipe; the keys follow the marker (or a
// minute, the limit of a hang), after `first` has run (a look at what the waiting process holds); the
// destructor waits for the typist.
class LateKeys {
 public:
  LateKeys(const ConsoleCapture& console, std::string marker, std::string keys,
           std::function<void()> first = {});
  ~LateKeys();
  LateKeys(const LateKeys&) = delete;
  LateKeys& operator=(const LateKeys&) = delete;

 private:
  struct Typist;
  Typist* typist_;
};

// Writes a file of raw bytes.
void write_file(const std::string& path, const std::string& bytes);

}  // namespace services_test
