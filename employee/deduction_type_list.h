// The deduction type list, program 9 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY09).
void deduction_type_list();
