// Building one record of a maintained file, or one line of it, in its record area from the
// cells of a CSV row, as the file's program builds it (payroll/record_rules.h): each cell
// first by its field's type, so that the area holds what decides which screens the record's
// kind passes by; then a field entered on one of the program's screens again through that
// screen's field (accept_typed: its type, rule and conversion), an hour quantity through
// the hours editor; then the rules of the program's variables. The program's screen formats
// are loaded. Refusals go to the plan, for the row and the column of the field at fault.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "payroll/record_rules.h"
#include "tools/import_rows.h"

struct ScreenItem;

// What a record or a line is built by.
struct BuildRules {
  int file = 0;
  const HourField* hours = nullptr;
  int16_t hour_count = 0;
  const VariableField* variables = nullptr;
  int16_t variable_count = 0;
  bool (*entered_on)(int16_t screen, int16_t handle) = nullptr;
};
BuildRules record_build_rules(const RecordRules& rules);
BuildRules line_build_rules(const LineRules& rules);

class RecordBuilder {
 public:
  RecordBuilder(ImportPlan& plan, const BuildRules& rules, int16_t handle, size_t row);
  // Puts every field column of the file: its cell of the row when `from_row` and the CSV has
  // the column, else the value the area holds (a new record's, or the one on file) as a CSV
  // file would give it, so that every field passes its rules. Then the variables' rules.
  void put_fields(bool from_row);
  void refuse(int form_column, int16_t message, const std::string& detail = "");
  // The form column of a field of the file; -1 when the form has none.
  int column_of_field(int field) const;
  // The warnings a program's check gives go to the row being built (null: none).
  static void warn(int16_t message, int16_t field);
  static RecordBuilder* warned;

  ImportPlan& plan;
  BuildRules rules;
  int16_t handle;
  size_t row;
  bool ok = true;

 private:
  ScreenItem* screen_field(int field) const;
  bool code_page_text(int column, const std::string& cell, int width, std::string& bytes);
  void put_hours(int column, int field, int16_t width, const std::string& cell);
  void put_on_screen(int column, const FieldDef& f, ScreenItem* item, const std::string& cell);
  void put_by_type(int column, const FieldDef& f, const std::string& cell);
  void put_cell(int form_column, const std::string& raw, bool on_screen);
  void check_variables();
};

// The variable item `variable` of `screen` of the loaded formats; null when there is none.
ScreenItem* screen_variable(int16_t screen, int16_t variable);
// What a screen field's rule (or, without one, its type) asks for, in words.
std::string rule_words(const ScreenItem* field);
// Blanks and tabs at the ends of a cell left out.
std::string trimmed(const std::string& s);
// A number in the spreadsheet's form (a sign, digits with at most one point) or with the
// system's own trailing sign; false for anything else.
bool number_of_cell(const std::string& cell, double* value);
// The cell of a row for a form column: "" for a column the CSV lacks or a short row.
const std::string& cell_of_row(const ImportPlan& plan, size_t row, int form_column);
