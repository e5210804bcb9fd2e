// QPAY0002: overlay 00 of the payroll application, the module menu and the set-up programs.
#include "shell/dispatch.h"
#include "setup/deduction_types.h"
#include "setup/pay_types.h"
#include "setup/wc_union_codes.h"
#include "shell/header_menu.h"

namespace {
const ProgramBinding kPrograms[] = {
    {"QPAY00", module_menu},
    {"QPAY01", pay_type_maintenance},
    {"QPAY03", deduction_type_maintenance},
    {"QPAY05", wc_union_maintenance},
    {nullptr, nullptr},
};
}  // namespace

int main(int argc, char** argv) { run_dispatcher(argc, argv, "QPAY0002.OVR", kPrograms); }
