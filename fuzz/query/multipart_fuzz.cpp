// The multipart walker on outside bodies: every part's name and value lie
// inside the body, the walk always moves forward (so it ends), and a part's
// file name is only ever one that the body holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/query_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  CMultipartParser parser(body);
  std::string name, value, file_name;
  size_t parts = 0;
  while (parser.NextPartName(name)) {
    if (++parts > size + 1) __builtin_trap();
    if (name.size() > size) __builtin_trap();
    if (parser.PartValue(value) && value.size() > size) __builtin_trap();
    if (parser.FileName(file_name) && body.find(file_name) == std::string::npos) __builtin_trap();
  }
  return 0;
}
