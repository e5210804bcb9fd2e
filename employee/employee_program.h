// What the parts of the employee program (QPAY06) share: its open files, the keyed files it
// finds employees and codes through, and the screens of the employee's record. The program
// (employee_information.cpp) opens the files at its start; the pay screen, the lines and
// Repeat Add Deds. work on them with the employee in area 2 of the employee file.
#pragma once
#include <cstdint>

#include "payroll/keyed_file.h"
#include "records/dictionary.h"

struct EmployeeFiles {
  int16_t employees = -1;
  int16_t number_index = -1;
  int16_t name_index = -1;
  int16_t third_index = -1;
  int16_t pay_types = -1;
  int16_t deduction_types = -1;
  int16_t codes = -1;              // workers' compensation and union codes
  int16_t code_index = -1;
  int16_t cost_centers = -1;       // work orders / cost centers
  int16_t cost_center_index = -1;
  int16_t deduction_lines = -1;
  int16_t pay_lines = -1;
  int16_t note_lines = -1;
  KeyedFile numbers{};     // the employees by number (index 02), with their names as its second key
  KeyedFile names{};       // the employees by name (index 03)
  KeyedFile wc_codes{};    // the codes of file 09 by code
  KeyedFile work_orders{}; // the work orders / cost centers by code
  int32_t processing_day = 0;   // the working date as a day number: a new employee's hire date
};
EmployeeFiles& employee_files();
// The program's file list: the thirteen files it opens (the employee file maintained with its
// three indexes and three line files, the set-up files it consults), into employee_files().
FileListEntry* employee_file_list();

// The rectangle below the employee's row (rows 3 to 20), which the record's screens, the pay
// screen, the lines and Repeat Add Deds. take in turn: the area of the pay type lines.
constexpr int16_t kWorkArea = 28;

// Paints the record's screens into the work area and shows the employee of area 2: after the
// pay screen, the lines or Repeat Add Deds. had the area.
void show_employee();
// Blanks the employee's number and name and every field of the record's screens.
void clear_employee();
