// The memory pool: first fit with 6-byte headers, the strict fit, merging, reset and the
// fatal reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "records/pool.h"
#include "core/app_state.h"
#include "tests/support/services_fixture.h"

namespace {

// The largest request the untouched pool grants: one block of 64,500 bytes, minus the
// header of the free remainder, minus the strict comparison.
constexpr uint16_t kLargest = kPoolSize - 6 - 12;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { services_test::reset_services_state(); }
  void TearDown() override { pool_reset(); }
};

TEST_F(PoolTest, SizesRiseToMultiplesOfSix) {
  struct Case {
    uint16_t request;
    uint16_t capacity;
  } cases[] = {{0, 0}, {1, 6}, {6, 6}, {7, 12}, {72, 72}, {100, 102}};
  for (const Case& c : cases) {
    void* block = pool_alloc(c.request);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool_block_size(block), c.capacity) << c.request;
    pool_free(block);
    EXPECT_EQ(pool_block_size(block), 0);
  }
}

TEST_F(PoolTest, FirstFitWithTheStrictComparison) {
  void* a = pool_alloc(60);
  void* b = pool_alloc(6);
  // Fill the rest so that only a block of 6 stays free at the end.
  void* rest = pool_alloc(kPoolSize - 78 - 18);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(pool_alloc(1), nullptr);   // a capacity of 6 does not hold 6 + a header
  pool_free(a);
  EXPECT_EQ(pool_alloc(54), nullptr);  // 60 is exactly 54 + one header: not taken
  EXPECT_EQ(pool_alloc(48), a);        // first fit: the freed block at the start
}

TEST_F(PoolTest, MergeBeforeTheSecondPass) {
  void* a = pool_alloc(60);
  void* b = pool_alloc(60);
  void* rest = pool_alloc(kPoolSize - 132 - 18);
  ASSERT_NE(rest, nullptr);
  pool_mark_free_for_tests(a);
  pool_mark_free_for_tests(b);
  // Neither free block alone holds 100, the two merged do.
  EXPECT_EQ(pool_alloc(100), a);
}

TEST_F(PoolTest, FreeMergesNeighbours) {
  std::vector<void*> blocks;
  while (void* block = pool_alloc(600)) blocks.push_back(block);
  ASSERT_GT(blocks.size(), 100u);
  EXPECT_EQ(pool_alloc(6000), nullptr);
  for (size_t i = 10; i < 30; ++i) pool_free(blocks[i]);
  EXPECT_EQ(pool_alloc(6000), blocks[10]);
}

// Three neighbours freed in every order end as one free block, whichever side each joins.
TEST_F(PoolTest, FreedNeighboursMergeInAnyOrder) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {0, 2, 1}};
  for (const auto& order : orders) {
    pool_reset();
    std::vector<void*> blocks;
    while (void* block = pool_alloc(600)) blocks.push_back(block);
    ASSERT_GT(blocks.size(), 4u);
    for (int i : order) pool_free(blocks[1 + i]);
    // 3 x 600 and the two headers freed between them: exactly one block, only when merged.
    EXPECT_EQ(pool_alloc(3 * 600 + 2 * 6 - 12), blocks[1]) << order[0] << order[1] << order[2];
  }
}

TEST_F(PoolTest, ResetFreesEverything) {
  void* first = pool_alloc(kLargest);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pool_alloc(1), nullptr);
  pool_reset();
  EXPECT_EQ(pool_block_size(first), 0);
  EXPECT_EQ(pool_alloc(kLargest + 6), nullptr);
  EXPECT_EQ(pool_alloc(kLargest), first);
}

using PoolDeathTest = PoolTest;

TEST_F(PoolDeathTest, DoubleFreeEndsTheProcess) {
  void* block = pool_alloc(10);
  pool_alloc(10);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        pool_free(block);
        pool_free(block);
      },
      ::testing::ExitedWithCode(0), "\nAllocation Error\\. 0006\r?\n");
}

TEST_F(PoolDeathTest, ForeignPointerEndsTheProcess) {
  static char outside[16];
  pool_alloc(10);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        pool_free(outside + 3);
      },
      ::testing::ExitedWithCode(0), "Allocation Error\\. [0-9a-f]{4}");
}

TEST_F(PoolDeathTest, OutOfMemoryReportsTheSiteAndSize) {
  std::memcpy(app.application_code, "QPAY", 5);
  std::memcpy(app.version_text, "02.00", 6);
  app.program_number = 5;
  ASSERT_NE(pool_alloc(kLargest), nullptr);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        pool_alloc_or_die(100, 63);
      },
      ::testing::ExitedWithCode(0), "\aQPAY05:02\\.00:63/26R Out Of Memory\\. Size Needed - 100");
}

}  // namespace
