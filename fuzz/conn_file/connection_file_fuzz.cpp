// The connection file from outside bytes: every property of the usual
// entries is either found or refused with VRNError, never a crash.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/conn_file/connection_file.h"
#include "platform/osl/vrn_error.h"

namespace {
std::string ScratchPath() {
  char dir[] = "/tmp/vrn-connfile-fuzz-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  return std::string(dir) + "/connections.ini";
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchPath();
  WriteAll(path, data, size);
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
