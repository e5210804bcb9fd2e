// The code page of the record files' texts, the PC's CP437, and UTF-8 text outside them (CSV
// files): every byte of CP437 has one Unicode character (the PC's glyph, the control range
// included), so a text goes out and comes back unchanged.
#pragma once
#include <string>

// The UTF-8 text of CP437 bytes.
std::string utf8_of_cp437(const std::string& bytes);
// The CP437 bytes of UTF-8 text. Gives true, or false with `problem` naming the first
// character CP437 lacks (or saying that the text is no UTF-8); a control character (a line
// break, a tab) is refused too, since no field holds one.
bool cp437_of_utf8(const std::string& text, std::string& bytes, std::string& problem);
