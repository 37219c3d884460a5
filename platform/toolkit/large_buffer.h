// Room for large buffers that are filled once, front to back.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>

// Reserves room for at least bytes bytes in buffer. Room of some megabytes
// is also offered to the system for huge pages: memory is then faulted in
// 2 MiB at a time instead of 4 KiB, which takes most of the cost of first
// writing a large buffer. The advice is only a hint: where the system
// keeps no huge pages nothing changes, and room never written still takes
// no memory.
void os_reserve_large(std::string& buffer, std::size_t bytes);

struct os_free_deleter {
  void operator()(char* data) const noexcept { std::free(data); }
};
using os_large_block = std::unique_ptr<char[], os_free_deleter>;

// Memory for at least bytes bytes, not initialised. A block of some
// megabytes starts on a huge-page boundary and is offered for huge pages
// as a whole, which a string's room (os_reserve_large) cannot be: its
// first and last few hundred kilobytes would still be faulted in 4 KiB at
// a time. Throws std::bad_alloc.
os_large_block os_allocate_large(std::size_t bytes);
