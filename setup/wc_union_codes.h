// Workers' compensation and union code maintenance, program 5 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY05).
void wc_union_maintenance();
