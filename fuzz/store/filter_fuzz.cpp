// Search filters from outside text: parsing either throws VRNRBexception or
// gives a filter that can be matched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rb/ldap_filter.h"
#include "platform/rb/rb_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    VRNRBFilter filter(text);
    filter.Matches([](std::string_view name) -> std::optional<std::string> {
      if (name.size() % 2) return std::nullopt;
      return std::string(name) + "*value";
    });
  } catch (const VRNRBexception&) {
  }
  return 0;
}
