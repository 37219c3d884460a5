#include "config_utility/build_heap.h"

#include <malloc.h>

void VrnKeepHeapForTheRun() {
  // 16 MiB of slack at the top of the heap, asked for with each growth
  // and kept when memory is freed.
  mallopt(M_TOP_PAD, 16 << 20);
  // Large blocks (the children of a big folder, a file's text) come from
  // the heap too, up to 32 MiB, so that a freed one serves the next:
  // mapped on their own, each would be faulted in anew. (Setting the pad
  // fixes the size at which malloc maps a block at its default, 128 KiB.)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}
