// The keyboard: one byte at a time from the console with a one-byte push-back for polling,
// and the translated reader that turns the station's key sequences into key codes.
//
// Invariants:
// (1) The collection buffer is zero beyond the bytes collected, so a sequence compared up to
//     and including its terminator ends where the collected bytes end.
// (2) While replay is active, bytes 1 to count - 1 of the buffer are delivered untranslated,
//     then 0 once; the buffer is then cleared. Only a sequence whose lead was typed (neither
//     Esc nor the PC's extended-key zero) is replayed: an escape sequence or extended key
//     the station has no key for is read to its end and dropped, never typed.
// (3) A lone Esc, one no byte follows within the escape delay (ESCDELAY), is the Esc key.
#include <cstring>

#include "core/station.h"
#include "platform/display.h"
#include "platform/keyboard.h"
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

// True when sequence j begins with the collected lead byte (a sequence byte 128 standing for
// the zero byte of the PC's extended keys).
bool same_lead(int j) { return (sequence(j)[0] & 0x7F) == (keys.collect[0] & 0x7F); }

bool any_has_byte_at(uint8_t byte, int position) {
  for (const KeyEntry& e : kSearchOrder)
    if (same_lead(e.j) && sequence_byte(e.j, position) == byte) return true;
  return false;
}

// The first entry with the collected lead that equals the collected bytes from position 1 up
// to its terminator.
const KeyEntry* matching_entry() {
  for (const KeyEntry& e : kSearchOrder) {
    const int length = sequence_length(e.j);
    if (length < 1 || length >= kCollectSize || !same_lead(e.j)) continue;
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

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kExtended = 0;   // the PC keyboard's lead of an extended key

// The byte after the first of a sequence: a key's bytes come together, so one that has not
// come within the escape delay is not part of it (-1).
int following_byte() {
  ScreenState& s = screen_state();
  if (s.pushback) return key_get(0) & 0xFF;
  const ConsolePort& port = console_port();
  if (port.read_byte_within) return port.read_byte_within(platform::escape_delay_ms());
  return port.key_available() ? port.read_byte() : -1;
}

// The byte is read again by the next key_get.
void push_back(uint8_t byte) { screen_state().pushback = byte == 0 ? kZeroPending : byte; }

bool control_byte(int byte) { return byte < 0x20 || byte == 0x7F; }

// The Esc key of a lone Esc: the station's Esc key when its sequence begins with Esc (two
// Escs on a terminal, where no other key may be a lone Esc), else the byte itself.
int16_t lone_esc() {
  return sequence(15)[0] == kEsc ? int16_t{KEY_ESC} : int16_t{kEsc};
}

// True when the collected bytes (Esc first) are a whole escape sequence: CSI, parameters and
// intermediates and one final byte (the Linux console's function keys: CSI, '[' and one
// byte); SS3 and one byte; Esc and one printable byte (an Alt key).
bool escape_sequence_complete() {
  const uint8_t* c = keys.collect;
  if (keys.count < 2) return false;
  if (c[1] != '[' && c[1] != 'O') return true;
  if (keys.count < 3) return false;
  if (c[1] == 'O') return true;
  if (c[2] == '[') return keys.count >= 4;
  return c[keys.count - 1] >= 0x40 && c[keys.count - 1] <= 0x7E;
}

// Reads the rest of an escape sequence the station has no key for, so that none of it is
// typed. A control byte is not part of it: it is read again as the next key.
void swallow_escape_sequence() {
  while (!escape_sequence_complete() && keys.count < kCollectSize - 1) {
    const int byte = following_byte();
    if (byte < 0) return;
    if (control_byte(byte)) {
      push_back(static_cast<uint8_t>(byte));
      return;
    }
    keys.collect[keys.count++] = static_cast<uint8_t>(byte);
  }
}

constexpr int16_t kSwallowed = 0x7FFF;

// The collected sequence matches no key. Gives the key to deliver, or kSwallowed.
int16_t unknown_sequence() {
  const uint8_t lead = keys.collect[0];
  const uint8_t last = keys.collect[keys.count - 1];
  if (lead == kEsc) {
    if (control_byte(last)) {
      // A control byte ends the sequence; after a lone Esc the Esc was a key of its own.
      push_back(last);
      const bool lone = keys.count == 2;
      clear_collection();
      return lone ? lone_esc() : kSwallowed;
    }
    swallow_escape_sequence();
    clear_collection();
    return kSwallowed;
  }
  // An extended key of the PC keyboard is two bytes, whatever the scan code.
  if (lead == kExtended) {
    clear_collection();
    return kSwallowed;
  }
  // Any other lead was typed: it comes as itself, the bytes after it untranslated.
  keys.replay = 1;
  return as_key(lead);
}

// Collects the bytes after the first of a sequence until they give a key of the station.
int16_t collect_sequence() {
  for (;;) {
    const int byte = following_byte();
    if (byte < 0) {
      // Cut short by the escape delay: a lone Esc is the Esc key; an unfinished sequence
      // is not typed.
      const uint8_t lead = keys.collect[0];
      const bool lone = keys.count == 1;
      if (lead == kEsc || lead == kExtended) {
        clear_collection();
        return lone && lead == kEsc ? lone_esc() : kSwallowed;
      }
      keys.replay = 1;
      return as_key(lead);
    }
    const int position = keys.count;
    keys.collect[keys.count++] = static_cast<uint8_t>(byte);
    if (!any_has_byte_at(static_cast<uint8_t>(byte), position) || keys.count >= kCollectSize - 1)
      return unknown_sequence();
    if (const KeyEntry* match = matching_entry()) {
      clear_collection();
      return match->code;
    }
  }
}

}  // namespace

int16_t key_read() {
  for (;;) {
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
    const int16_t code = collect_sequence();
    if (code != kSwallowed) return code;
  }
}

bool key_waiting() {
  ScreenState& s = screen_state();
  if (!s.started) station_number();
  return s.pushback != 0 || keys.replay > 0 || console_port().key_available();
}

void key_discard_pending() {
  ScreenState& s = screen_state();
  s.pushback = 0;
  clear_collection();
  const ConsolePort& port = console_port();
  while (port.key_available()) port.read_byte();
}
