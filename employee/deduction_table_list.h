// The deduction table list, program 8 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY08).
void deduction_table_list();
