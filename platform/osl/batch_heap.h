// The heap of a program that reads a large tree, template or schema once,
// writes it out and exits.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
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
inline void VrnUseBatchHeap() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 16 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}
