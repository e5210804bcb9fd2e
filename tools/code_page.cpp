// CP437 and UTF-8, through the glyphs the PC display shows for each byte.
#include "tools/code_page.h"

#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/display.h"

namespace {

// Writes one to three bytes, so the code must be below 0x10000; character_text replaces larger
// ones first. For example 0xE9 takes the middle branch: 0xE9 >> 6 is 3, giving 0xC3, and the low
// six bits, 0x29, give 0xA9.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The glyph of each byte; byte 0, shown as a blank, is never part of a text.
char32_t glyph(uint8_t byte) { return byte < 0x80 && byte >= 0x20 && byte != 0x7F ? byte : platform::cp437_glyph(byte); }

// The reverse of glyph, built on the first call and kept. Byte 0 is left out, and emplace keeps
// the lowest byte should two share a glyph.
const std::map<char32_t, uint8_t>& bytes_by_glyph() {
  static const std::map<char32_t, uint8_t> table = [] {
    std::map<char32_t, uint8_t> t;
    for (int b = 1; b < 256; ++b) t.emplace(glyph(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
    return t;
  }();
  return table;
}

// The next character of UTF-8 text at `at`, advancing it; false for bytes that are no UTF-8.
bool next_character(const std::string& text, size_t& at, char32_t& code) {
  const auto lead = static_cast<uint8_t>(text[at]);
  // Length 0 marks bytes that cannot start a character: continuation bytes, 0xC0 and 0xC1
  // (overlong forms of ASCII), and those above 0xF4.
  const int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                     : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  // Must precede the loop below, which reads the continuation bytes without checking the end of
  // the text.
  if (length == 0 || at + length > text.size()) return false;
  // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[at + i]);
    if ((c & 0xC0) != 0x80) return false;
    code = code << 6 | (c & 0x3F);
  }
  // Overlong forms and surrogates are no characters.
  if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && code < 0x10000) ||
      code > 0x10FFFF)
    return false;
  // Moved only on success, so a refused sequence leaves `at` on its lead byte.
  at += length;
  return true;
}

std::string character_text(char32_t code) {
  std::string shown;
  // append_utf8 has no four-byte form, so such a character is shown as U+FFFD while the number
  // still gives its real code.
  append_utf8(shown, code < 0x10000 ? code : 0xFFFD);
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  return code < 0x20 || code == 0x7F ? std::string(number) : "\"" + shown + "\" (" + number + ")";
}

}  // namespace

std::string utf8_of_cp437(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, glyph(static_cast<uint8_t>(c)));
  return out;
}

// On failure `bytes` holds what was converted before the refused character; on success `problem`
// is left untouched.
bool cp437_of_utf8(const std::string& text, std::string& bytes, std::string& problem) {
  bytes.clear();
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<uint8_t>(text[at]);
    // Printable ASCII has the same value in both encodings and skips the decoding and the lookup.
    if (c >= 0x20 && c < 0x7F) {
      bytes += static_cast<char>(c);
      ++at;
      continue;
    }
    char32_t code = 0;
    if (!next_character(text, at, code)) {
      problem = "the text is not UTF-8";
      return false;
    }
    if (code == '\n' || code == '\r') {
      problem = "a line break (" + character_text(code) + ") has no place in a field, which holds one line";
      return false;
    }
    if (code < 0x20 || code == 0x7F) {
      problem = "the control character " + character_text(code) + " has no place in a field";
      return false;
    }
    const auto found = bytes_by_glyph().find(code);
    if (found == bytes_by_glyph().end()) {
      problem = "the character " + character_text(code) + " is not in the files' code page (CP437)";
      return false;
    }
    bytes += static_cast<char>(found->second);
  }
  return true;
}
