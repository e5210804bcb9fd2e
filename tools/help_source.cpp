// Help source parser and help file records.
#include "tools/help_source.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "records/byte_order.h"
#include "screen/help.h"

namespace {

// One key serves both for finding duplicates and for the order of the file. The letter is compared
// unsigned, so a code of 128 or more sorts after the ASCII letters whatever the sign of char.
auto key_of(const HelpText& t) { return std::make_tuple(t.program, t.section, static_cast<uint8_t>(t.letter), t.number); }
}  // namespace

bool parse_help(const std::vector<SourceLine>& lines, std::vector<HelpText>& out,
                Diagnostics& diag) {
  size_t before = diag.errors.size();
  size_t shared = 1;   // the texts the last statement made, each taking its lines
  for (const SourceLine& at : lines) {
    if (at.verbatim) {
      if (out.empty()) {
        diag.error(at, "a text line needs a help statement before it");
        continue;
      }
      if (at.text.size() > kHelpTextWidth)
        diag.error(at, "the line has " + std::to_string(at.text.size()) + " characters, at most " +
                           std::to_string(kHelpTextWidth) + " fit");
      // The record keeps the line number and the count in one byte each, so 255 is the most it can
      // hold.
      if (out.back().lines.size() >= kHelpMaxLines) diag.error(at, "too many lines in one text");
      // After a statement for programs 7,8,9 `shared` is 3 and the line goes to the last three
      // texts. A line refused above is stored too, so its text is not also reported as having no
      // line.
      for (size_t k = out.size() - shared; k < out.size(); ++k) out[k].lines.push_back(at.text);
      continue;
    }
    if (word(at, 0) != "help") {
      diag.error(at, "expected: help PROGRAM SECTION LETTER NUMBER, or a | text line");
      continue;
    }
    // PROGRAM may name several programs, "7,8,9": each gets the same text.
    std::vector<long> programs;
    bool good = true;
    {
      const std::string& list = word(at, 1);
      size_t from = 0;
      do {
        const size_t comma = list.find(',', from);
        SourceLine one = at;
        // Each item is handed to token_int as the only token of a copy of the line, which keeps
        // the line's place for errors. 7,8,9 gives three items; a comma at the end gives an empty
        // last one.
        one.tokens = {Token{list.substr(from, comma == std::string::npos ? std::string::npos : comma - from)}};
        long program = 0;
        // After the first bad item the rest are not checked, and `good` drops the whole statement
        // below.
        good = good && token_int(one, 0, 0, 255, program, "program", diag);
        programs.push_back(program);
        from = comma == std::string::npos ? std::string::npos : comma + 1;
      } while (from != std::string::npos);
    }
    long section = 0, number = 0;
    if (!good || !token_int(at, 2, 0, 255, section, "section", diag) ||
        !token_int(at, 4, 0, 65535, number, "data number", diag))
      continue;
    const std::string& letter = word(at, 3);
    if (letter.size() != 1) {
      diag.error(at, "the data-or-value letter is one character");
      continue;
    }
    const size_t first = out.size();
    for (long program : programs) {
      HelpText t;
      t.program = static_cast<int>(program);
      t.section = static_cast<int>(section);
      t.letter = letter[0];
      t.number = static_cast<int>(number);
      t.line = at.line;
      // The texts this statement has added so far are in `out` too, so 7,7 is reported as well as
      // a key used earlier.
      for (const HelpText& o : out)
        if (key_of(o) == key_of(t)) diag.error(at, "this help key has a text already");
      out.push_back(t);
    }
    shared = out.size() - first;
  }
  // A text without lines would get no record from help_records and so be lost.
  for (const HelpText& t : out)
    if (t.lines.empty())
      diag.error(lines.empty() ? std::string("help") : *lines.front().file + ":" + std::to_string(t.line),
                 "a help text needs at least one line");
  // Only the errors added by this call count, as `diag` may come in with earlier ones.
  return diag.errors.size() == before;
}

std::vector<std::string> help_records(std::vector<HelpText> texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [](const HelpText& a, const HelpText& b) { return key_of(a) < key_of(b); });
  std::vector<std::string> out;
  for (const HelpText& t : texts) {
    // A text of three lines makes three records, numbered 1, 2, 3 with the counts 3, 0, 0.
    for (size_t i = 0; i < t.lines.size(); ++i) {
      std::string r(kHelpRecordLength, ' ');
      r[HL_PROGRAM] = static_cast<char>(t.program);
      r[HL_SECTION] = static_cast<char>(t.section);
      r[HL_LETTER] = t.letter;
      r[HL_ZERO] = '\0';
      put_be16(&r[HL_NUMBER], static_cast<uint16_t>(t.number));
      r[HL_LINE] = static_cast<char>(i + 1);
      r[HL_COUNT] = static_cast<char>(i == 0 ? t.lines.size() : 0);
      std::memcpy(&r[HL_TEXT], t.lines[i].data(), std::min<size_t>(t.lines[i].size(), kHelpTextWidth));
      out.push_back(r);
    }
  }
  return out;
}

std::vector<HelpText> help_from_records(const std::vector<std::string>& records) {
  std::vector<HelpText> out;
  for (const std::string& r : records) {
    HelpText t;
    t.program = static_cast<uint8_t>(r[HL_PROGRAM]);
    t.section = static_cast<uint8_t>(r[HL_SECTION]);
    t.letter = r[HL_LETTER];
    t.number = get_be16(&r[HL_NUMBER]);
    std::string text = r.substr(HL_TEXT, kHelpTextWidth);
    // On a blank line find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    if (static_cast<uint8_t>(r[HL_LINE]) == 1 || out.empty() || key_of(out.back()) != key_of(t)) {
      out.push_back(t);
    }
    out.back().lines.push_back(text);
  }
  return out;
}

// Each text gets a statement of its own, so programs listed together in a source come out as
// separate texts with the same lines.
std::string help_source_text(const std::vector<HelpText>& texts) {
  std::string out;
  for (const HelpText& t : texts) {
    out += "help " + std::to_string(t.program) + " " + std::to_string(t.section) + " " +
           std::string(1, t.letter) + " " + std::to_string(t.number) + "\n";
    for (const std::string& l : t.lines) out += l.empty() ? "|\n" : "| " + l + "\n";
  }
  return out;
}
