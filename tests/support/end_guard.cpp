// The guard of the test mains (see end_guard.h).
#include "tests/support/end_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/system.h"

namespace test_support {
namespace {

struct GuardState {
  pid_t tests_process = 0;   // the process that runs the tests
  sigset_t test_mask;        // the signal mask at the start of the running test
};
GuardState guard;

// The running test, when this is the process that runs the tests and not a death test's
// child; nullptr otherwise.
const testing::TestInfo* guarded_test() {
  if (getpid() != guard.tests_process || testing::internal::InDeathTestChild()) return nullptr;
  return testing::UnitTest::GetInstance()->current_test_info();
}

std::string how_it_ended(const testing::TestInfo& test, const std::string& ending) {
  return std::string(test.test_suite_name()) + "." + test.name() +
         " ended the process, which it did not ask for: " + ending;
}

[[noreturn]] void end_the_tests(const std::string& report) {
  const std::string line = "[  FAILED  ] " + report + "\n";
  (void)!write(2, line.data(), line.size());
  _exit(1);
}

void guard_end(int status, bool again) {
  const testing::TestInfo* test = guarded_test();
  if (test == nullptr) return;
  const int signal_number = platform::ending_signal();
  std::string ending = "the end path with status " + std::to_string(status);
  if (signal_number != 0)
    ending += " after signal " + std::to_string(signal_number) + " (" + strsignal(signal_number) + ")";
  if (again) ending += ", taken again during the end";
  const std::string report = how_it_ended(*test, ending);
  if (again || signal_number != 0) end_the_tests(report);
  sigprocmask(SIG_SETMASK, &guard.test_mask, nullptr);
  ADD_FAILURE() << report;
  throw std::runtime_error("the test was stopped where it ended the process");
}

void guard_exit() {
  if (const testing::TestInfo* test = guarded_test()) end_the_tests(how_it_ended(*test, "exit()"));
}

// Sets the guard again before each test: a test may have set an exit hook of its own.
class EndGuardListener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    sigprocmask(SIG_SETMASK, nullptr, &guard.test_mask);
    platform::set_exit_hook(guard_end);
  }
};

}  // namespace

void install_end_guard() {
  guard.tests_process = getpid();
  std::atexit(guard_exit);
  testing::UnitTest::GetInstance()->listeners().Append(new EndGuardListener);
}

}  // namespace test_support
