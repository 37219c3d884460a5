// The heap of a configuration utility's run. A build or extraction holds a
// whole template, configuration or schema in memory and frees much of it
// on the way; by default the C library hands the freed top of the heap
// back to the kernel at once and faults it in again, page by page, at the
// next growth, and maps each large block on its own, faulted in anew
// every time. Kept in the heap instead, freed memory costs no page faults
// the second time. The process's peak stays what the run needed.
#pragma once

// Called once at the start of main, before the run allocates.
void VrnKeepHeapForTheRun();
