// Pay type maintenance, program 1 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY01).
void pay_type_maintenance();
