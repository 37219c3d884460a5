// Attribute file reading: a file's bytes in, a tree out; then the tree is
// written, read back, copied, compared and dumped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/osl/log.h"
#include "settings/attribute_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    CLog::Instance().SetObserver([](const LogRecord&) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CDirectory root;
  CAttributeFile::LoadFromText(text, root);
  std::string written;
  if (CAttributeFile::SaveToText(root, written)) {
    CDirectory again;
    CAttributeFile::LoadFromText(written, again);
    std::string second;
    CAttributeFile::SaveToText(again, second);
  }
  CDirectory copy(root);
  if (!copy.Equals(root)) __builtin_trap();
  std::string dump;
  root.Dump(dump, 0);
  return 0;
}
