// The heap of a program that reads a large tree, template or schema once,
// writes it out and exits.
#pragma once

// First: a C library header defines __GLIBC__ (through <features.h>); the
// test below would see nothing defined before it.
#include <stdlib.h>

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

// Called once at the start of main, before the run allocates.
//
// By default the C library maps each large block on its own, faulted in
// anew every time, and hands the freed top of the heap back to the kernel
// at once, to fault it in again page by page at the next growth. Such a
// program frees much of what it held on the way, so instead: large blocks
// (a growing buffer, a big folder's children, a file's text) come from the
// heap, freed memory stays with the process, and each growth of the heap
// asks for 16 MiB of slack. Freed memory then costs no page faults the
// second time; the process's peak stays what the run needed.
//
// The first 48 MiB of the heap are offered for huge pages as well: such a
// run touches tens of megabytes once, and one fault per 2 MiB page instead
// of one per 4 KiB page halves its time (the faults, and the TLB misses of
// a tree spread over thousands of pages). A page is still faulted in only
// when it is touched, so the resident set grows by at most the part of a
// huge page the run did not use. Without transparent huge pages (or with
// them off) the advice is ignored.
inline void VrnUseBatchHeap() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#if defined(MADV_HUGEPAGE)
  // Below the mapping threshold the block comes from the heap's top, and
  // freed it stays there (below the trim threshold) for what follows; the
  // C library writes only its first bytes.
  constexpr std::uintptr_t kBlock = 48u << 20;
  constexpr std::uintptr_t kHugePage = 2u << 20;
  if (void* block = malloc(kBlock)) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + kBlock) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    free(block);
  }
#endif
#endif
}
