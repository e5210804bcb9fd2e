// Transfers inside regions a handle holds locked go without a lock guard, as do transfers
// outside the area a file's locks are declared confined to, and peeks; everywhere else the
// guard refuses ranges another process holds, after merges, splits and closes, guards only
// what the handle does not hold itself, and is gone when the transfer ends; a try lock
// meets a read guard as a lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_file.h"
#include "tests/support/platform_station.h"

using namespace platform;
using platform_test::OtherStation;
using platform_test::TempDir;

namespace {

constexpr int kFileLength = 64;

class HeldRegionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_handles_for_tests();
    file_ = std::string(dir_.path()) + "HELD.DAT";
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string bytes(kFileLength, 'h');
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), kFileLength);
    close(fd);
  }
  void TearDown() override { reset_handles_for_tests(); }

  // Another station holding [offset, offset + length) locked.
  OtherStation holder(int64_t offset, int64_t length) const {
    std::string file = file_;
    return OtherStation([file, offset, length] {
      int16_t h = dos_open(file.c_str(), Share::deny_none);
      if (h < 0) return -last_errno();
      return dos_lock(h, offset, length) == 0 ? 0 : -last_errno();
    });
  }

  // 0 when the transfer of [offset, offset + length) went through, else the errno.
  static int transfer(int16_t h, bool write, int64_t offset, uint32_t length) {
    char buffer[kFileLength] = {};
    if (dos_seek(h, offset, 0) != offset) return -1;
    const int32_t moved = write ? dos_write(h, buffer, length) : dos_read(h, buffer, length);
    return moved == static_cast<int32_t>(length) ? 0 : last_errno();
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(HeldRegionTest, OnlyRangesInsideHeldRegionsPassUnchecked) {
  const int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  // Held: [0, 30) split by unlocking [10, 20), then [30, 40) joining the piece [20, 30).
  ASSERT_EQ(dos_lock(h, 0, 30), 0);
  ASSERT_EQ(dos_unlock(h, 10, 10), 0);
  ASSERT_EQ(dos_lock(h, 30, 10), 0);
  OtherStation middle = holder(10, 10);
  OtherStation beyond = holder(40, 10);
  ASSERT_EQ(middle.result(), 0);
  ASSERT_EQ(beyond.result(), 0);
  struct Case {
    bool write;
    int64_t offset;
    uint32_t length;
    int result;
  } cases[] = {
      {false, 0, 10, 0},        // the piece left of the split
      {false, 20, 20, 0},       // across the joined pieces [20, 30) and [30, 40)
      {true, 35, 5, 0},
      {false, 5, 10, EACCES},   // reaching into the unlocked middle
      {false, 10, 10, EACCES},
      {false, 19, 2, EACCES},
      {false, 39, 2, EACCES},   // one byte past the held end
      {false, 40, 1, EACCES},   // just outside
      {true, 40, 5, EACCES},
      {false, 50, 10, 0},       // free of every lock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.write ? "write " : "read ") << c.offset << "+" << c.length);
    EXPECT_EQ(transfer(h, c.write, c.offset, c.length), c.result);
    if (c.result != 0) {
      EXPECT_EQ(last_dos_error(), 33);
    }
  }
  dos_close(h);
}

TEST_F(HeldRegionTest, RegionsAreForgottenByUnlockAndClose) {
  int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  ASSERT_EQ(dos_lock(h, 0, 20), 0);
  ASSERT_EQ(dos_unlock(h, 0, 20), 0);
  {
    OtherStation other = holder(0, 10);
    ASSERT_EQ(other.result(), 0);
    EXPECT_EQ(transfer(h, false, 0, 10), EACCES);
  }
  ASSERT_EQ(dos_lock(h, 20, 20), 0);
  ASSERT_EQ(dos_close(h), 0);
  h = dos_open(file_.c_str(), Share::deny_none);   // the same handle number again
  ASSERT_GE(h, 0);
  OtherStation other = holder(20, 20);
  ASSERT_EQ(other.result(), 0);
  EXPECT_EQ(transfer(h, true, 25, 5), EACCES);
  dos_close(h);
}

// A header waiter tries again itself, so its lock meets another station's read guard as it
// meets a lock: refused at once, leaving nothing held, and granted once the guard is gone.
TEST_F(HeldRegionTest, ATryLockIsRefusedByAReadGuardAndHoldsNothingThen) {
  const int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  {
    const std::string file = file_;
    OtherStation reader([file] {
      const int fd = open(file.c_str(), O_RDWR);
      struct flock guard {};
      guard.l_type = F_RDLCK;
      guard.l_whence = SEEK_SET;
      guard.l_start = 0;
      guard.l_len = 16;
      return fd >= 0 && fcntl(fd, F_OFD_SETLK, &guard) == 0 ? 0 : -errno;
    });
    ASSERT_EQ(reader.result(), 0);
    EXPECT_EQ(dos_try_lock(h, 0, 16), -1);
    EXPECT_EQ(last_errno(), EACCES);
    EXPECT_EQ(last_dos_error(), 33);
    EXPECT_EQ(transfer(h, true, 0, 16), EACCES);   // still guarded: the refusal holds nothing
  }
  EXPECT_EQ(dos_try_lock(h, 0, 16), 0);
  OtherStation other = holder(0, 16);
  EXPECT_EQ(other.result(), -EACCES);
  EXPECT_EQ(dos_unlock(h, 0, 16), 0);
  dos_close(h);
}

TEST_F(HeldRegionTest, ARegionHeldByAnotherHandleOfTheProcessIsChecked) {
  const int16_t holding = dos_open(file_.c_str(), Share::deny_none);
  const int16_t other = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(holding, 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(dos_lock(holding, 0, 16), 0);
  EXPECT_EQ(transfer(holding, true, 0, 16), 0);
  EXPECT_EQ(transfer(other, false, 0, 16), EACCES);
  dos_close(other);
  dos_close(holding);
}

TEST_F(HeldRegionTest, AGuardCoversWhatTheHandleDoesNotHoldAndEndsWithTheTransfer) {
  const int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  ASSERT_EQ(dos_lock(h, 0, 10), 0);
  ASSERT_EQ(dos_lock(h, 20, 10), 0);
  // Across both held regions and the free gap between them: only the gap is guarded, so the
  // handle's own locks do not refuse it.
  EXPECT_EQ(transfer(h, false, 5, 20), 0);
  EXPECT_EQ(transfer(h, true, 0, 40), 0);
  // The guards are gone, the handle's own locks are not: another station may lock the gaps
  // and beyond, and not the held regions.
  {
    OtherStation gap = holder(10, 10);
    OtherStation beyond = holder(30, 10);
    OtherStation held = holder(0, 10);
    EXPECT_EQ(gap.result(), 0);
    EXPECT_EQ(beyond.result(), 0);
    EXPECT_EQ(held.result(), -EACCES);
    EXPECT_EQ(transfer(h, false, 5, 20), EACCES);   // the gap is held elsewhere now
    EXPECT_EQ(transfer(h, true, 20, 10), 0);
  }
  dos_close(h);
}

TEST_F(HeldRegionTest, ALockOrUnlockTheHeldSetCannotFollowIsRefused) {
  const int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  constexpr int kMost = 64;
  for (int i = 0; i < kMost; ++i) ASSERT_EQ(dos_lock(h, 1000 + 10 * i, 5), 0) << i;
  EXPECT_EQ(dos_lock(h, 5000, 5), -1);
  EXPECT_EQ(last_errno(), EDEADLK);
  EXPECT_EQ(dos_lock(h, 1002, 5), 0);       // joins a held region: no new place needed
  EXPECT_EQ(dos_unlock(h, 1011, 2), -1);    // would split [1010, 1015)
  EXPECT_EQ(last_errno(), EDEADLK);
  EXPECT_EQ(dos_unlock(h, 1010, 5), 0);
  EXPECT_EQ(dos_unlock(h, 1001, 2), 0);     // a split, with the place just freed
  EXPECT_EQ(transfer(h, true, 1003, 4), 0);
  dos_close(h);
}

// The other station's lock over [20, 30) breaks the declaration on purpose: that the
// transfer there goes through shows it went unchecked.
TEST_F(HeldRegionTest, TransfersOutsideTheConfinedLockAreaAndPeeksGoUnchecked) {
  const int16_t h = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos_confine_locks(h, 0, -1), -1);
  EXPECT_EQ(dos_confine_locks(99, 0, 10), -1);
  ASSERT_EQ(dos_confine_locks(h, 0, 10), 0);
  OtherStation inside = holder(5, 5);
  OtherStation outside = holder(20, 10);
  ASSERT_EQ(inside.result(), 0);
  ASSERT_EQ(outside.result(), 0);
  EXPECT_EQ(transfer(h, false, 20, 10), 0);
  EXPECT_EQ(transfer(h, true, 22, 4), 0);
  EXPECT_EQ(transfer(h, false, 5, 5), EACCES);   // inside the area: checked
  EXPECT_EQ(transfer(h, false, 8, 16), EACCES);  // reaching into it
  char buffer[5];
  ASSERT_EQ(dos_seek(h, 5, 0), 5);
  EXPECT_EQ(dos_peek(h, buffer, sizeof buffer), 5);
  // A lock of this handle outside the area shows the declaration wrong: checks return.
  ASSERT_EQ(dos_lock(h, 40, 5), 0);
  EXPECT_EQ(transfer(h, false, 20, 10), EACCES);
  // Locks declared nowhere: nothing is checked.
  const int16_t unlocked = dos_open(file_.c_str(), Share::deny_none);
  ASSERT_EQ(dos_confine_locks(unlocked, 0, 0), 0);
  EXPECT_EQ(transfer(unlocked, false, 0, 30), 0);
  dos_close(unlocked);
  dos_close(h);
}

}  // namespace
