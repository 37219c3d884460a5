// ztl-vrn-build: the configuration build tool.
#include "build_tool/vrn_build.h"
#include "config_utility/build_heap.h"

int main(int argc, char** argv) {
  VrnKeepHeapForTheRun();
  return VRNBuild::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build");
}
