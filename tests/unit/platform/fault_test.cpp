// The fault seam: every call kind fails at its nth call, once or from then on, with the
// errno planned; plans come from a test or in the QPAY_FAULT form, and calls are counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/dos_file.h"
#include "platform/system.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::TempDir;

namespace {

// A test plans a failure with inject_fault or inject_faults, makes real platform calls, and checks
// which of them fail and what they leave behind. Calls are counted from the moment of planning, so
// the order of planning and calling decides which call is hit. The fixture opens one file before
// any plan of the test is made, and most calls share that handle. The kinds() table gives every
// call kind the same true-or-false form, so one loop can drive them all.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_handles_for_tests();
    file_ = path("FAULT.DAT");
    make_file(file_);
    handle_ = dos_open(file_.c_str(), Share::deny_none);
    ASSERT_GE(handle_, 0);
  }
  void TearDown() override { reset_handles_for_tests(); }

  std::string path(const char* name) const { return std::string(dir_.path()) + name; }

  // This uses the host's calls, so a planned open, create or write fault does not hit the
  // preparation of a test file.
  static void make_file(const std::string& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    close(fd);
  }

  // One call of each kind: true when it succeeded. Each leaves what the next one needs.
  struct Kind {
    Fault kind;
    const char* name;
    std::function<bool()> call;
  };
  // Reading and peeking share one fault kind. A read at the end of the file returns 0 and still
  // counts as success, as repeated calls move the position on. Lock and unlock are each called
  // several times in a row, so repeating either on the same region has to succeed.
  std::vector<Kind> kinds() {
    return {
        {Fault::read, "read", [this] { return dos_read(handle_, buffer_, 4) >= 0; }},
        {Fault::read, "peek", [this] { return dos_peek(handle_, buffer_, 4) >= 0; }},
        {Fault::write, "write", [this] { return dos_write(handle_, "ab", 2) == 2; }},
        {Fault::open, "open", [this] {
           const int16_t h = dos_open(file_.c_str(), Share::deny_none);
           // Closing at once keeps repeated calls from filling the handle table, and a failed open
           // is never closed.
           return h >= 0 && dos_close(h) == 0;
         }},
        {Fault::create, "create", [this] {
           const int16_t h = dos_create(path("NEW.DAT").c_str());
           return h >= 0 && dos_close(h) == 0;
         }},
        {Fault::lock, "lock", [this] { return dos_lock(handle_, 0, 2) == 0; }},
        {Fault::unlock, "unlock", [this] { return dos_unlock(handle_, 0, 2) == 0; }},
        {Fault::seek, "seek", [this] { return dos_seek(handle_, 3, 0) == 3; }},
        {Fault::close, "close", [this] {
           const int16_t h = dos_open(file_.c_str(), Share::deny_none);
           const bool closed = dos_close(h) == 0;
           if (!closed) dos_close(h);   // still open after the planned failure
           return closed;
         }},
        {Fault::remove, "delete", [this] {
           const std::string doomed = path("DOOMED.DAT");
           // A successful delete removes the file, so it is made anew for each call.
           make_file(doomed);
           return dos_delete(doomed.c_str()) == 0;
         }},
        {Fault::exec, "exec", [this] {
           // No program is there: a real start fails with ENOENT, a planned fault with its own.
           const std::string absent = path("ABSENT");
           char* argv[] = {const_cast<char*>("ABSENT"), nullptr};
           // A start that worked would replace the test process, so ENOENT from the absent program
           // counts as success here. A planned EIO makes this false.
           return exec_program(absent.c_str(), argv) == -1 && last_errno() == ENOENT;
         }},
        {Fault::clock, "clock", [] { return now().year >= 2024; }},
    };
  }

  TempDir dir_;
  std::string file_;
  int16_t handle_ = -1;
  char buffer_[4] = {};
};

TEST_F(FaultTest, EveryKindFailsItsNthCallOnceOrFromThenOn) {
  for (bool persistent : {false, true}) {
    for (const Kind& k : kinds()) {
      SCOPED_TRACE(testing::Message() << k.name << (persistent ? " persistent" : " once"));
      // With the fault at call 2, the first call passes and the second fails. The third passes for
      // a single fault and fails for a persistent one.
      inject_fault(k.kind, 2, EIO, persistent);
      // Only the difference from this value is checked, so calls made earlier do not matter.
      const int64_t before = fault_calls(k.kind);
      EXPECT_TRUE(k.call());
      clear_last_error();
      EXPECT_FALSE(k.call());
      EXPECT_EQ(last_errno(), EIO);
      EXPECT_EQ(k.call(), !persistent);
      // The count can exceed three because a failed close is tried again: a single fault there
      // gives four calls, a persistent one five.
      EXPECT_GE(fault_calls(k.kind) - before, 3);
      // Planning for call 0 cancels the fault; a persistent one would otherwise go on failing and
      // upset the kinds that follow.
      inject_fault(k.kind, 0, 0);
      EXPECT_TRUE(k.call());
    }
  }
}

TEST_F(FaultTest, AFailedCallKeepsTheDosErrorOfItsErrnoAndChangesNothing) {
  inject_fault(Fault::write, 1, ENOSPC);
  // At position 0 a write that got through would replace "01" with "xx", which the contents check
  // below would show.
  ASSERT_EQ(dos_seek(handle_, 0, 0), 0);
  EXPECT_EQ(dos_write(handle_, "xx", 2), -1);
  EXPECT_EQ(last_dos_error(), 39);
  const std::string kept = path("KEPT.DAT");
  make_file(kept);
  inject_fault(Fault::remove, 1, EACCES);
  EXPECT_EQ(dos_delete(kept.c_str()), -1);
  EXPECT_EQ(last_dos_error(), 5);
  EXPECT_EQ(platform_test::file_bytes(file_), "0123456789");
  EXPECT_EQ(platform_test::file_bytes(kept), "0123456789");
  inject_fault(Fault::clock, 1, EOVERFLOW);
  const DateTime start = now();
  // The clock has no failure result to return, so a failed reading gives midnight on 1 January
  // 1980, the first DOS date: 1980 * 10000 + 1 * 100 + 1.
  EXPECT_EQ(start.year * 10000 + start.month * 100 + start.day, 19800101);
  EXPECT_EQ(start.hour + start.minute + start.second, 0);
}

// A plan is a list of kind:call:errno entries joined by commas. The call number starts at 1 and
// may end in "+", and the errno is a known name or a nonzero number.
TEST_F(FaultTest, PlansInTheEnvironmentFormAreReadOrRefusedWhole) {
  struct Case {
    const char* plan;
    bool valid;
  } cases[] = {
      {"write:7:ENOSPC", true},
      {"write:2+:EIO,lock:1:13,clock:3:EOVERFLOW", true},
      {"delete:1:EACCES", true},
      {"", false},
      {"write", false},
      {"write:7", false},
      {"write:0:ENOSPC", false},
      {"write:-1:ENOSPC", false},
      {"write:7:ENOSUCH", false},
      {"write:7:0", false},
      {"write:+:EIO", false},
      {"wrote:7:EIO", false},
      {"write:7:EIO,", false},
      {"write:7:EIO,lock:x:EIO", false},
  };
  for (const Case& c : cases) {
    // Valid plans are really put in force, so each case starts with none.
    reset_faults();
    EXPECT_EQ(inject_faults(c.plan), c.valid) << c.plan;
  }
  // A refused plan plans nothing, not even its valid part.
  reset_faults();
  ASSERT_FALSE(inject_faults("write:1:EIO,lock:x:EIO"));
  EXPECT_EQ(dos_write(handle_, "a", 1), 1);
  // "2+": the second call and every later one.
  ASSERT_TRUE(inject_faults("write:2+:ENOSPC,lock:1:13"));
  EXPECT_EQ(dos_lock(handle_, 0, 1), -1);
  EXPECT_EQ(last_errno(), EACCES);
  EXPECT_EQ(dos_write(handle_, "a", 1), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dos_write(handle_, "a", 1), -1);
    EXPECT_EQ(last_errno(), ENOSPC);
  }
  EXPECT_EQ(dos_lock(handle_, 0, 1), 0);
}

TEST_F(FaultTest, AFiredFaultIsLoggedOnceWhenALogIsNamed) {
  const std::string log = path("faults.log");
  // The log lies in this test's temporary directory, so the variable is removed again before the
  // test ends.
  setenv("QPAY_FAULT_LOG", log.c_str(), 1);
  ASSERT_TRUE(inject_faults("seek:2+:EIO,read:1:EAGAIN"));
  char buffer[2];
  // The second and third seek both fail, but the plan gets a single log line, which shows the call
  // as planned, "2+", and the errno by name.
  for (int i = 0; i < 3; ++i) dos_seek(handle_, 0, 0);
  dos_read(handle_, buffer, 2);
  unsetenv("QPAY_FAULT_LOG");
  EXPECT_EQ(platform_test::file_bytes(log), "seek 2+ EIO\nread 1 EAGAIN\n");
}

}  // namespace
