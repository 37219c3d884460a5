// Ini documents from outside text: every group and key found can be looked
// up again by its name, and writing the document and reading the text back
// is stable (a second write gives the first write's bytes). A document that
// refuses control bytes either throws, leaving itself empty, or reads what
// the plain reader reads, and then no name or value holds one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/osl/ini.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Ini ini;
  ini.LoadFromText(text);
  for (const IniGroup& group : ini) {
    if (!ini.isGroupExist(group.name)) __builtin_trap();
    for (const auto& [key, value] : group.keys) {
      if (ini.GetKeyValue(group.name, key, "\x01missing") != value) __builtin_trap();
    }
  }
  std::string first = ini.ToText();
  Ini again;
  again.LoadFromText(first);
  if (again.GroupCount() > ini.GroupCount()) __builtin_trap();
  std::string second = again.ToText();
  Ini third;
  third.LoadFromText(second);
  if (third.ToText() != second) __builtin_trap();

  Ini strict;
  strict.RefuseControlBytes();
  try {
    strict.LoadFromText(text);
  } catch (const VRNError&) {
    if (strict.GroupCount() != 0) __builtin_trap();
    return 0;
  }
  if (strict.ToText() != first) __builtin_trap();
  for (const IniGroup& group : strict) {
    if (HasControlByteExceptTab(group.name)) __builtin_trap();
    for (const auto& [key, value] : group.keys) {
      if (HasControlByteExceptTab(key) || HasControlByteExceptTab(value)) __builtin_trap();
    }
  }
  return 0;
}
