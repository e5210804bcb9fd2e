// Work order and cost center maintenance, program 4 of the payroll application.
#pragma once

struct RecordRules;

// The program's entry function (program table row QPAY04).
void work_order_maintenance();
// The rules of a work order or cost center and of its lines as the program applies them,
// for qpay-admin import.
const RecordRules& work_order_rules();
