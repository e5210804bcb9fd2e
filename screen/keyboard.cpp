// The keyboard: one byte at a time from the console with a one-byte push-back for polling,
// and the translated reader that turns the station's key sequences into key codes.
//
// Invariants:
// (1) The collection buffer is zero beyond the bytes collected, so a sequence compared up to
//     and including its terminator ends where the collected bytes end.
// (2) While replay is active, bytes 1 to count - 1 of the buffer are delivered untranslated,
//     then 0 once; the buffer is then cleared.
#include <cstring>

#include "core/station.h"
#include "platform/display.h"
#include "screen/keys.h"
#include "screen/video.h"
#include "screen/video_driver.h"

namespace {

constexpr uint8_t kZeroPending = 255;
constexpr int kKeyEntries = 16;
constexpr int kCollectSize = 80;

// The translation table in its search order: sequence j of the station record, and its code.
struct KeyEntry {
  int j;
  int16_t code;
};
constexpr KeyEntry kSearchOrder[kKeyEntries] = {
    {0, KEY_UP}, {1, KEY_DOWN}, {2, KEY_LEFT}, {3, KEY_RIGHT}, {4, KEY_F1}, {5, KEY_F2},
    {6, KEY_F3}, {7, KEY_F4}, {8, KEY_F5}, {9, KEY_F6}, {10, KEY_F7}, {11, KEY_F8},
    {12, KEY_F9}, {14, KEY_BACKSPACE}, {13, KEY_DELETE}, {15, KEY_ESC},
};

struct KeyState {
  uint8_t collect[kCollectSize];
  int count;        // bytes collected
  int replay;       // next position to replay, 0 = no replay
};
KeyState keys{};

const uint8_t* sequence(int j) { return station_record + ST_KEYS + kSequenceLength * j; }

// Length of sequence j without its terminator; a 25-byte field without one counts whole.
int sequence_length(int j) {
  const uint8_t* seq = sequence(j);
  int n = 0;
  while (n < kSequenceLength && seq[n]) ++n;
  return n;
}

// The byte of sequence j at position i, or -1 beyond its terminator.
int sequence_byte(int j, int i) {
  const int length = sequence_length(j);
  if (i < length) return sequence(j)[i];
  return i == length ? 0 : -1;
}

bool any_has_byte_at(uint8_t byte, int position) {
  for (const KeyEntry& e : kSearchOrder)
    if (sequence_byte(e.j, position) == byte) return true;
  return false;
}

// The first entry equal to the collected bytes from position 1 up to its terminator.
const KeyEntry* matching_entry() {
  for (const KeyEntry& e : kSearchOrder) {
    const int length = sequence_length(e.j);
    if (length < 1 || length >= kCollectSize) continue;
    if (std::memcmp(sequence(e.j) + 1, keys.collect + 1, static_cast<size_t>(length - 1)) == 0 &&
        keys.collect[length] == 0)
      return &e;
  }
  return nullptr;
}

void clear_collection() {
  std::memset(keys.collect, 0, sizeof keys.collect);
  keys.count = 0;
  keys.replay = 0;
}

int16_t as_key(uint8_t byte) { return static_cast<int8_t>(byte); }

}  // namespace

void reset_keyboard_for_tests() { keys = KeyState{}; }

int16_t key_get(int16_t mode) {
  ScreenState& s = screen_state();
  if (!s.started) station_number();
  screen_flush();
  if (pc_screen_active()) move_hardware_cursor(s.row, s.col);
  const ConsolePort& port = console_port();
  if (mode < 0) {
    if (s.pushback) return s.pushback == kZeroPending ? 0 : as_key(s.pushback);
    if (!port.key_available()) {
      s.pushback = 0;
      return 0;
    }
    const uint8_t byte = static_cast<uint8_t>(port.read_byte());
    s.pushback = byte == 0 ? kZeroPending : byte;
    return as_key(byte);
  }
  uint8_t byte;
  if (s.pushback) {
    byte = s.pushback == kZeroPending ? 0 : s.pushback;
    s.pushback = 0;
  } else {
    byte = static_cast<uint8_t>(port.read_byte());
  }
  if (mode > 0) {
    if (pc_screen_active()) {
      screen_putc(byte);
    } else {
      const char echo = static_cast<char>(byte);
      port.write(&echo, 1);
    }
    screen_flush();
  }
  return as_key(byte);
}

int16_t key_read() {
  if (keys.replay > 0) {
    if (keys.replay < keys.count) return as_key(keys.collect[keys.replay++]);
    clear_collection();
    return 0;
  }
  const int16_t key = key_get(0);
  const KeyEntry* first = nullptr;
  for (const KeyEntry& e : kSearchOrder)
    if ((sequence(e.j)[0] & 0x7F) == (key & 0x7F)) {
      first = &e;
      break;
    }
  if (!first) return key;
  if (sequence_length(first->j) == 1) return first->code;

  clear_collection();
  keys.collect[0] = static_cast<uint8_t>(key);
  keys.count = 1;
  for (;;) {
    const uint8_t byte = static_cast<uint8_t>(key_get(0));
    const int position = keys.count;
    keys.collect[keys.count++] = byte;
    if (!any_has_byte_at(byte, position)) {
      keys.replay = 1;
      return key;
    }
    if (const KeyEntry* match = matching_entry()) {
      clear_collection();
      return match->code;
    }
    if (keys.count >= kCollectSize - 1) {
      keys.replay = 1;
      return key;
    }
  }
}

void key_discard_pending() {
  ScreenState& s = screen_state();
  s.pushback = 0;
  clear_collection();
  const ConsolePort& port = console_port();
  while (port.key_available()) port.read_byte();
}
