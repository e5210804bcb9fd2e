// The rows of a CSV file for qpay-admin import, read against the file's CSV form and checked
// by the rules of the file's program (payroll/record_rules.h): each record's row and its line
// rows become the record and lines they stand for, built in the record areas exactly as the
// program builds them (tools/record_builder.h), each found to be added, to change one on
// file, or to be on file already. Nothing here locks or writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/csv_company.h"
#include "tools/csv_text.h"

struct LineRules;

// A refused row (or a warning): its line, its column (1 = first; 0 for the row, or for a
// field the row has no column for), the message and what it refers to.
struct Refusal {
  int line = 0;
  int column = 0;
  int16_t message = 0;
  std::string detail;    // what the value must be, or which other row it meets
  int file = 0;          // the file a message names (0: the file imported)
};

constexpr int kWholeRow = -1;

enum class Planned { ON_FILE, ADD, CHANGE };

// A line of a chain that a row gives.
struct PlannedLine {
  size_t row = 0;
  const LineRules* rules = nullptr;
  Planned action = Planned::ON_FILE;
  int32_t record = 0;         // a change: the line on file
  std::string on_file;        // its bytes as they were read
  std::string built;          // an add: its bytes as built
};

struct PlannedRecord {
  size_t row = 0;             // in ImportPlan::rows: the record's row, else its first line's
  bool own_row = true;        // the record has a row of its own (else its lines name it)
  std::vector<size_t> lines;  // the rows of its lines (brackets, or lines of its chains)
  Planned action = Planned::ON_FILE;
  int32_t record = 0;         // a numbered file's number; the record on file
  std::string code;           // a keyed file's code, as the key field holds it
  std::string on_file;        // the record's bytes as they were read
  std::string built;          // an add: its bytes as built
  std::vector<PlannedLine> chain_lines;
  std::string chains;         // its chains as they were read, line by line
  // Whether the record is to be locked and written: it changes, or lines of its chains do.
  bool changes() const;
};

struct ImportPlan {
  CsvCompany& company;
  std::string name;                   // the CSV file's name, in reports
  std::vector<CsvRow> rows;           // rows[0] is the header
  std::vector<int> columns;           // of each header cell: its column of the form
  std::vector<int> cells;             // of each column of the form: its header cell, or -1
  std::vector<PlannedRecord> records; // one per record, in the order of its first row
  std::vector<Refusal> refusals;
  std::vector<Refusal> warnings;
  explicit ImportPlan(CsvCompany& c) : company(c) {}
  // The header cell (0-based) of a form column; -1 when the CSV has none.
  int cell_of(int form_column) const;
  // Refuses row `row` (of rows) for its form column `form_column` (kWholeRow: the row).
  void refuse(size_t row, int form_column, int16_t message, const std::string& detail = "");
  // Refuses the row for the result of a record operation on its record.
  void refuse_result(size_t row, int16_t result);
};

// Maps the header row's cells to the form's columns. Gives false after refusing line 1 (an
// unknown or repeated column, a missing key column).
bool read_header(ImportPlan& plan);
// Checks every row and plans its record and lines: refusals are collected, no row is left
// out.
void plan_records(ImportPlan& plan);
// Puts the record of `r` into area 2 as plan_records built it: an add as built; a change
// built anew on its record on file (read 'g'), so that the record operation renews the keys
// whose fields change. Gives 0, or the failure of the read. After the locks are taken, the
// write puts each record by this, so that it writes what was checked.
int16_t build_planned(ImportPlan& plan, const PlannedRecord& r);
// Puts line `l` into area 2 of its line file the same way: an add as built, a change built
// on the area as it stands (the line read into it).
void build_planned_line(ImportPlan& plan, const PlannedLine& l);
// Copies bytes built before into the record area of the file.
void restore_area(int16_t handle, const std::string& bytes);
// The chains of the record in area 2 of the file, line by line as they stand: the snapshot
// plan_records keeps, to be compared under the locks. Gives 0 or the failure of a read.
int16_t read_chains(ImportPlan& plan, const PlannedRecord& r, int32_t record, std::string* chains);
// The record area's bytes of the file.
std::string record_bytes(int16_t handle);
