// The connection file from outside bytes: every property of the usual
// entries is either found or refused with VRNError, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "platform/conn_file/connection_file.h"
#include "platform/osl/vrn_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = vrn_fuzz::ScratchDir() + "/connections.ini";
  vrn_fuzz::WriteScratchFile(path, data, size);
  VRNRBConnectionFile file(path);
  for (const char* entry : {"qx", "configserver", ""}) {
    for (const std::string* property :
         {&VRNConnFileProperties::GetAPPLICATION_ROOT(), &VRNConnFileProperties::GetSTORE(),
          &VRNConnFileProperties::GetCOMPONENT_ID(), &VRNConnFileProperties::GetCONNECTION_TYPE()}) {
      try {
        (void)file.GetProperty(entry, *property);
      } catch (const VRNError&) {
      }
    }
    try {
      (void)file.GetConnectionType(entry);
    } catch (const VRNError&) {
    }
  }
  return 0;
}
