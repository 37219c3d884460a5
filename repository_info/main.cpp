/*
 * Switches to the batch heap, then returns the exit code of the repository info utility run with
 * the command line.
 */
#include "platform/osl/batch_heap.h"
#include "repository_info/build_repository_info.h"

int main(int argc, char** argv) {
  // Runs first, so that the utility and everything it allocates use this heap.
  VrnUseBatchHeap();
  return VRNBuildRepositoryInfo::GetInstance()->RunUtility(argc, argv,
                                                           VRNBuildRepositoryInfo::kProgramName);
}
