// Tokenizer of the data sources' line format.
#include "tools/source_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Keeps the file names the lines point at alive for the whole run.
const std::string* intern_name(const std::string& name) {
  // Each name sits in its own heap block, so growth of the vector moves only the owning pointers
  // and the addresses stored in SourceLine::file stay valid. Reading the same name again gives the
  // same address.
  static std::vector<std::unique_ptr<std::string>> names;
  for (const auto& n : names)
    if (*n == name) return n.get();
  names.push_back(std::make_unique<std::string>(name));
  return names.back().get();
}

// Gives 0 to 15 for a digit of either case, so 'a' and 'A' are both 10, and -1 for any other
// character, which the \x escape relies on to detect bad input.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting after the opening quote at `i`; leaves `i` after the closing one.
bool read_quoted(const std::string& s, size_t& i, std::string& out, std::string& problem) {
  // Text is appended to `out`, so the caller passes an empty string. On failure `problem` is set
  // and `out` may hold the part read so far.
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape; leaving the loop reports the text
    // as not closed.
    if (i >= s.size()) break;
    char e = s[i++];
    switch (e) {
      case 'e': out += '\x1b'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        // Exactly two digits are taken, unlike C, where a hex escape runs on: \x41B gives 4 * 16 +
        // 1 = 65, the letter A, followed by a plain B. The bounds tests turn a line ending too
        // early into the same -1 as a wrong digit.
        int h = i < s.size() ? hex_digit(s[i]) : -1;
        int l = i + 1 < s.size() ? hex_digit(s[i + 1]) : -1;
        if (h < 0 || l < 0) {
          problem = "\\x needs two hex digits";
          return false;
        }
        out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default:
        problem = std::string("unknown escape \\") + e;
        return false;
    }
  }
  problem = "quoted text not closed";
  return false;
}

// The token at `index`, or nullptr with the error that it is missing.
const std::string* required_token(const SourceLine& at, size_t index, const char* what, Diagnostics& diag) {
  if (index < at.tokens.size()) return &at.tokens[index].text;
  diag.error(at, std::string("missing ") + what);
  return nullptr;
}

}  // namespace

void Diagnostics::error(const SourceLine& at, const std::string& message) {
  // A line that was not filled by the parser has no file name and is shown as "?".
  errors.push_back((at.file ? *at.file : std::string("?")) + ":" + std::to_string(at.line) +
                   ": " + message);
}

void Diagnostics::error(const std::string& where, const std::string& message) {
  errors.push_back(where + ": " + message);
}

// Each line is handled alone, so a quoted text cannot continue on the next one. Good lines are
// appended to `lines`, which is not cleared first, so several sources can be gathered in one
// vector.
bool parse_source_text(const std::string& name, const std::string& text,
                       std::vector<SourceLine>& lines, Diagnostics& diag) {
  const std::string* file = intern_name(name);
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  bool good = true;
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so that error messages give the position
    // in the file itself.
    ++number;
    // getline removes only the '\n'; without this, a file with CRLF line ends would carry '\r'
    // into its last word or verbatim text.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    SourceLine line;
    line.file = file;
    line.line = number;
    size_t i = raw.find_first_not_of(" \t");
    if (i == std::string::npos) continue;
    if (raw[i] == '|') {
      line.verbatim = true;
      line.text = raw.substr(i + 1);
      // Only one blank belongs to the marker; further ones are indentation to keep, so "|   x"
      // gives "  x". Quotes, escapes and '#' have no meaning in such a line.
      if (!line.text.empty() && line.text[0] == ' ') line.text.erase(0, 1);
      lines.push_back(std::move(line));
      continue;
    }
    bool broken = false;
    while (i < raw.size()) {
      char c = raw[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      // Reached only between tokens, so a '#' inside quotes has already been consumed as text.
      if (c == '#') break;
      Token t;
      if (c == '"') {
        ++i;
        std::string problem;
        t.quoted = true;
        if (!read_quoted(raw, i, t.text, problem)) {
          diag.error(line, problem);
          broken = true;
          break;
        }
      } else {
        // A quote or '#' also ends a bare word: ab"cd" gives two tokens, and ab#c gives ab and a
        // comment. The character at `i` is none of these, so the word has at least one character
        // and the loop moves on.
        size_t end = raw.find_first_of(" \t#\"", i);
        if (end == std::string::npos) end = raw.size();
        t.text = raw.substr(i, end - i);
        i = end;
      }
      line.tokens.push_back(std::move(t));
    }
    // A broken line is dropped whole, but reading continues, so one run reports the bad lines of
    // the entire text.
    if (broken) {
      good = false;
      continue;
    }
    if (!line.tokens.empty()) lines.push_back(std::move(line));
  }
  return good;
}

bool read_source(const std::string& path, std::vector<SourceLine>& lines, Diagnostics& diag) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diag.error(path, "cannot read the file");
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  return parse_source_text(path, all.str(), lines, diag);
}

const std::string& word(const SourceLine& at, size_t index) {
  // The result is a reference, so a missing word needs a string that outlives the call. A present
  // word is only valid as long as its line.
  static const std::string none;
  return index < at.tokens.size() ? at.tokens[index].text : none;
}

bool token_int(const SourceLine& at, size_t index, long low, long high, long& value,
               const char* what, Diagnostics& diag) {
  const std::string* token = required_token(at, index, what, diag);
  if (token == nullptr) return false;
  const std::string& s = *token;
  long v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Comparing `end` with the end of the token refuses trailing characters such as "12x", and
  // `error` catches numbers too large for a long. from_chars accepts a leading '-' but no '+'.
  // `value` is left untouched on failure.
  if (s.empty() || end != s.data() + s.size() || error != std::errc() || v < low || v > high) {
    diag.error(at, std::string(what) + " must be a number from " + std::to_string(low) +
                       " to " + std::to_string(high) + ", not \"" + s + "\"");
    return false;
  }
  value = v;
  return true;
}

bool token_real(const SourceLine& at, size_t index, double& value, const char* what,
                Diagnostics& diag) {
  const std::string* token = required_token(at, index, what, diag);
  if (token == nullptr) return false;
  const std::string& s = *token;
  double v = 0;
  // Independent of the locale, so the decimal sign is always a point. Exponents are read too: 1e3
  // gives 1000.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || end != s.data() + s.size() || error != std::errc()) {
    diag.error(at, std::string(what) + " must be a number, not \"" + s + "\"");
    return false;
  }
  value = v;
  return true;
}

bool token_bytes(const SourceLine& at, size_t from, std::string& bytes, Diagnostics& diag) {
  bytes.clear();
  for (size_t i = from; i < at.tokens.size(); ++i) {
    // Quoting decides the meaning: "65" adds the two characters 6 and 5, while a bare 65 adds the
    // single byte A.
    if (at.tokens[i].quoted) {
      bytes += at.tokens[i].text;
      continue;
    }
    long v = 0;
    if (!token_int(at, i, 0, 255, v, "a byte", diag)) return false;
    bytes += static_cast<char>(v);
  }
  return true;
}

std::string token_rest(const SourceLine& at, size_t from) {
  std::string out;
  for (size_t i = from; i < at.tokens.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += at.tokens[i].text;
  }
  return out;
}

std::string quote_bytes(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "\"";
  // Reading as unsigned keeps bytes from 128 up positive, which the range tests and the table
  // indexes below need. Byte 233 becomes \xE9, as 233 >> 4 is 14 and 233 & 15 is 9.
  for (unsigned char c : bytes) {
    if (c == 27) {
      out += "\\e";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

std::string hex_bytes(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string real_text(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  // The format always writes a point, so stripping zeros stops there at the latest: 100 goes from
  // "100.0000" to "100." and then "100", and 2.5 from "2.5000" to "2.5".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A small negative value can round to zero and keep its sign: -0.00001 prints as "-0.0000" and
  // is cut to "-0".
  return s == "-0" ? "0" : s;
}
