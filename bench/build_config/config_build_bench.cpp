// Runs one step of the configuration builder against a store, for the
// benchmark script:
//
//   config_build_bench new STORE INI                 New from the ini
//   config_build_bench auto STORE TYPE NAME          Update with the
//                                                    automatic update only
//   config_build_bench extract STORE TYPE NAME DIR   Extract into DIR
//
// Exit code 0 on success; an error is printed on standard error.
#include <iostream>
#include <string>
#include <utility>

#include "build_tool/build_lib/configuration_build.h"
#include "build_tool/build_lib/configuration_extractor.h"
#include "platform/osl/batch_heap.h"
#include "platform/osl/ini.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/connection.h"

int main(int argc, char** argv) {
  // The heap as the build tool keeps it.
  VrnUseBatchHeap();
  try {
    std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "new" && argc == 4) {
      Ini ini(argv[3], true);
      std::string type = ini.GetKeyValue("root", "schema_type", "", true);
      std::string name = ini.GetKeyValue("root", "name", "", true);
      VRNConfigurationBuild(std::move(ini), VRNConnection::OpenStore(argv[2])).New(type, name);
      return 0;
    }
    if (mode == "auto" && argc == 5) {
      Ini ini;
      ini.InsertNewGroup("root");
      VRNConfigurationBuild(ini, VRNConnection::OpenStore(argv[2])).Update(argv[3], argv[4], true, nullptr, true);
      return 0;
    }
    if (mode == "extract" && argc == 6) {
      CConfigurationExtractor(VRNConnection::OpenStore(argv[2]), argv[5], "3502").Extract(argv[3], argv[4]);
      return 0;
    }
    std::cerr << "usage: config_build_bench new STORE INI | auto STORE TYPE NAME | "
                 "extract STORE TYPE NAME DIR\n";
    return 2;
  } catch (const VRNError& e) {
    std::cerr << e << "\n";
    return 1;
  }
}
