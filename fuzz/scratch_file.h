// Scratch files for fuzz targets whose parser reads a path: one private
// folder per process, removed at exit, and the input's bytes written to a
// file in it. Link vrn_temp_dir.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "test_support/temp_dir.h"

namespace vrn_fuzz {

// The process's scratch folder, made on first use; aborts when none can be made.
inline const std::string& ScratchDir() {
  static const VrnTempDir* dir = [] {
    try {
      // Removed at exit, after the statics whose initialisers asked for it.
      static VrnTempDir made;
      return &made;
    } catch (...) {
      std::abort();
    }
  }();
  return dir->Path();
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
