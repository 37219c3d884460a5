/*
 * Reads the installed components from the store reached through a VRNConnection. Each subkey of
 * the root key "component-info" becomes one VRNComponentInfo, which keeps its key and reads
 * property values from it on demand. The filtered Get parses its filter first and only then clears
 * the output. It tests each subkey against the filter, looking attribute names up as value names
 * of that key.
 */
#include "platform/component_info/component_info.h"

#include "platform/rb/iterators.h"
#include "platform/rb/ldap_filter.h"

const std::string& VRNComponentInfoProperty::GetComponentID() {
  static const std::string name = "component-id";
  return name;
}
const std::string& VRNComponentInfoProperty::GetInstallationName() {
  static const std::string name = "installation-name";
  return name;
}
const std::string& VRNComponentInfoProperty::GetManagementType() {
  static const std::string name = "management-type";
  return name;
}
const std::string& VRNComponentInfoProperty::GetProduct() {
  static const std::string name = "product";
  return name;
}
const std::string& VRNComponentInfoProperty::GetComputerNameA() {
  static const std::string name = "computer-name";
  return name;
}

VRNComponentInfo::VRNComponentInfo(const VRNRBKey& key) : key_(key) {}

// HasValue is checked first, so a missing property returns an empty string instead of reaching
// GetValue.
std::string VRNComponentInfo::GetProperty(const std::string& name) const {
  if (!key_.HasValue(name)) return "";
  return key_.GetValue(name).ToString();
}

VRNComponentInfoList::VRNComponentInfoList(const VRNConnection& connection)
    : connection_(connection) {}

void VRNComponentInfoList::Get(std::list<VRNComponentInfo>& out) const {
  out.clear();
  // The root key is opened anew on each call, so each Get sees the store as it is at that moment.
  VRNRBRootKey root("component-info", connection_);
  for (VRNRBConstKeyIterator it(root); it != VRNRBConstKeyIterator::EndIterator; ++it) {
    out.emplace_back(*it);
  }
}

void VRNComponentInfoList::Get(const std::string& filter, std::list<VRNComponentInfo>& out) const {
  VRNRBFilter parsed(filter);  // a bad filter throws before the list changes
  out.clear();
  VRNRBRootKey root("component-info", connection_);
  for (VRNRBConstKeyIterator it(root); it != VRNRBConstKeyIterator::EndIterator; ++it) {
    const VRNRBKey& key = *it;
    // An attribute the key does not hold maps to nullopt. For example, (computer-name=*) matches
    // only keys that have that value.
    bool match = parsed.Matches([&key](std::string_view attribute) -> std::optional<std::string> {
      std::string name(attribute);
      if (!key.HasValue(name)) return std::nullopt;
      return key.GetValue(name).ToString();
    });
    if (match) out.emplace_back(key);
  }
}
