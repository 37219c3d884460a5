#include "platform/toolkit/large_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

// The hint never changes what the buffer holds or how it grows.
TEST(LargeBuffer, ReservesRoomAndKeepsTheContent) {
  for (std::size_t bytes : {std::size_t{0}, std::size_t{100}, std::size_t{8} << 20}) {
    std::string buffer = "kept";
    os_reserve_large(buffer, bytes);
    EXPECT_GE(buffer.capacity(), bytes);
    EXPECT_EQ(buffer, "kept");
    buffer.append(bytes, 'x');
    EXPECT_EQ(buffer.size(), bytes + 4);
    EXPECT_EQ(buffer.compare(0, 4, "kept"), 0);
  }
}

// A large block starts on a huge-page boundary (so that all of it can be
// faulted in huge pages); every block, large or small, can be written over
// its whole size.
TEST(LargeBuffer, BlocksHoldWhatTheyAreAskedFor) {
  for (std::size_t bytes : {std::size_t{0}, std::size_t{100}, (std::size_t{4} << 20) + 1, std::size_t{8} << 20}) {
    os_large_block block = os_allocate_large(bytes);
    ASSERT_NE(block.get(), nullptr);
    std::fill(block.get(), block.get() + bytes, 'x');
    if (bytes >= (std::size_t{4} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % (std::size_t{2} << 20), 0u) << bytes;
    }
    if (bytes > 0) {
      EXPECT_EQ(block[0], 'x');
      EXPECT_EQ(block[bytes - 1], 'x');
    }
  }
}
