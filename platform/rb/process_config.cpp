/*
 * Finds a component's process configuration key under "process-configurations" and reads its
 * properties, items, groups of items with their attributes, and log settings from that key.
 * VRNRB_ProcessConfiguration resolves its key lazily: each accessor first calls EnsureLoaded,
 * which runs Load while the key is still invalid, so a failed lookup throws from whichever call
 * comes first. Groups and items read their subkeys into shared const vectors when they are
 * constructed. Copies of a group or item therefore share one list and do not see later store
 * changes.
 */
#include "platform/rb/process_config.h"

#include "platform/osl/strings.h"
#include "platform/rb/iterators.h"
#include "platform/rb/key_path.h"
#include "platform/rb/rb_error.h"

namespace {
const char kRoot[] = "process-configurations";
const char kItems[] = "items";
const char kGroups[] = "groups";
const char kLog[] = "log";
}  // namespace

VRNRB_ProcessConfigurationItem::VRNRB_ProcessConfigurationItem(const VRNRBKey& key)
    : name_(key.GetKeyName()) {
  auto attributes = std::make_shared<std::vector<Attribute>>();
  // Each attribute keeps its name as a VRNNoCaseString next to its value, in the order GetValues
  // returns them. The vector is filled completely before it becomes the shared const list.
  for (auto& [name, value] : key.GetValues()) attributes->emplace_back(VRNNoCaseString(name), value);
  attributes_ = std::move(attributes);
}

bool VRNRB_ProcessConfigurationItem::HasAttribute(const std::string& name) const {
  // A linear scan in which the first attribute whose name compares equal decides.
  for (const Attribute& attribute : *attributes_) {
    if (attribute.first == name) return true;
  }
  return false;
}

VRNRBValue VRNRB_ProcessConfigurationItem::GetAttribute(const std::string& name) const {
  for (const Attribute& attribute : *attributes_) {
    if (attribute.first == name) return attribute.second;
  }
  VRNRB_THROW("process configuration item \"" + name_ + "\" has no attribute \"" + name + "\"");
}

VRNRB_ProcessConfigurationGroup::VRNRB_ProcessConfigurationGroup(const VRNRBKey& key)
    : name_(key.GetKeyName()) {
  auto items = std::make_shared<std::vector<VRNRB_ProcessConfigurationItem>>();
  // Every subkey of the group becomes one item, and each item calls GetValues in its constructor,
  // so building a group costs one such call per item.
  for (VRNRBConstKeyIterator it(key); it != VRNRBConstKeyIterator::EndIterator; ++it) {
    items->emplace_back(*it);
  }
  items_ = std::move(items);
}

VRNRB_ProcessConfiguration::VRNRB_ProcessConfiguration(const VRNRB_ComponentID& component_id,
                                                       const VRNConnection& connection)
    : component_id_(component_id), connection_(connection) {}

void VRNRB_ProcessConfiguration::Load() {
  VRNRBRootKey root(kRoot, connection_);
  const std::string& text = component_id_.GetText();
  bool absolute = false;
  std::vector<std::string> names;
  // A component id whose text does not split as a key path is not an error here; it falls through
  // to the search by "component-id".
  try {
    names = VRNRBSplitKeyPath(text, &absolute);
  } catch (const VRNError&) {
    absolute = false;
  }
  // The path route needs an absolute path of exactly two names, the first equal to the root name
  // ignoring case and the second an existing subkey. For example, the names
  // {"process-configurations", "qx"} take key qx when the root has it.
  if (absolute && names.size() == 2 && StrCmpI(names[0], kRoot) && root.HasSubkey(names[1])) {
    key_ = root.GetSubkey(names[1]);
    return;
  }
  // Otherwise the root's subkeys are scanned in iteration order, and the first whose
  // "component-id" matches the text ignoring case is taken. An empty text skips the scan and
  // throws.
  if (!text.empty()) {
    for (VRNRBConstKeyIterator it(root); it != VRNRBConstKeyIterator::EndIterator; ++it) {
      if (it->HasValue("component-id") && StrCmpI(it->GetValue("component-id").ToString(), text)) {
        key_ = *it;
        return;
      }
    }
  }
  VRNRB_THROW("no process configuration for component id \"" + text + "\" under " + kRoot);
}

void VRNRB_ProcessConfiguration::EnsureLoaded() const {
  // The const accessors need the lazily found key; key_ is mutable and the cast lets them call
  // Load. Load assigns key_ only on success, so after a throw the next call tries again.
  if (!key_.IsValid()) const_cast<VRNRB_ProcessConfiguration*>(this)->Load();
}

const VRNRBKey& VRNRB_ProcessConfiguration::GetKey() const {
  EnsureLoaded();
  return key_;
}

VRNRBValue VRNRB_ProcessConfiguration::GetProperty(const std::string& name) const {
  EnsureLoaded();
  // Properties are the plain values of the configuration key itself, while items live in its
  // "items" subkey.
  if (!key_.HasValue(name)) {
    VRNRB_THROW("process configuration " + key_.GetKeyName() + " has no property \"" + name + "\"");
  }
  return key_.GetValue(name);
}

VRNRBValue VRNRB_ProcessConfiguration::Get(const std::string& item) const {
  EnsureLoaded();
  // A missing "items" subkey and a missing item end in the same exception.
  if (key_.HasSubkey(kItems)) {
    VRNRBKey items = key_.GetSubkey(kItems);
    if (items.HasValue(item)) return items.GetValue(item);
  }
  VRNRB_THROW("process configuration " + key_.GetKeyName() + " has no item \"" + item + "\"");
}

bool VRNRB_ProcessConfiguration::Has(const std::string& item) const {
  EnsureLoaded();
  return key_.HasSubkey(kItems) && key_.GetSubkey(kItems).HasValue(item);
}

void VRNRB_ProcessConfiguration::Set(const std::string& item, const VRNRBValue& value) {
  EnsureLoaded();
  // CreateSubkey is used, not GetSubkey, so Set does not depend on "items" already existing.
  key_.CreateSubkey(kItems).SetValue(item, value);
}

VRNRB_ProcessConfigurationGroup VRNRB_ProcessConfiguration::GetGroup(const std::string& group) const {
  EnsureLoaded();
  // Both "groups" and the named group must exist; the returned group reads all its items at once.
  if (!key_.HasSubkey(kGroups) || !key_.GetSubkey(kGroups).HasSubkey(group)) {
    VRNRB_THROW("process configuration " + key_.GetKeyName() + " has no group \"" + group + "\"");
  }
  return VRNRB_ProcessConfigurationGroup(key_.GetSubkey(kGroups).GetSubkey(group));
}

VRNRB_ProcessConfigurationItem VRNRB_ProcessConfiguration::GetItem(const std::string& name) const {
  EnsureLoaded();
  if (key_.HasSubkey(kGroups)) {
    VRNRBKey groups = key_.GetSubkey(kGroups);
    // A name with a slash splits at its first slash: "tagicon/urgent" gives group "tagicon" and
    // item "urgent", and text after a second slash stays in the item name.
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
      std::string group = name.substr(0, slash);
      std::string item = name.substr(slash + 1);
      if (groups.HasSubkey(group) && groups.GetSubkey(group).HasSubkey(item)) {
        return VRNRB_ProcessConfigurationItem(groups.GetSubkey(group).GetSubkey(item));
      }
    } else {
      // Without a slash the groups are searched in iteration order, and the first group holding a
      // subkey of that name wins. If two groups share an item name, the earlier group resolves it.
      for (VRNRBConstKeyIterator it(groups); it != VRNRBConstKeyIterator::EndIterator; ++it) {
        if (it->HasSubkey(name)) return VRNRB_ProcessConfigurationItem(it->GetSubkey(name));
      }
    }
  }
  VRNRB_THROW("process configuration " + key_.GetKeyName() + " has no group item \"" + name + "\"");
}

void VRNRB_ProcessConfiguration::GetLogConfiguration(Ini& ini) const {
  EnsureLoaded();
  // A configuration without a "log" subkey leaves the ini untouched rather than throwing.
  if (!key_.HasSubkey(kLog)) return;
  VRNRBKey log = key_.GetSubkey(kLog);
  for (VRNRBConstKeyIterator it(log); it != VRNRBConstKeyIterator::EndIterator; ++it) {
    // Each log subkey becomes an ini group of its name, and each of its values becomes a key
    // holding the value's ToString text.
    ini.InsertNewGroup(it->GetKeyName());
    for (auto& [name, value] : it->GetValues()) ini.SetKeyValue(it->GetKeyName(), name, value.ToString());
  }
}
