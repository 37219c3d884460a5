#include "config_utility/build_heap.h"
#include "repository_info/build_repository_info.h"

int main(int argc, char** argv) {
  VrnKeepHeapForTheRun();
  return VRNBuildRepositoryInfo::GetInstance()->RunUtility(argc, argv,
                                                           VRNBuildRepositoryInfo::kProgramName);
}
