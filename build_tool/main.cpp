// ztl-vrn-build: the configuration build tool.
#include "build_tool/vrn_build.h"

int main(int argc, char** argv) {
  return VRNBuild::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build");
}
