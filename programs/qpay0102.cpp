// QPAY0102: overlay 01 of the payroll application, employee information and the lists.
#include "shell/dispatch.h"

namespace {
const ProgramBinding kPrograms[] = {
    {nullptr, nullptr},
};
}  // namespace

int main(int argc, char** argv) { run_dispatcher(argc, argv, "QPAY0102.OVR", kPrograms); }
