// The main of the tests that link the record layer alone: its seams installed, nothing above.
#include <gtest/gtest.h>

#include "records/records_seams.h"
#include "tests/support/end_guard.h"

int main(int argc, char** argv) {
  install_records_seams();
  testing::InitGoogleTest(&argc, argv);
  test_support::install_end_guard();
  return RUN_ALL_TESTS();
}
