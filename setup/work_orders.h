// Work order and cost center maintenance, program 4 of the payroll application.
#pragma once

// The program's entry function (program table row QPAY04).
void work_order_maintenance();
