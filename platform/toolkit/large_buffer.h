// Room for large buffers that are filled once, front to back.
#pragma once

#include <cstddef>
#include <string>

// Reserves room for at least bytes bytes in buffer. Room of some megabytes
// is also offered to the system for huge pages: memory is then faulted in
// 2 MiB at a time instead of 4 KiB, which takes most of the cost of first
// writing a large buffer. The advice is only a hint: where the system
// keeps no huge pages nothing changes, and room never written still takes
// no memory.
void os_reserve_large(std::string& buffer, std::size_t bytes);
