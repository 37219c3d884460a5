#include "repository_info/build_repository_info.h"

int main(int argc, char** argv) {
  return VRNBuildRepositoryInfo::GetInstance()->RunUtility(argc, argv,
                                                           VRNBuildRepositoryInfo::kProgramName);
}
