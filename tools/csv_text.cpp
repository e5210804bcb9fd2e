// CSV through libcsv: the parser's field and row callbacks build the rows, counting line
// breaks (those between rows and those inside quoted values) for each row's line number.
#include "tools/csv_text.h"

#include <csv.h>

#include <algorithm>
#include <memory>

namespace {

constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct Reading {
  std::vector<CsvRow>& rows;
  CsvRow row;
  int line = 1;          // the line the parser stands on
  bool in_row = false;
};

void take_field(void* data, size_t length, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (!reading.in_row) {
    reading.row.line = reading.line;
    reading.in_row = true;
  }
  const char* text = static_cast<const char*>(data);
  reading.row.cells.emplace_back(text == nullptr ? "" : std::string(text, length));
  reading.line += static_cast<int>(std::count(reading.row.cells.back().begin(),
                                              reading.row.cells.back().end(), '\n'));
}

// Every unquoted CR and LF ends a row (CSV_REPALL_NL): the CR of a CR LF ends it, the LF
// that follows makes an empty one, and each LF is a new line.
void end_row(int terminator, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  if (reading.in_row) reading.rows.push_back(std::move(reading.row));
  reading.row = CsvRow{};
  reading.in_row = false;
  if (terminator == '\n') ++reading.line;
}

int line_at(const std::string& text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

}  // namespace

bool read_csv(const std::string& text, std::vector<CsvRow>& rows, std::string& problem, int* line) {
  rows.clear();
  csv_parser parser;
  if (csv_init(&parser, kOptions) != 0) {
    problem = "the CSV reader cannot start (out of memory)";
    *line = 0;
    return false;
  }
  std::unique_ptr<csv_parser, void (*)(csv_parser*)> owned(&parser, csv_free);
  Reading reading{rows, {}, 1, false};
  const size_t start = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  const size_t length = text.size() - start;
  const size_t taken = csv_parse(&parser, text.data() + start, length, take_field, end_row, &reading);
  if (taken != length || csv_fini(&parser, take_field, end_row, &reading) != 0) {
    problem = csv_error(&parser) == CSV_EPARSE
                  ? "a quoted value is not closed, or text follows its closing quote"
                  : csv_strerror(csv_error(&parser));
    // The parser stops where it found the fault; a value left open is named by its row.
    *line = taken != length ? line_at(text, start + taken) : reading.in_row ? reading.row.line : reading.line;
    return false;
  }
  return true;
}

namespace {

bool needs_quotes(const std::string& value) {
  if (value.empty()) return false;
  if (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' || value.back() == '\t') return true;
  return value.find_first_of(",\"\r\n") != std::string::npos;
}

}  // namespace

void append_csv_row(std::string& out, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& value = cells[i];
    if (!needs_quotes(value)) {
      out += value;
      continue;
    }
    // The writer gives the length it needs: the value, its doubled quotes and two more.
    const size_t at = out.size();
    out.resize(at + 2 * value.size() + 2);
    const size_t written = csv_write(&out[at], out.size() - at, value.data(), value.size());
    out.resize(at + written);
  }
  out += '\n';
}
