// PC keyboard translation of host key sequences.
#include "platform/keyboard.h"

#include <cstdlib>
#include <cstring>

#include "platform/display.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 27;
// Longest sequence collected; anything longer is not a key and passes as typed.
constexpr size_t kLongestSequence = 16;

struct KeySequence {
  const char* after_esc;
  uint8_t scan;
};

constexpr KeySequence kSequences[] = {
    {"[A", kScanUp},       {"[B", kScanDown},      {"[C", kScanRight},     {"[D", kScanLeft},
    {"OA", kScanUp},       {"OB", kScanDown},      {"OC", kScanRight},     {"OD", kScanLeft},
    {"OP", kScanF1},       {"OQ", kScanF1 + 1},    {"OR", kScanF1 + 2},    {"OS", kScanF1 + 3},
    {"[11~", kScanF1},     {"[12~", kScanF1 + 1},  {"[13~", kScanF1 + 2},  {"[14~", kScanF1 + 3},
    {"[15~", kScanF1 + 4}, {"[17~", kScanF1 + 5},  {"[18~", kScanF1 + 6},  {"[19~", kScanF1 + 7},
    {"[20~", kScanF1 + 8}, {"[21~", kScanF1 + 9},
    {"[[A", kScanF1},      {"[[B", kScanF1 + 1},   {"[[C", kScanF1 + 2},   {"[[D", kScanF1 + 3},
    {"[[E", kScanF1 + 4},
    {"[2~", kScanInsert},  {"[3~", kScanDelete},
    {"[H", kScanHome},     {"OH", kScanHome},      {"[1~", kScanHome},     {"[7~", kScanHome},
    {"[F", kScanEnd},      {"OF", kScanEnd},       {"[4~", kScanEnd},      {"[8~", kScanEnd},
    {"[5~", kScanPageUp},  {"[6~", kScanPageDown},
};

// How far the collected sequence (Esc first) has come: still incomplete, a complete key
// (CSI, SS3 or an Alt key), a lone Esc followed by a control byte, or cut short by one.
enum class Shape { incomplete, complete, lone_esc, cut_short };

// CSI: Esc [ parameters and intermediates, then one final byte; the Linux console's
// function keys are Esc [ [ and one letter. SS3: Esc O and one byte. An Alt key: Esc and a
// printable character.
Shape shape_of(const std::string& s) {
  if (s.size() < 2) return Shape::incomplete;
  uint8_t last = static_cast<uint8_t>(s.back());
  const bool printable = last >= 0x20 && last <= 0x7E;
  if (s.size() == 2) {
    if (!printable) return Shape::lone_esc;
    return last == '[' || last == 'O' ? Shape::incomplete : Shape::complete;
  }
  if (!printable) return Shape::cut_short;
  if (s[1] == 'O') return Shape::complete;
  if (s[2] == '[') return s.size() == 4 ? Shape::complete : Shape::incomplete;
  if (last >= 0x40) return Shape::complete;
  return s.size() >= kLongestSequence ? Shape::cut_short : Shape::incomplete;
}

// The length of the UTF-8 character a lead byte begins, 0 for any other byte.
size_t utf8_length(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

char32_t utf8_code_point(const std::string& s) {
  char32_t code = static_cast<uint8_t>(s[0]) & (0x7F >> s.size());
  for (size_t i = 1; i < s.size(); ++i) code = code << 6 | (static_cast<uint8_t>(s[i]) & 0x3F);
  return code;
}

// The CP437 byte of the upper half showing the code point, 0 when there is none.
uint8_t cp437_byte_for(char32_t code) {
  for (int byte = 0x80; byte <= 0xFF; ++byte)
    if (cp437_glyph(static_cast<uint8_t>(byte)) == code) return static_cast<uint8_t>(byte);
  return 0;
}

}  // namespace

int escape_delay_ms() {
  const char* value = getenv("ESCDELAY");
  if (value != nullptr && *value != '\0') {
    char* end;
    long ms = strtol(value, &end, 10);
    if (*end == '\0' && ms >= 0 && ms <= 10000) return static_cast<int>(ms);
  }
  return 50;
}

void PcKeyDecoder::feed(uint8_t byte) {
  if (utf8_length_ > 0) {
    if (continue_utf8(byte)) return;
    deliver_pending();
  }
  if (pending_.empty()) {
    if (size_t length = utf8_length(byte)) {
      utf8_length_ = length;
      pending_ += static_cast<char>(byte);
      return;
    }
    switch (byte) {
      case kEsc: pending_ += static_cast<char>(byte); return;
      case 127: case 8: output_.push_back(8); return;
      case 0: output_.push_back(0); output_.push_back(3); return;
      default: output_.push_back(byte); return;
    }
  }
  pending_ += static_cast<char>(byte);
  switch (shape_of(pending_)) {
    case Shape::incomplete: return;
    case Shape::complete:
      for (const KeySequence& key : kSequences) {
        if (pending_.compare(1, std::string::npos, key.after_esc) == 0) {
          output_.push_back(0);
          output_.push_back(key.scan);
          pending_.clear();
          return;
        }
      }
      drop_pending();
      return;
    case Shape::lone_esc:
      // The Esc was a key of its own; the byte after it starts afresh.
      pending_.pop_back();
      deliver_pending();
      feed(byte);
      return;
    case Shape::cut_short:
      pending_.clear();
      feed(byte);
      return;
  }
}

bool PcKeyDecoder::continue_utf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) return false;
  pending_ += static_cast<char>(byte);
  if (pending_.size() < utf8_length_) return true;
  uint8_t cp437 = cp437_byte_for(utf8_code_point(pending_));
  if (cp437 == 0) {
    deliver_pending();
  } else {
    output_.push_back(cp437);
    pending_.clear();
    utf8_length_ = 0;
  }
  return true;
}

void PcKeyDecoder::expire() {
  if (utf8_length_ > 0 || pending_.size() == 1) deliver_pending();
  else drop_pending();
}

uint8_t PcKeyDecoder::take() {
  uint8_t byte = output_.front();
  output_.pop_front();
  return byte;
}

void PcKeyDecoder::reset() {
  pending_.clear();
  utf8_length_ = 0;
  output_.clear();
}

void PcKeyDecoder::drop_pending() {
  pending_.clear();
  utf8_length_ = 0;
}

void PcKeyDecoder::deliver_pending() {
  for (char c : pending_) output_.push_back(static_cast<uint8_t>(c));
  pending_.clear();
  utf8_length_ = 0;
}

}  // namespace platform
