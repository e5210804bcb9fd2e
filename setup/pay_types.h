// Pay type maintenance, program 1 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY01).
void pay_type_maintenance();
// The rules of a pay type as the program applies them, for qpay-admin import.
const RecordRules& pay_type_rules();
