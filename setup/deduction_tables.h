// Deduction table maintenance, program 2 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY02).
void deduction_table_maintenance();
// The rules of a deduction table as the program applies them, for qpay-admin import.
const RecordRules& deduction_table_rules();
