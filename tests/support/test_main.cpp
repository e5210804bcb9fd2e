// The main of the tests that link the program shell: every layer's seams installed, as an
// executable's start installs them.
#include <gtest/gtest.h>

#include "shell/shell_seams.h"

int main(int argc, char** argv) {
  install_shell_seams();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
