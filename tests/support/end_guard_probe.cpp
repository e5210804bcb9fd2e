// A test program of tests that end the process, run by the tests of the end guard
// (tests/unit/platform/end_guard_test.cpp) one filter at a time: the Unasked tests end it
// without asking and must fail it, the Asked tests end a process on purpose and must pass.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "core/process.h"
#include "platform/system.h"
#include "records/pool.h"

namespace {

struct Ended {
  int status;
};

TEST(Asked, AForkedChildEndsWithItsOwnStatus) {
  const pid_t child = fork();
  if (child == 0) platform::exit_process(5);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

TEST(Asked, ADeathTestSeesTheEnd) {
  EXPECT_EXIT(fatal_exit(0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(platform::exit_process(6), testing::ExitedWithCode(6), "");
}

TEST(Asked, AnExitHookOfTheTestsOwnHolds) {
  platform::set_exit_hook([](int status, bool) { throw Ended{status}; });
  try {
    platform::exit_process(4);
  } catch (const Ended& ended) {
    EXPECT_EQ(ended.status, 4);
  }
  platform::set_exit_hook(nullptr);
}

TEST(Unasked, FatalEnd) { fatal_exit(0); }
TEST(Unasked, EndWithAStatus) { platform::exit_process(7); }
TEST(Unasked, OutOfMemory) { pool_alloc_or_die(UINT16_MAX, 63); }
TEST(Unasked, EndAfterASignal) { fatal_exit(15); }
TEST(Unasked, SecondWayOutDuringTheEnd) {
  platform::set_end_handler([](int) { platform::exit_process(3); });
  platform::exit_process(0);
}
TEST(Unasked, Exit) { std::exit(0); }

// Runs after an Unasked test that failed and let the tests go on.
TEST(Then, TheNextTestRuns) { SUCCEED(); }

}  // namespace
