// CSV text of qpay-admin export and import, read and written by libcsv: values separated by
// commas, rows ended by line breaks (LF or CR LF); a value that holds a comma, a quote, a line
// break or blanks at an end stands in quotes, a quote inside it doubled. Blanks around an
// unquoted value are not part of it. Only the tool links the library; the system's
// executables never read CSV.
#pragma once
#include <string>
#include <vector>

struct CsvRow {
  int line = 0;                    // the line of the text the row begins on (1 = first)
  std::vector<std::string> cells;
};

// Reads CSV text: gives true with the rows in order (empty lines left out, a UTF-8 byte-order
// mark at the start skipped), or false with `problem` saying what is wrong and *line where
// (a quote that is not closed, or text after a closing quote).
bool read_csv(const std::string& text, std::vector<CsvRow>& rows, std::string& problem, int* line);

// Appends one row to `out`, ended by LF, each value quoted only when it has to be.
void append_csv_row(std::string& out, const std::vector<std::string>& cells);
