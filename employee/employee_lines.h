// The pay type lines and deduction lines of an employee: their key, their maintenance in the
// frame's line editor (17 rows a page), and their deletion with the employee.
#pragma once
#include <cstdint>

#include "payroll/line_chain.h"

// employee_line_key, 20 bytes compared bytewise: the item (pay type or deduction type) high
// byte first in bytes 0-1; the work order / cost center from byte 2 (at most 8 characters,
// ended by a 0); for pay type lines the workers' compensation code from byte 11 (at most 6,
// ended by a 0); the union in byte 18; the other bytes 0. Codes count without the blanks
// that pad them, so typed text and record fields give one key. `wc_code` null or empty for
// a deduction line.
constexpr int kEmployeeLineKeyLength = 20;
void employee_line_key(int item, const char* work_order, const char* wc_code, int union_number,
                       uint8_t* key);
// The keys of the line read into area 2 of the pay line or deduction line file.
void employee_pay_line_key_of(int16_t line_file, uint8_t* key);
void employee_deduction_line_key_of(int16_t line_file, uint8_t* key);
constexpr LineOrder kEmployeePayLineOrder = {kEmployeeLineKeyLength, employee_pay_line_key_of};
constexpr LineOrder kEmployeeDeductionLineOrder = {kEmployeeLineKeyLength,
                                                   employee_deduction_line_key_of};

// Binds the line screens' variables and sets the item limits (once, at the program's start,
// with the files open).
void define_employee_lines();
// The line editor for employee `record` in area 2 of the employee file (locked by the
// caller unless `view`). It takes the work area when a kind is chosen and leaves it blank.
void run_employee_lines(int32_t record, bool view);
// Before the employee goes: every line of its three chains (deduction lines, pay type lines,
// the third file's lines), each chain walked first, so that a damaged one keeps the
// employee and every line. Gives 0, or the failure (shown).
int16_t delete_employee_lines(int32_t record);

// The rules of the lines' steps for qpay-admin import (payroll/record_rules.h): the pay type
// lines and the deduction lines, two kinds.
struct LineRules;
const LineRules* employee_line_rules();
constexpr int16_t kEmployeeLineKinds = 2;
// The items of the lines run from 1 to the capacities of their files.
void set_line_item_limits(int32_t pay_types, int32_t deduction_types);
