// Terminal stations from terminfo.
#include "tools/terminfo_station.h"

#include <term.h>
#include <unistd.h>
#undef lines
#undef columns

namespace {

// Longest text, in bytes, that a station's name, a part of its cup or one of its sequences may
// have.
constexpr size_t kRoom = 24;

// A capability's text with its padding ("$<5>") removed; empty when absent.
std::string capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  // tigetstr gives null for an absent capability and (char*)-1 for a name that is not a string
  // capability, so both must be ruled out before reading.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return std::string();
  std::string out;
  for (const char* p = s; *p; ++p) {
    // Stops on the '>' so that the loop's own step passes it: "ab$<5>c" gives "abc". Padding with
    // no closing '>' drops the rest of the text.
    if (p[0] == '$' && p[1] == '<') {
      while (*p && *p != '>') ++p;
      if (!*p) break;
      continue;
    }
    out += *p;
  }
  return out;
}

}  // namespace

// Walks cup once, gathering literal bytes into the segment numbered by how many parameters have
// been sent so far. For ESC [ %i%p1%d;%p2%dH the lead is ESC [, the separator ";", the trailer
// "H", both offsets 1, the row first and the form 2. `out` is written only after every check
// passes.
bool parse_cup(const std::string& cup, StationDef& out, std::string& problem) {
  std::string segment[3];
  int offset[3] = {0, 0, 0};   // by parameter 1 (row) and 2 (column)
  int form[3] = {0, 0, 0};
  int order[2] = {0, 0};
  // `pushed` is the parameter waiting to be sent, 0 for none, so index 0 of offset and form stays
  // unused. `seen` never passes 2, which keeps segment[seen] in bounds.
  int seen = 0, pushed = 0;
  bool increment = false;
  for (size_t i = 0; i < cup.size(); ++i) {
    if (cup[i] != '%') {
      segment[seen] += cup[i];
      continue;
    }
    if (++i >= cup.size()) break;
    char c = cup[i];
    if (c == '%') {
      segment[seen] += '%';
    } else if (c == 'i') {
      increment = true;
    } else if (c == 'p' && i + 1 < cup.size() && (cup[i + 1] == '1' || cup[i + 1] == '2')) {
      pushed = cup[++i] - '0';
    } else if (c == '\'' && i + 3 < cup.size() && cup[i + 2] == '\'' && cup[i + 3] == '%' &&
               i + 4 < cup.size() && cup[i + 4] == '+' && pushed) {
      offset[pushed] += static_cast<unsigned char>(cup[i + 1]);
      // Leaves i on the '+', since the loop steps past it. %p1%' '%+%c thus gives the row offset
      // 32 and the form 1.
      i += 4;
    } else if (c == '{' && pushed) {
      size_t close = cup.find('}', i);
      if (close == std::string::npos || cup.compare(close + 1, 2, "%+") != 0) break;
      offset[pushed] += std::stoi(cup.substr(i + 1, close - i - 1));
      i = close + 2;
    } else if ((c == 'd' || c == 'c' || ((c == '2' || c == '3') && i + 1 < cup.size() && cup[i + 1] == 'd')) &&
               pushed && seen < 2) {
      // %d and %2d share form 2; %c is 1 and %3d is 3.
      form[pushed] = c == 'c' ? 1 : c == '3' ? 3 : 2;
      if (c == '2' || c == '3') ++i;
      order[seen++] = pushed;
      // Each output needs its own %p; a second %d without one ends in the error branch.
      pushed = 0;
    } else {
      problem = std::string("cup uses %") + c + ", which a station cannot express";
      return false;
    }
  }
  if (seen != 2 || order[0] == order[1]) {
    problem = "cup does not send the row and the column once each";
    return false;
  }
  if (form[1] != form[2]) {
    problem = "cup sends the row and the column in different forms";
    return false;
  }
  for (const std::string& s : segment)
    if (s.size() > kRoom) {
      problem = "a part of cup is longer than 24 bytes";
      return false;
    }
  out.cursor_lead = segment[0];
  out.cursor_mid = segment[1];
  out.cursor_trail = segment[2];
  // %i raises both parameters by one, so it is added here wherever it stood in the string.
  out.row_offset = offset[1] + (increment ? 1 : 0);
  out.col_offset = offset[2] + (increment ? 1 : 0);
  out.row_first = order[0] == 1 ? 'Y' : 'N';
  out.coord_form = form[1];
  return true;
}

bool station_from_terminfo(const std::string& term, StationDef& out, std::string& problem) {
  int err = 0;
  // With a non-null err, setupterm returns on failure instead of ending the program. On success it
  // sets cur_term, which tigetstr reads and each later path must free.
  if (setupterm(const_cast<char*>(term.c_str()), STDOUT_FILENO, &err) != 0) {
    problem = "no terminfo description for \"" + term + "\"";
    return false;
  }
  StationDef s;
  s.id = term;
  s.name = term.substr(0, kRoom);
  s.display_mode = 0;
  if (!parse_cup(capability("cup"), s, problem)) {
    del_curterm(cur_term);
    return false;
  }
  std::string sgr0 = capability("sgr0"), bold = capability("bold"), rev = capability("rev"),
              smul = capability("smul"), clear = capability("clear"), smkx = capability("smkx");
  // smkx is dropped when the pair would not fit, leaving the clear alone.
  s.clear = smkx.size() + clear.size() <= kRoom ? smkx + clear : clear;
  s.list_clear = clear;
  s.attr = {sgr0, sgr0 + bold, rev, bold, smul, std::string(), rev};
  static const char* key_caps[kStationKeys] = {"kcuu1", "kcud1", "kcub1", "kcuf1", "kf1", "kf2",
                                               "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9",
                                               "kdch1", "kbs", nullptr};
  for (int j = 0; j < kStationKeys; ++j) s.keys[j] = key_caps[j] ? capability(key_caps[j]) : "\x1b\x1b";
  s.aux_on = capability("mc5");
  s.aux_off = capability("mc4");
  s.input_char = '_';
  s.frame = "|-++++";
  // The capabilities are already copied into strings, so the terminal entry can go before the
  // checks below.
  del_curterm(cur_term);
  const char* required[] = {"clear", "sgr0", "kcuu1", "kcud1", "kcub1", "kcuf1", "kf1"};
  // Must stay in step with `required`, since the index picks the name for the message.
  const std::string* values[] = {&s.clear, &s.attr[0], &s.keys[0], &s.keys[1], &s.keys[2], &s.keys[3], &s.keys[4]};
  for (size_t i = 0; i < sizeof required / sizeof *required; ++i)
    if (values[i]->empty()) {
      problem = std::string("terminfo of \"") + term + "\" has no " + required[i];
      return false;
    }
  // Optional sequences that do not fit are left out; the screen ones are needed.
  for (std::string* optional : {&s.aux_on, &s.aux_off})
    if (optional->size() > kRoom) optional->clear();
  for (const std::string* seq : {&s.clear, &s.list_clear})
    if (seq->size() > kRoom) {
      problem = "a sequence of \"" + term + "\" is longer than 24 bytes";
      return false;
    }
  for (auto& a : s.attr)
    if (a.size() > kRoom) a.clear();
  for (auto& k : s.keys)
    if (k.size() > kRoom) k.clear();
  out = s;
  return true;
}
