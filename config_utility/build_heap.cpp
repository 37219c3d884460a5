#include "config_utility/build_heap.h"

#include <malloc.h>

void VrnKeepHeapForTheRun() {
  // 16 MiB of slack at the top of the heap, asked for with each growth
  // and kept when memory is freed. (This also fixes the size from which
  // malloc maps a block of its own at its default, 128 KiB.)
  mallopt(M_TOP_PAD, 16 << 20);
}
