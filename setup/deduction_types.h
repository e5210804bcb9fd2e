// Deduction type maintenance, program 3 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY03).
void deduction_type_maintenance();
