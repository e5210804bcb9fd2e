// QPAY0002: overlay 00 of the payroll application.
#include "shell/dispatch.h"

int main(int argc, char** argv) { run_dispatcher(argc, argv, "QPAY0002.OVR"); }
