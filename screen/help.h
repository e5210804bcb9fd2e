// The help viewer: help texts by four-part key from UTILHELP.DAT (standard texts) or the
// application's "%sHELP.DAT", shown in the message window; with AHELP set, the key itself.
//
// Help file: 70-byte records in key order:
//   offset size
//      0    1   program      1 1 section      2 1 data-or-value letter      3 1 zero
//      4    2   data number (big-endian)      6 1 line number (first line 1)
//      7    1   number of lines (in the record of line 1)
//      8   60   the line's text
#pragma once
#include <cstdint>

constexpr int kHelpRecordLength = 70;
enum HelpOffset : int {
  HL_PROGRAM = 0, HL_SECTION = 1, HL_LETTER = 2, HL_ZERO = 3, HL_NUMBER = 4, HL_LINE = 6,
  HL_COUNT = 7, HL_TEXT = 8,
};
constexpr int kHelpKeyLength = 7;    // program .. line number: the records' sort key
constexpr int kHelpTextWidth = 60;

// 0 when a text was shown, -1 when the key has no text, or the result of a failure shown.
int16_t help_show(int16_t program, int16_t section, char letter, int16_t number);
