// The main of the tests that link the program shell: every layer's seams installed, as an
// executable's start installs them.
#include <gtest/gtest.h>

#include "shell/shell_seams.h"
#include "tests/support/end_guard.h"

int main(int argc, char** argv) {
  install_shell_seams();
  testing::InitGoogleTest(&argc, argv);
  test_support::install_end_guard();
  return RUN_ALL_TESTS();
}
