// Deduction table maintenance, program 2 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY02).
void deduction_table_maintenance();
