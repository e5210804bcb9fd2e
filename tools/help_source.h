// Help text sources (data/help/*.help) and help files (UTILHELP.DAT, QPAYHELP.DAT).
//
// Help file: 70-byte records in key order.
//   offset size
//      0    1   program       1 1 section       2 1 data-or-value letter      3 1 zero
//      4    2   data number (big-endian)        6 1 line number (first line 1)
//      7    1   number of lines (in the record of line 1, 0 in the others)
//      8   60   the line's text, blank-padded
#pragma once
#include <string>
#include <vector>

#include "tools/source_text.h"

struct HelpText {
  int program = 0, section = 0;
  char letter = 'X';
  int number = 0;
  std::vector<std::string> lines;
  int line = 0;   // source line of the "help" statement
};

constexpr int kHelpMaxLines = 255;

// "help PROGRAM SECTION LETTER NUMBER" followed by its "| text" lines; PROGRAM may list several
// programs ("7,8,9"), each of which gets the text.
bool parse_help(const std::vector<SourceLine>& lines, std::vector<HelpText>& out,
                Diagnostics& diag);
// The records of the texts in key order.
std::vector<std::string> help_records(std::vector<HelpText> texts);
std::vector<HelpText> help_from_records(const std::vector<std::string>& records);
std::string help_source_text(const std::vector<HelpText>& texts);
