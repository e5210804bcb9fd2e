// QPAY0102: overlay 01 of the payroll application, employee information and the lists.
#include "employee/pay_type_list.h"
#include "shell/dispatch.h"

namespace {
const ProgramBinding kPrograms[] = {
    {"QPAY07", pay_type_list},
    {nullptr, nullptr},
};
}  // namespace

int main(int argc, char** argv) { run_dispatcher(argc, argv, "QPAY0102.OVR", kPrograms); }
