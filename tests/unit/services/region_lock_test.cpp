// Region locks and the lock table, under every operating-system type.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/station.h"
#include "records/file_service.h"
#include "records/region_lock.h"
#include "shell/startup.h"
#include "tests/support/platform_station.h"
#include "tests/support/services_fixture.h"

namespace {

constexpr int16_t kLength = 148;

class RegionLockTest : public ::testing::TestWithParam<int16_t> {
 protected:
  void SetUp() override {
    services_test::reset_services_state();
    os_type = GetParam();
    name = std::string(dir.path()) + "LOCKED.DAT";
    ASSERT_EQ(fs_create(name.data(), 0, &mine), FS_OK);
    ASSERT_EQ(fs_open(name.data(), 0, &other), FS_OK);
  }
  void TearDown() override {
    release_all_locks();
    fs_close(mine);
    fs_close(other);
  }
  // Whether the system holds the region: another open file of the same file is refused.
  bool system_holds(int32_t record) {
    const int16_t result = fs_lock(record, kLength, other);
    if (result == FS_OK) fs_unlock(record, kLength, other);
    return result == FS_LOCKED;
  }
  bool system_locks() const { return GetParam() != 8; }

  platform_test::TempDir dir;
  std::string name;
  int16_t mine = -1;
  int16_t other = -1;
};

TEST_P(RegionLockTest, SecondLockOfAHeldRegionIsGrantedAtOnce) {
  ASSERT_EQ(fs_lock(0, kLength, mine), FS_OK);
  EXPECT_EQ(lock_table_count(), 1);
  EXPECT_EQ(fs_lock(0, kLength, mine), FS_OK);
  EXPECT_EQ(lock_table_count(), 1);
  EXPECT_EQ(system_holds(0), system_locks());
  EXPECT_EQ(fs_unlock(0, kLength, mine), FS_OK);
  EXPECT_EQ(lock_table_count(), 0);
  EXPECT_FALSE(system_holds(0));
}

TEST_P(RegionLockTest, RegionHeldElsewhereGivesSixAndNoEntry) {
  if (!system_locks()) GTEST_SKIP() << "type 8 keeps the table alone";
  ASSERT_EQ(fs_lock(2, kLength, other), FS_OK);
  EXPECT_EQ(fs_lock(2, kLength, mine), FS_LOCKED);
  EXPECT_EQ(lock_table_count(), 1);   // the other handle's entry only
  EXPECT_EQ(fs_unlock(2, kLength, other), FS_OK);
  EXPECT_EQ(fs_lock(2, kLength, mine), FS_OK);
}

TEST_P(RegionLockTest, FullTableGivesSixAndChangesNothing) {
  for (int32_t record = 0; record < kLockTableSize; ++record) {
    ASSERT_EQ(fs_lock(record, kLength, mine), FS_OK) << record;
  }
  EXPECT_EQ(fs_lock(kLockTableSize, kLength, mine), FS_LOCKED);
  EXPECT_EQ(lock_table_count(), kLockTableSize);
  // A region already held is still granted.
  EXPECT_EQ(fs_lock(7, kLength, mine), FS_OK);
  release_all_locks();
  EXPECT_EQ(lock_table_count(), 0);
  EXPECT_FALSE(system_holds(0));
  EXPECT_FALSE(system_holds(99));
}

TEST_P(RegionLockTest, UnlockOfARegionNotHeldGivesZero) {
  EXPECT_EQ(fs_unlock(5, kLength, mine), FS_OK);
  EXPECT_EQ(lock_table_count(), 0);
}

TEST_P(RegionLockTest, ClosingAHandleForgetsItsLocks) {
  ASSERT_EQ(fs_lock(1, kLength, mine), FS_OK);
  ASSERT_EQ(fs_close(mine), FS_OK);
  EXPECT_EQ(lock_table_count(), 0);
  EXPECT_FALSE(system_holds(1));
  // The handle number comes back for the same file: the region is locked afresh.
  ASSERT_EQ(fs_open(name.data(), 0, &mine), FS_OK);
  EXPECT_EQ(fs_lock(1, kLength, mine), FS_OK);
  EXPECT_EQ(system_holds(1), system_locks());
}

INSTANTIATE_TEST_SUITE_P(EveryType, RegionLockTest, ::testing::Values(5, 6, 7, 8, 9, 19, 23));

TEST(RegionLockBadInput, BadHandleUnderPlainDos) {
  services_test::reset_services_state();
  EXPECT_EQ(fs_lock(0, kLength, 17), FS_BAD_HANDLE);
  EXPECT_EQ(lock_table_count(), 0);
  os_type = 9;
  EXPECT_EQ(fs_lock(0, kLength, 17), FS_LOCKED);
  EXPECT_EQ(lock_table_count(), 0);
}

TEST(RetryPause, SleepsBrieflyAndBacksOff) {
  services_test::reset_services_state();
  retry_pause_reset();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) retry_pause();
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, std::chrono::microseconds(10 * 200));
  // Ten pauses of at most 2 ms: the limit tells them from long sleeps, with room for a busy
  // machine's late wake-ups.
  EXPECT_LT(spent, std::chrono::milliseconds(1000));
}

}  // namespace
