// Employee information, program 6 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY06).
void employee_information();
// The rules of an employee and of its pay type and deduction lines as the program applies
// them, for qpay-admin import.
const RecordRules& employee_rules();
