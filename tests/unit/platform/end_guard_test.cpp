// The end guard of the test mains, through a test program of tests that end the process
// (tests/support/end_guard_probe.cpp): an end a test did not ask for fails the test program
// and names the test and how it ended; an end a test asks for (a forked child, a death test,
// an exit hook of its own) keeps its behaviour.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell_process.h"

namespace {

shell_test::ProcessResult run_probe(const std::string& filter, const char* style = "fast") {
  shell_test::ProcessRun run;
  run.argv = {shell_test::bin("end_guard_probe"), "--gtest_filter=" + filter,
              std::string("--gtest_death_test_style=") + style};
  run.timeout_ms = 60000;
  return run_process(run);
}

TEST(EndGuard, AnEndATestDidNotAskForFailsTheTestProgram) {
  struct Case {
    const char* test;
    const char* ending;   // what the report says after the test's name
    bool tests_go_on;     // the next test runs
  } cases[] = {
      {"FatalEnd", "the end path with status 0", true},
      {"EndWithAStatus", "the end path with status 7", true},
      {"OutOfMemory", "the end path with status 0", true},
      {"EndAfterASignal", "the end path with status 255 after signal 15 (Terminated)", false},
      {"SecondWayOutDuringTheEnd", "the end path with status 3, taken again during the end",
       false},
      {"Exit", "exit()", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    const std::string test = std::string("Unasked.") + c.test;
    const shell_test::ProcessResult result = run_probe(test + ":Then.TheNextTestRuns");
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(test + " ended the process, which it did not ask for: " +
                                 c.ending),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("[       OK ] " + test), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("[       OK ] Then.TheNextTestRuns") != std::string::npos,
              c.tests_go_on)
        << result.output;
  }
}

TEST(EndGuard, AnEndATestAsksForKeepsItsBehaviour) {
  // The exit hook of a test of its own holds for that test only: the guard is back for the next.
  for (const char* style : {"fast", "threadsafe"}) {
    SCOPED_TRACE(style);
    const shell_test::ProcessResult result = run_probe("Asked.*", style);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 3 tests"), std::string::npos) << result.output;
  }
  const shell_test::ProcessResult result =
      run_probe("Asked.AnExitHookOfTheTestsOwnHolds:Unasked.FatalEnd");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("[       OK ] Asked.AnExitHookOfTheTestsOwnHolds"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Unasked.FatalEnd ended the process"), std::string::npos)
      << result.output;
}

}  // namespace
