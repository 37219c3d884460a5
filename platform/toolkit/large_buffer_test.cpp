#include "platform/toolkit/large_buffer.h"

#include <gtest/gtest.h>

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
