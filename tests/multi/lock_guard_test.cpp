// Transfers beside another station's record lock, between real processes: a reader of a
// record that another station holds and rewrites in two writes never sees half of each
// version, and a write without a lock never lands inside another station's lock. The reader
// and the intruder get "access denied" (EACCES) while the record is held, and go through
// while it is free. A run lasts until both stations have done a given amount of work, so a
// slow or busy machine makes it longer, never weaker.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::TempDir;

namespace {

constexpr int64_t kRecord = 64;   // record 1 of 64 bytes
constexpr int kHalf = 32;
// A run ends when both stations have counted enough; this long only when one hangs.
constexpr auto kGiveUp = std::chrono::seconds(120);

using Clock = std::chrono::steady_clock;

struct Counts {
  std::atomic<long> done{0};      // transfers that went through
  std::atomic<long> refused{0};   // refused with EACCES
  std::atomic<long> wrong{0};     // torn reads, or foreign bytes inside the holder's lock
};

// What both stations count, in memory they share, so that each runs until both have done
// their share of the work, however slowly the machine lets either of them go.
struct Tally {
  Counts held;    // the station that holds the record
  Counts other;   // the station without a lock
  std::atomic<bool> gave_up{false};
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
    void* shared = mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    tally_ = new (shared) Tally;
  }
  void TearDown() override {
    reset_handles_for_tests();
    if (tally_ != nullptr) munmap(tally_, sizeof(Tally));
  }

  int16_t open_shared() const { return dos_open(file_.c_str(), Share::deny_none); }

  // The holder in a forked station and the other here, each counting into the tally while
  // `go_on` says so: until `enough` holds of the tally (or the time is up, which fails).
  using Body = std::function<void(Counts&, const std::function<bool()>& go_on)>;
  const Tally& run_pair(const Body& holder, const Body& other, const std::function<bool(const Tally&)>& enough) {
    const auto give_up = Clock::now() + kGiveUp;
    Tally& tally = *tally_;
    auto go_on = [&] {
      if (enough(tally)) return false;
      if (Clock::now() < give_up) return true;
      tally.gave_up = true;
      return false;
    };
    const pid_t pid = fork();
    if (pid == 0) {
      reset_handles_for_tests();
      holder(tally.held, go_on);
      _exit(0);
    }
    other(tally.other, go_on);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(tally.gave_up) << "the stations counted " << tally.held.done << " and " << tally.other.done
                                << " transfers, " << tally.other.refused << " refused, in " << kGiveUp.count() << " s";
    return tally;
  }

  // A station reading (a read is wrong when its halves differ) or writing record 1 without
  // a lock while `go_on` says so.
  void without_lock(Counts& c, const std::function<bool()>& go_on, bool write) const {
    const int16_t h = open_shared();
    char bytes[kRecord];
    std::memset(bytes, 'I', kRecord);
    while (go_on()) {
      dos_seek(h, kRecord, 0);
      if ((write ? dos_write(h, bytes, kRecord) : dos_read(h, bytes, kRecord)) == kRecord) {
        ++c.done;
        c.wrong += !write && std::memcmp(bytes, bytes + kHalf, kHalf) != 0;
      } else {
        c.refused += last_errno() == EACCES;
      }
      sched_yield();   // a moment without a guard, for the holder's lock
    }
  }

  static void lock_waiting(int16_t h) {
    while (dos_lock(h, kRecord, kRecord) != 0) sched_yield();
  }

  TempDir dir_;
  std::string file_;
  Tally* tally_ = nullptr;
};

// How much each run does: the holder's transfers inside its lock (each round of locking
// it gives the station without a lock a chance to meet a half-done write, or to land inside
// the lock, were the transfers not guarded), and the other station's transfers refused while
// the record is held and let through while it is free.
constexpr long kHeldTransfers = 120000;
constexpr long kOther = 100;

bool enough(const Tally& t) {
  return t.held.done >= kHeldTransfers && t.other.done >= kOther && t.other.refused >= kOther;
}

TEST_F(LockGuardTest, AHeldRecordIsNeverReadHalfWritten) {
  auto holder = [this](Counts& c, const std::function<bool()>& go_on) {
    const int16_t h = open_shared();
    char bytes[kHalf];
    for (char version = 'A'; go_on(); version = version == 'Z' ? 'A' : version + 1) {
      lock_waiting(h);
      std::memset(bytes, version, kHalf);
      dos_seek(h, kRecord, 0);
      c.done += dos_write(h, bytes, kHalf) == kHalf;
      sched_yield();
      c.done += dos_write(h, bytes, kHalf) == kHalf;
      dos_unlock(h, kRecord, kRecord);
    }
  };
  auto reader = [this](Counts& c, const std::function<bool()>& go_on) { without_lock(c, go_on, false); };
  const Tally& t = run_pair(holder, reader, enough);
  EXPECT_EQ(t.other.wrong, 0) << "torn reads in " << t.other.done;
}

TEST_F(LockGuardTest, AWriteWithoutALockNeverLandsInsideAnotherStationsLock) {
  auto holder = [this](Counts& c, const std::function<bool()>& go_on) {
    const int16_t h = open_shared();
    char bytes[kRecord];
    const std::string own(kRecord, 'H');
    while (go_on()) {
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
  };
  auto intruder = [this](Counts& c, const std::function<bool()>& go_on) { without_lock(c, go_on, true); };
  const Tally& t = run_pair(holder, intruder, enough);
  EXPECT_EQ(t.held.wrong, 0) << "foreign bytes inside the lock in " << t.held.done << " looks";
}

}  // namespace
