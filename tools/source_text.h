// The line format of the application's data sources (data/): one statement per line, words
// separated by blanks, "quoted texts" with C escapes, '#' starts a comment, and a line whose
// first visible character is '|' is a verbatim text line. Errors name the file and line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Token {
  std::string text;   // the word, or the quoted text with its escapes resolved
  bool quoted = false;
};

struct SourceLine {
  const std::string* file = nullptr;
  int line = 0;
  std::vector<Token> tokens;  // empty for a verbatim line
  bool verbatim = false;
  std::string text;           // a verbatim line's text after "| " (or "|")
};

// Collects "file:line: message" texts; a source is good when none were collected.
struct Diagnostics {
  std::vector<std::string> errors;
  void error(const SourceLine& at, const std::string& message);
  void error(const std::string& where, const std::string& message);
  bool ok() const { return errors.empty(); }
};

// Reads a source file into its statements. Gives false (with an error) when the file cannot
// be read or a quoted text is not closed or has a bad escape. Escapes: \e \a \b \t \n \r
// \\ \" \xHH. The file name is kept for the lines' errors.
bool read_source(const std::string& path, std::vector<SourceLine>& lines, Diagnostics& diag);
// The same from a text in memory, named `name` in errors.
bool parse_source_text(const std::string& name, const std::string& text,
                       std::vector<SourceLine>& lines, Diagnostics& diag);

// A whole decimal number in [low, high]; false (with an error naming `what`) otherwise.
bool token_int(const SourceLine& at, size_t index, long low, long high, long& value,
               const char* what, Diagnostics& diag);
// A decimal number with an optional fraction and sign.
bool token_real(const SourceLine& at, size_t index, double& value, const char* what,
                Diagnostics& diag);
// Bytes from tokens [from, end): quoted texts give their bytes, bare numbers 0..255 one byte.
bool token_bytes(const SourceLine& at, size_t from, std::string& bytes, Diagnostics& diag);
// The tokens [from, end) joined by one blank (descriptions).
std::string token_rest(const SourceLine& at, size_t from);
// The line's word at `index`, or "" when there is none.
const std::string& word(const SourceLine& at, size_t index);

// A byte text in the source's own notation (printable ASCII as is, others as \e or \xHH),
// for dumps that must read back as the source says.
std::string quote_bytes(const std::string& bytes);
// Bytes as upper-case hexadecimal digits, two per byte (dumps of records without notation).
std::string hex_bytes(const std::string& bytes);
// A real as the sources write one: to at most 4 decimals, without trailing zeros ("-0" is 0).
std::string real_text(double value);
