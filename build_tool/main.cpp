// ztl-vrn-build: the configuration build tool.
#include "build_tool/vrn_build.h"
#include "platform/osl/batch_heap.h"

int main(int argc, char** argv) {
  VrnUseBatchHeap();
  return VRNBuild::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build");
}
