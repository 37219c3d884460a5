#include "settings/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Each test has a pool of a size of its own (a pool is one per size and
// alignment for the whole process), so no tree node shares its blocks.

// The blocks a test holds: a block that is taken while it is still held
// is a failure, never a hang.
class Held {
 public:
  template <class Pool>
  bool Take(Pool& pool, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      void* block = pool.Take();
      if (!blocks_.insert(block).second) {
        ADD_FAILURE() << "block " << block << " handed out while it is held";
        return false;
      }
      order_.push_back(block);
    }
    return true;
  }
  const std::vector<void*>& Order() const { return order_; }
  std::vector<void*> Release() {
    blocks_.clear();
    return std::move(order_);
  }
  bool Holds(void* block) const { return blocks_.count(block) != 0; }

 private:
  std::set<void*> blocks_;
  std::vector<void*> order_;
};

TEST(BlockPool, BlocksAreApartAlignedAndTakenAgainOnceGiven) {
  constexpr size_t kSize = 40;
  using Pool = vrn_settings::BlockPool<kSize, 8>;
  Pool& pool = Pool::Instance();
  // More blocks than two chunks hold, so that the third is cut too.
  const size_t n = 2 * Pool::kChunkBytes / kSize + 100;
  Held held;
  ASSERT_TRUE(held.Take(pool, n));
  std::vector<uintptr_t> addresses;
  for (void* block : held.Order()) addresses.push_back(reinterpret_cast<uintptr_t>(block));
  std::sort(addresses.begin(), addresses.end());
  for (size_t i = 0; i < addresses.size(); ++i) {
    ASSERT_EQ(addresses[i] % 8, 0u) << i;
    if (i > 0) {
      ASSERT_GE(addresses[i] - addresses[i - 1], kSize) << "blocks " << i - 1 << " and " << i << " overlap";
    }
  }
  // Every block holds its own bytes, whatever is written to the others.
  for (size_t i = 0; i < n; ++i) std::memset(held.Order()[i], static_cast<int>(i % 251), kSize);
  for (size_t i = 0; i < n; ++i) {
    const auto* bytes = static_cast<const unsigned char*>(held.Order()[i]);
    ASSERT_EQ(bytes[0], i % 251) << i;
    ASSERT_EQ(bytes[kSize - 1], i % 251) << i;
  }

  // Given back, the blocks the thread kept are taken again first (the
  // last given first); taking as many again hands none out twice.
  std::vector<void*> given = held.Release();
  const std::set<void*> earlier(given.begin(), given.end());
  for (void* block : given) pool.Give(block);
  ASSERT_TRUE(held.Take(pool, n));
  EXPECT_EQ(held.Order()[0], given.back());
  for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(earlier.count(held.Order()[i]), 1u) << i;
  for (void* block : held.Release()) pool.Give(block);
}

// Blocks taken on one thread, given on a second (more than its own list
// keeps, so they go on to the shared list while it gives) and taken again
// on a third, while the first and the main thread go on taking: no block
// is ever held twice, and the given ones come back into use.
TEST(BlockPool, BlocksGivenOnAnotherThreadAreHandedOutOnce) {
  using Pool = vrn_settings::BlockPool<56, 8>;
  Pool& pool = Pool::Instance();
  constexpr size_t kMany = 5000;  // several of the lists' batches
  Held held;
  std::vector<void*> made;
  std::thread maker([&] {
    Held own;
    EXPECT_TRUE(own.Take(pool, kMany));
    made = own.Release();
  });
  maker.join();  // what the maker's chunk had left goes to the shared list
  ASSERT_EQ(made.size(), kMany);
  ASSERT_TRUE(held.Take(pool, kMany));
  for (void* block : made) ASSERT_FALSE(held.Holds(block)) << block;
  std::thread giver([&] {
    for (void* block : made) pool.Give(block);
  });
  giver.join();
  std::vector<void*> taken;
  std::thread taker([&] {
    Held own;
    EXPECT_TRUE(own.Take(pool, 2 * kMany));
    taken = own.Release();
  });
  taker.join();
  std::set<void*> recycled(made.begin(), made.end());
  size_t again = 0;
  for (void* block : taken) {
    ASSERT_FALSE(held.Holds(block)) << "block " << block << " taken by two threads";
    again += recycled.count(block);
  }
  EXPECT_EQ(again, kMany);
  for (void* block : taken) pool.Give(block);
  ASSERT_TRUE(held.Take(pool, 3 * kMany));
  for (void* block : held.Release()) pool.Give(block);
}

}  // namespace
