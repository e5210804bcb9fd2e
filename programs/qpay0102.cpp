// QPAY0102: overlay 01 of the payroll application, employee information and the lists.
#include "employee/deduction_table_list.h"
#include "employee/deduction_type_list.h"
#include "employee/employee_information.h"
#include "employee/pay_type_list.h"
#include "shell/command_line.h"
#include "shell/dispatch.h"

namespace {
// Binds employee information and the three lists to their request names and hands them to the same
// dispatcher as QPAY0002. The two executables differ in their table, usage text and default
// request.
const char* const kUsage =
    "usage: QPAY0102 [REQUEST]\n"
    "The payroll application's overlay 01: employee information and the lists, programs 6\n"
    "to 9. REQUEST is an overlay request such as QPAY0602.OVR (program 6, employees); without\n"
    "one it requests program 1, which QPAY0002 holds. The installation is named by AUSER,\n"
    "AFILES and APROGS (source its env.sh), the station by TERMNO. See qpay(7).\n";

// A new program needs its row above the null pair. There is no QPAY01 row, so the default request
// QPAY0102.OVR names a program outside this table.
const ProgramBinding kPrograms[] = {
    {"QPAY06", employee_information},
    {"QPAY07", pay_type_list},
    {"QPAY08", deduction_table_list},
    {"QPAY09", deduction_type_list},
    {nullptr, nullptr},
};
}  // namespace

int main(int argc, char** argv) {
  answer_standard_options(argc, argv, "QPAY0102", kUsage);
  run_dispatcher(argc, argv, "QPAY0102.OVR", kPrograms);
}
