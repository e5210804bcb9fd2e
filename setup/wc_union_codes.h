// Workers' compensation and union code maintenance, program 5 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY05).
void wc_union_maintenance();
// The rules of a workers' compensation or union code as the program applies them, for
// qpay-admin import.
const RecordRules& wc_union_rules();
