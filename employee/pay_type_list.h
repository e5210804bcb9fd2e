// The pay type list, program 7 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY07).
void pay_type_list();
