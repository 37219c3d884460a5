// Test support: every repository key and value below "repository", in
// store order, with the value types, as one text to compare.
#pragma once

#include <string>

#include "platform/rb/iterators.h"
#include "platform/rb/key.h"

inline std::string DumpRepositories(const VRNConnection& connection) {
  std::string out;
  VRNRBConstKeyIterator it;
  VRNRBRootKey("repository", connection).SearchSubKey(it);
  for (; it != VRNRBConstKeyIterator::EndIterator; ++it) {
    out += "[" + it->GetKeyName() + "]\n";
    for (const auto& [name, value] : it->GetValues()) {
      out += name + ":" + VRNRBValue::TypeName(value.GetType()) + " = " + value.StoredData() + "\n";
    }
  }
  return out;
}
