// Transfers beside another station's record lock, between real processes: a reader of a
// record that another station holds and rewrites in two writes never sees half of each
// version, and a write without a lock never lands inside another station's lock. The reader
// and the intruder get "access denied" (EACCES) while the record is held, and go through
// while it is free.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::TempDir;

namespace {

constexpr int64_t kRecord = 64;   // record 1 of 64 bytes
constexpr int kHalf = 32;
constexpr auto kRun = std::chrono::milliseconds(400);

using Clock = std::chrono::steady_clock;

struct Counts {
  long done = 0;      // transfers that went through
  long refused = 0;   // refused with EACCES
  long wrong = 0;     // torn reads, or foreign bytes inside the holder's lock
};

class LockGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_handles_for_tests();
    file_ = std::string(dir_.path()) + "GUARD.DAT";
    const int16_t h = dos_create(file_.c_str());
    ASSERT_GE(h, 0);
    const std::string bytes(3 * kRecord, '0');
    ASSERT_EQ(dos_write(h, bytes.data(), static_cast<uint32_t>(bytes.size())), 3 * kRecord);
    dos_close(h);
  }
  void TearDown() override { reset_handles_for_tests(); }

  int16_t open_shared() const { return dos_open(file_.c_str(), Share::deny_none); }

  // Runs body in a forked station for the run's length; gives what it counted.
  static pid_t start(int report_fd, const std::function<Counts(Clock::time_point)>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      reset_handles_for_tests();
      const Counts c = body(Clock::now() + kRun);
      _exit(write(report_fd, &c, sizeof c) == sizeof c ? 0 : 1);
    }
    return pid;
  }

  static Counts collect(pid_t pid, int report_fd) {
    Counts c;
    if (read(report_fd, &c, sizeof c) != sizeof c) c.wrong = -1;
    waitpid(pid, nullptr, 0);
    return c;
  }

  // Two stations at once: `first` in a child, `second` here. Gives both counts.
  std::pair<Counts, Counts> run_pair(const std::function<Counts(Clock::time_point)>& first,
                                     const std::function<Counts(Clock::time_point)>& second) {
    int report[2];
    if (pipe(report) != 0) abort();
    const pid_t pid = start(report[1], first);
    const Counts here = second(Clock::now() + kRun);
    const Counts there = collect(pid, report[0]);
    close(report[0]);
    close(report[1]);
    return {there, here};
  }

  // A station reading (a read is wrong when its halves differ) or writing record 1 without
  // a lock until `end`.
  Counts without_lock(Clock::time_point end, bool write) const {
    Counts c;
    const int16_t h = open_shared();
    char bytes[kRecord];
    std::memset(bytes, 'I', kRecord);
    while (Clock::now() < end) {
      dos_seek(h, kRecord, 0);
      if ((write ? dos_write(h, bytes, kRecord) : dos_read(h, bytes, kRecord)) == kRecord) {
        ++c.done;
        c.wrong += !write && std::memcmp(bytes, bytes + kHalf, kHalf) != 0;
      } else {
        c.refused += last_errno() == EACCES;
      }
    }
    return c;
  }

  static void lock_waiting(int16_t h) {
    while (dos_lock(h, kRecord, kRecord) != 0) sched_yield();
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(LockGuardTest, AHeldRecordIsNeverReadHalfWritten) {
  auto holder = [this](Clock::time_point end) {
    Counts c;
    const int16_t h = open_shared();
    char bytes[kHalf];
    for (char version = 'A'; Clock::now() < end; version = version == 'Z' ? 'A' : version + 1) {
      lock_waiting(h);
      std::memset(bytes, version, kHalf);
      dos_seek(h, kRecord, 0);
      c.done += dos_write(h, bytes, kHalf) == kHalf;
      sched_yield();
      c.done += dos_write(h, bytes, kHalf) == kHalf;
      dos_unlock(h, kRecord, kRecord);
    }
    return c;
  };
  auto reader = [this](Clock::time_point end) { return without_lock(end, false); };
  const auto [held, read] = run_pair(holder, reader);
  EXPECT_GT(held.done, 100);
  EXPECT_GT(read.done, 100);
  EXPECT_GT(read.refused, 0);
  EXPECT_EQ(read.wrong, 0) << "torn reads in " << read.done;
}

TEST_F(LockGuardTest, AWriteWithoutALockNeverLandsInsideAnotherStationsLock) {
  auto holder = [this](Clock::time_point end) {
    Counts c;
    const int16_t h = open_shared();
    char bytes[kRecord];
    const std::string own(kRecord, 'H');
    while (Clock::now() < end) {
      lock_waiting(h);
      dos_seek(h, kRecord, 0);
      dos_write(h, own.data(), kRecord);
      for (int look = 0; look < 3; ++look) {
        sched_yield();
        dos_seek(h, kRecord, 0);
        c.done += dos_read(h, bytes, kRecord) == kRecord;
        c.wrong += std::memcmp(bytes, own.data(), kRecord) != 0;
      }
      dos_unlock(h, kRecord, kRecord);
      sched_yield();   // a moment free, for the station without a lock
    }
    return c;
  };
  auto intruder = [this](Clock::time_point end) { return without_lock(end, true); };
  const auto [held, intruded] = run_pair(holder, intruder);
  EXPECT_GT(held.done, 100);
  EXPECT_GT(intruded.done, 0);
  EXPECT_GT(intruded.refused, 0);
  EXPECT_EQ(held.wrong, 0) << "foreign bytes inside the lock in " << held.done << " looks";
}

}  // namespace
