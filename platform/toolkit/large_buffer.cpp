#include "platform/toolkit/large_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

// Below this, a buffer would hold one huge page at most: not worth a call.
constexpr std::size_t kHugePageWorth = 4u << 20;
// The huge page of the processors this is built for.
constexpr std::size_t kHugePage = 2u << 20;

// Offers the whole pages inside the bytes at data for huge pages.
void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  if (data == nullptr || bytes < kHugePageWorth) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t end = (start + bytes) & ~(page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

void os_reserve_large(std::string& buffer, std::size_t bytes) {
  buffer.reserve(bytes);
  AdviseHugePages(buffer.data(), buffer.capacity());
}

os_large_block os_allocate_large(std::size_t bytes) {
  void* data = nullptr;
  if (bytes >= kHugePageWorth && bytes <= SIZE_MAX - kHugePage) {
    // Whole huge pages from a huge-page boundary.
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    data = std::aligned_alloc(kHugePage, size);
    AdviseHugePages(data, size);
  } else {
    data = std::malloc(bytes > 0 ? bytes : 1);
  }
  if (data == nullptr) throw std::bad_alloc();
  return os_large_block(static_cast<char*>(data));
}
