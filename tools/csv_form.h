// The CSV form of a company's set-up and employee files (qpay-admin export and import): one
// header row that names the columns from the dictionary, then one row per record; the line
// records of a file that has them (its chains' lines; a deduction table's brackets) are rows
// of their own, after their owner's, naming the owner in its key column.
//
// Columns, in this order:
//   line              files with lines only: empty on an owner's row, the line file's name
//                     (pay-lines, deduction-lines, note-lines) or "bracket" on a line's row
//   number            numbered files only (no key index): the record number 1..capacity
//   NUM description   each data field of the file, but the chain ends its lines hang from
//   LL.NUM descr.     each data field of line file LL, but the owner and the links
//   bracket, bracket limit, bracket percent   deduction tables: a bracket's number, its upper
//                     limit (999999999, no limit, ends the table) and its percentage
// A keyed file's key column is its first index's field (the code).
//
// Values as a spreadsheet reads them: texts in UTF-8 without their trailing blanks; numbers
// with a leading '-' and a '.', without grouping, to at most 4 decimals; hour quantities in
// the company's hour form, as the clerks type them (7:30 when hours are held as hours and
// minutes, else 7.5000); dates as YYYY-MM-DD, empty for none.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/dictionary_source.h"

struct RecordRules;

struct CsvColumn {
  enum Role { LINE, NUMBER, FIELD, BRACKET, LIMIT, PERCENT };
  Role role = FIELD;
  int file = 0;                     // FIELD: the file whose field it is, the owner or a line file
  const FieldDef* field = nullptr;  // FIELD: its definition in the dictionary source
  int16_t hour_width = 0;           // FIELD: an hour quantity of this width (0: none)
  bool right_justified = false;     // FIELD: a text the program's screens right-justify,
                                    // shown without the blanks that justify it
  std::string heading;
};

struct CsvLineKind {
  std::string name;   // as the line column gives it
  int file = 0;       // the line file; 0 for the brackets
};

struct CsvForm {
  const FileDef* file = nullptr;    // the owner file
  bool numbered = false;            // addressed by record number (no key index)
  int key_field = 0;                // keyed files: the code field of the first index
  int key_index = 0;                // its index file
  std::vector<CsvLineKind> lines;
  std::vector<CsvColumn> columns;
  // The column of a role (and of a file's field); -1 when the form has none.
  int column(CsvColumn::Role role, int file = 0, int field = 0) const;
  // The line kind of a name; null when there is none.
  const CsvLineKind* line_kind(const std::string& name) const;
};

constexpr const char* kBracketLines = "bracket";

// The form of data file `file` of the dictionary source, with the hour quantities that
// `rules` names (null: none). Gives false with `problem` when the file is no data file of
// the dictionary or an index file.
bool csv_form(const Dictionary& dict, int file, const RecordRules* rules, CsvForm& form,
              std::string& problem);
// The headings of the form, for the header row.
std::vector<std::string> csv_headings(const CsvForm& form);

// The data files that have a form: by number or by name ("05", "5", "pay-types"); 0 when
// the text names none.
int csv_file_number(const Dictionary& dict, const std::string& text);

// A field's stored value (from field_get) as its cell, and back. The cell text of a number
// is the shortest to 4 decimals; texts are converted to and from the code page.
std::string cell_of_text(const char* stored, int width);
std::string cell_of_number(double value);
// The cell of an hour quantity in the company's form (the payroll control values read).
std::string cell_of_hours(double value, int16_t width);
// The cell of a FIELD column's field of the record in area 2 of the open file.
std::string field_cell(const CsvColumn& column, int16_t handle);
