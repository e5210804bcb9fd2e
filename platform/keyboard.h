// The PC keyboard translation: host terminal key sequences (xterm and the Linux console)
// become the bytes a PC keyboard delivers, 0 followed by the scan code for extended keys.
// Used by the console while PC mode is on; tests feed it byte streams directly.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace platform {

// Scan codes of the extended keys.
constexpr uint8_t kScanF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;

// The wait that resolves a lone Esc: ESCDELAY milliseconds when set, else 50.
int escape_delay_ms();

// Decodes a host byte stream into PC bytes. An Esc starts a sequence: a known one becomes
// 0 and its scan code; a key the PC keyboard of this system lacks (F11, Ctrl-Up, an Alt
// key: Esc and a printable character) gives nothing at all, so that no part of it is ever
// typed, and neither does a sequence cut short by a control byte (which starts afresh) or
// by the escape delay. An Esc alone, when expire() is called after the escape delay, is the
// Esc key (27). Backspace (127 or 8) gives 8; the NUL of Ctrl-@ gives 0, 3 as on a PC. A
// UTF-8 character typed on the host becomes its CP437 byte; one CP437 lacks, or broken
// UTF-8, passes as its bytes.
class PcKeyDecoder {
 public:
  void feed(uint8_t byte);
  // Ends a pending sequence that has waited long enough: a lone Esc is delivered, as are
  // the bytes of a UTF-8 character cut short; any other sequence is dropped.
  void expire();
  // True while a sequence has begun but is not complete.
  bool partial() const { return !pending_.empty(); }
  bool has_output() const { return !output_.empty(); }
  // The next PC byte; has_output() must be true.
  uint8_t take();
  void reset();

 private:
  void deliver_pending();
  void drop_pending();
  // Takes a byte into the pending UTF-8 character; gives false when it does not belong.
  bool continue_utf8(uint8_t byte);
  std::string pending_;  // the sequence collected so far, Esc or a UTF-8 lead byte first
  size_t utf8_length_ = 0;  // length of the pending UTF-8 character, 0 for an Esc sequence
  std::deque<uint8_t> output_;
};

}  // namespace platform
