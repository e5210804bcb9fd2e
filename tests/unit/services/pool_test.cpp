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

// The pool as the walk over its whole list would carve it: blocks by offset, first fit from
// the first block with the strict comparison, neighbours merged on a free and all free
// neighbours merged before the second pass.
class WalkingPool {
 public:
  WalkingPool() { blocks_.push_back({0, kPoolSize, false}); }
  long alloc(uint16_t size) {
    const uint32_t n = (uint32_t{size} + 5) / 6 * 6;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < blocks_.size(); ++i) {
        Block& b = blocks_[i];
        if (!b.used && b.end - b.start - 12 > static_cast<long>(n)) {
          const Block rest{b.start + 6 + static_cast<long>(n), b.end, false};
          b.end = rest.start;
          b.used = true;
          blocks_.insert(blocks_.begin() + static_cast<long>(i) + 1, rest);
          return blocks_[i].start;
        }
      }
      for (size_t i = 0; i + 1 < blocks_.size();) {
        if (!blocks_[i].used && !blocks_[i + 1].used) {
          blocks_[i].end = blocks_[i + 1].end;
          blocks_.erase(blocks_.begin() + static_cast<long>(i) + 1);
        } else {
          ++i;
        }
      }
    }
    return -1;
  }
  void free(long start) {
    size_t i = 0;
    while (blocks_[i].start != start) ++i;
    blocks_[i].used = false;
    if (i + 1 < blocks_.size() && !blocks_[i + 1].used) {
      blocks_[i].end = blocks_[i + 1].end;
      blocks_.erase(blocks_.begin() + static_cast<long>(i) + 1);
    }
    if (i > 0 && !blocks_[i - 1].used) {
      blocks_[i - 1].end = blocks_[i].end;
      blocks_.erase(blocks_.begin() + static_cast<long>(i));
    }
  }

 private:
  struct Block {
    long start, end;   // header offsets of this block and the next
    bool used;
  };
  std::vector<Block> blocks_;
};

TEST_F(PoolTest, CarvesExactlyAsTheWalkOverTheWholeListWould) {
  WalkingPool model;
  std::vector<std::pair<uint8_t*, long>> held;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  uint8_t* const base = static_cast<uint8_t*>(pool_alloc(0)) - 6;
  pool_free(base + 6);
  for (int step = 0; step < 40000; ++step) {
    if (held.empty() || next() % 100 < 55) {
      const auto size = static_cast<uint16_t>(next() % 100 < 90 ? next() % 2000 : next() % 20000);
      auto* block = static_cast<uint8_t*>(pool_alloc(size));
      const long expected = model.alloc(size);
      ASSERT_EQ(block == nullptr ? -1 : block - 6 - base, expected) << "step " << step << " size " << size;
      if (block != nullptr) held.emplace_back(block, expected);
    } else {
      const size_t victim = next() % held.size();
      pool_free(held[victim].first);
      model.free(held[victim].second);
      held.erase(held.begin() + static_cast<long>(victim));
    }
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
  struct Case {
    uint16_t size;
    const char* report;
  } cases[] = {
      {100, "\aQPAY05:02\\.00:63/26R Out Of Memory\\. Size Needed - 100"},
      {UINT16_MAX, "\aQPAY05:02\\.00:63/26R Out Of Memory\\. Size Needed - 65535"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          pool_alloc_or_die(c.size, 63);
        },
        ::testing::ExitedWithCode(0), c.report);
  }
}

}  // namespace
