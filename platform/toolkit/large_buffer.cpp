#include "platform/toolkit/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
// Below this, a buffer would hold one huge page at most: not worth a call.
constexpr std::size_t kHugePageWorth = 4u << 20;
}  // namespace

void os_reserve_large(std::string& buffer, std::size_t bytes) {
  buffer.reserve(bytes);
#if defined(MADV_HUGEPAGE)
  if (buffer.capacity() < kHugePageWorth) return;
  // Only whole pages inside the buffer's memory can be advised.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + buffer.capacity()) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}
