// Attribute file reading: a file's bytes in, a tree out; then the tree is
// written, read back and written again (to the same bytes), copied,
// compared and dumped. The light ini view of
// the reader must see the same groups, keys and (trimmed) values as the
// portability Ini.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "settings/attribute_file.h"
#include "settings/ini_view.h"

namespace {

void CompareWithIni(std::string_view text) {
  Ini ini;
  ini.LoadFromText(text);
  IniView view(text);
  std::vector<std::string> names = ini.GetGroupNames();
  if (names.size() != view.GroupCount()) __builtin_trap();
  for (size_t g = 0; g < names.size(); ++g) {
    if (view.GroupName(g) != names[g]) __builtin_trap();
    const IniKeyMap* keys = ini.GetGroupProperty(names[g]);
    if (!keys || keys->size() != view.Keys(g).size()) __builtin_trap();
    for (const auto& [key, value] : *keys) {
      const std::string_view* v = view.Find(g, key);
      // The view keeps a value's outer blanks where Ini trims them.
      if (!v || TrimIniSpace(*v) != value) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    CLog::Instance().SetObserver([](const LogRecord&) {});
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CompareWithIni(text);
  CDirectory root;
  CAttributeFile::LoadFromText(text, root);
  std::string written;
  if (CAttributeFile::SaveToText(root, written)) {
    CDirectory again;
    CAttributeFile::LoadFromText(written, again);
    // Every tree the writer accepts reads back with the same texts, so
    // writing it again gives the same bytes. (The tree itself may differ in
    // the order of its records: the writer puts them in name order.)
    std::string second;
    if (!CAttributeFile::SaveToText(again, second) || second != written) __builtin_trap();
  }
  CDirectory copy(root);
  if (!copy.Equals(root)) __builtin_trap();
  std::string dump;
  root.Dump(dump, 0);
  return 0;
}
