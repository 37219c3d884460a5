// ztl-vrn-build: the configuration build tool.
#include "build/vrn_build.h"

int main(int argc, char** argv) {
  return VRNBuild::GetInstance()->RunUtility(argc, argv, "ztl-vrn-build");
}
