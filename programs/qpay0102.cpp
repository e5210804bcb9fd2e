// QPAY0102: overlay 01 of the payroll application.
#include "shell/dispatch.h"

int main(int argc, char** argv) { run_dispatcher(argc, argv, "QPAY0102.OVR"); }
