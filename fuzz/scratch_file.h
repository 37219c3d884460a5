// Scratch files for fuzz targets whose parser reads a path: one private
// folder per process, and the input's bytes written to a file in it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vrn_fuzz {

// A new folder under /tmp named after the target; aborts when none can be made.
inline std::string ScratchDir(const char* target) {
  std::string name = std::string("/tmp/vrn-") + target + "-fuzz-XXXXXX";
  if (!mkdtemp(name.data())) std::abort();
  return name;
}

// Replaces the file at path by the bytes; aborts on any write failure.
inline void WriteScratchFile(const std::string& path, const uint8_t* data, size_t size) {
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

}  // namespace vrn_fuzz
