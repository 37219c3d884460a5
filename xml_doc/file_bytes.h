// A whole file read into memory, for the reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vrn_xml {

// The bytes of a regular file, read in one go (no zero-filling first).
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// False with errno set when the file cannot be read; a path that is not a
// regular file gives EINVAL (a directory, a pipe, a device).
bool ReadWholeFile(const std::string& path, FileBytes& bytes);

}  // namespace vrn_xml
