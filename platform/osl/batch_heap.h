// For programs that read a large tree once, write it out and exit.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Large blocks come from the heap rather than from mappings of their own,
// and freed memory stays with the process: a growing buffer's old block is
// then reused by the next allocations instead of new pages being faulted
// in, which is a good part of such a program's system time.
inline void VrnUseBatchHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}
