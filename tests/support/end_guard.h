// The guard of the test mains: an end of the process through the end path (a fatal end, a
// message of kind F, an out-of-memory, the end of the console's input) or by exit() while a
// test runs, which the test did not ask for, fails the test program instead of ending it
// with the status of the end (0 for most, which the test runner counted as a pass).
//
// In the process that runs the tests, the guard names the test and how the process was
// ended (the status, the caught signal), then:
//  - an end without a signal: the test fails and stops there (the guard throws out of the
//    end, the signal mask of the test's start put back); the tests after it run;
//  - an end after a caught signal, a second way out during the end, or exit(): the test
//    program ends at once with status 1 (a throw out of a signal's handler or of a closing
//    deferral cannot be caught).
// A test that means to end a process keeps doing so: a child it forks (a station, a death
// test's child, a program it starts) is not guarded, and an exit hook a test sets itself
// holds until the test ends (the guard is set again before each test).
#pragma once

namespace test_support {

// Called by a test main after InitGoogleTest, before RUN_ALL_TESTS.
void install_end_guard();

}  // namespace test_support
