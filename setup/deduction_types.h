// Deduction type maintenance, program 3 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY03).
void deduction_type_maintenance();
// The rules of a deduction type as the program applies them, for qpay-admin import.
const RecordRules& deduction_type_rules();
