// Employee information, program 6 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY06).
void employee_information();
