/*
 * Entry point: switches to the batch heap, then runs the initialization command.
 */
#include "initialization/initialization.h"
#include "platform/osl/batch_heap.h"

int main(int argc, char** argv) {
  VrnUseBatchHeap();
  return RunInitializationCommand(argc, argv);
}
