// QPAY0002: overlay 00 of the payroll application, the module menu and the set-up programs.
#include "shell/command_line.h"
#include "shell/dispatch.h"
#include "setup/deduction_tables.h"
#include "setup/deduction_types.h"
#include "setup/pay_types.h"
#include "setup/wc_union_codes.h"
#include "setup/work_orders.h"
#include "shell/header_menu.h"

namespace {
// Binds the module menu and the set-up programs to their request names and hands control to the
// shared dispatcher. main holds no program logic: it answers the standard options, then passes its
// arguments, a default request and the table to run_dispatcher.
const char* const kUsage =
    "usage: QPAY0002 [REQUEST]\n"
    "The payroll application's overlay 00: the module menu and the set-up programs 1 to 5.\n"
    "REQUEST is an overlay request such as QPAY0302.OVR (program 3, deduction types); without\n"
    "one the module menu starts. The installation is named by AUSER, AFILES and APROGS (source\n"
    "its env.sh), the station by TERMNO. See qpay(7).\n";

// Keys are the first six characters of a request: QPAY0302.OVR belongs to the QPAY03 row. The null
// pair must stay last, as the table is passed without a count.
const ProgramBinding kPrograms[] = {
    {"QPAY00", module_menu},
    {"QPAY01", pay_type_maintenance},
    {"QPAY02", deduction_table_maintenance},
    {"QPAY03", deduction_type_maintenance},
    {"QPAY04", work_order_maintenance},
    {"QPAY05", wc_union_maintenance},
    {nullptr, nullptr},
};
}  // namespace

int main(int argc, char** argv) {
  answer_standard_options(argc, argv, "QPAY0002", kUsage);
  run_dispatcher(argc, argv, "QPAY0002.OVR", kPrograms);
}
