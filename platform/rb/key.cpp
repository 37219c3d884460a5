/*
 * VRNRBKey is a handle on one store node. It holds the node id (0 for an empty key, which Check
 * refuses), the connection, the path names and a cached kind. Names are shared and built lazily: a
 * child made through VRNRBKeyAccess::Child points at its parent's name vector and appends its own
 * name only when GetNames is called. The kind is cached with the store's kind epoch and read again
 * once the epoch moves. Each write runs inside a WriteScope that is marked Done only after the
 * store call returns.
 */
#include "platform/rb/key.h"

#include "platform/rb/iterators.h"
#include "platform/rb/key_path.h"
#include "platform/rb/ldap_filter.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

VRNRBKey::VRNRBKey(const VRNConnection& connection) : connection_(connection) {}

VRNRBKey::VRNRBKey(const VRNConnection& connection, const std::string& key_path)
    : connection_(connection) {
  bool absolute = false;
  // The split here only learns whether the path is absolute; ChangeKey splits it again and walks
  // it.
  VRNRBSplitKeyPath(key_path, &absolute);
  if (!absolute) {
    VRNRB_THROW("\"" + key_path + "\" is not a key path (it must begin with " +
                VRNRBKeyPathPrefix() + "/)");
  }
  ChangeKey(key_path);
}

VRNRBKey::VRNRBKey(const VRNConnection& connection, int64_t id, std::vector<std::string> names,
                   std::string kind)
    : connection_(connection),
      id_(id),
      names_(std::make_shared<const std::vector<std::string>>(std::move(names))),
      kind_(std::move(kind)) {
  // Made from a node just read (or written): its kind is current.
  if (connection_.IsConnected()) kind_epoch_ = connection_.Store().KindEpoch();
}

void VRNRBKey::Check() const {
  if (id_ == 0) VRNRB_THROW("the key is empty (it names no key of the store)");
}

VRNRBStore& VRNRBKey::Store() const { return connection_.Store(); }

const std::vector<std::string>& VRNRBKey::NoNames() {
  // A static empty list gives an empty key a reference that outlives the call.
  static const std::vector<std::string> none;
  return none;
}

VRNRBKey VRNRBKeyAccess::Child(const VRNRBKey& parent, int64_t id, std::string name,
                               std::string kind) {
  VRNRBKey child(parent.GetConnection());
  child.id_ = id;
  // Builds the parent's full list once, so every child made from that parent shares one vector
  // instead of copying it.
  parent.GetNames();  // the parent's list, made once for all its children
  child.above_ = parent.names_;
  child.own_name_ = std::move(name);
  child.kind_ = std::move(kind);
  // Made from a node just read (or written): its kind is current.
  if (child.connection_.IsConnected()) child.kind_epoch_ = child.connection_.Store().KindEpoch();
  return child;
}

// Example: a child whose above_ is {repository, A} and whose own name is B builds {repository, A,
// B} on the first call and keeps it in names_.
const std::vector<std::string>& VRNRBKey::GetNames() const {
  if (names_) return *names_;
  if (id_ == 0) return NoNames();
  std::vector<std::string> names;
  const size_t above = above_ ? above_->size() : 0;
  names.reserve(above + 1);
  if (above_) names.assign(above_->begin(), above_->end());
  names.push_back(own_name_);
  names_ = std::make_shared<const std::vector<std::string>>(std::move(names));
  return *names_;
}

VRNRBKey VRNRBKey::GetSubkey(const std::string& name) const {
  Check();
  VRNRBStore::Node node;
  if (!Store().FindChild(id_, name, &node)) {
    VRNRB_THROW("key " + GetKeyPath() + " has no subkey \"" + name + "\"");
  }
  return VRNRBKeyAccess::Child(*this, node.id, node.name, std::move(node.kind));
}

// An existing subkey is returned without any write; only a missing one is created, as a plain key.
VRNRBKey VRNRBKey::CreateSubkey(const std::string& name) {
  Check();
  VRNRBStore& store = Store();
  VRNRBStore::Node node;
  if (!store.FindChild(id_, name, &node)) {
    VRNRBStore::WriteScope scope(store);
    node = store.CreateChild(id_, name, VRNRBKind::Key);
    scope.Done();
  }
  return VRNRBKeyAccess::Child(*this, node.id, node.name, std::move(node.kind));
}

bool VRNRBKey::HasSubkey(const std::string& name) const {
  Check();
  return Store().FindChild(id_, name, nullptr);
}

void VRNRBKey::DeleteSubkey(const std::string& name) {
  Check();
  VRNRBStore& store = Store();
  VRNRBStore::Node node;
  // A missing subkey is not an error; otherwise the node and everything below it are deleted.
  if (!store.FindChild(id_, name, &node)) return;
  VRNRBStore::WriteScope scope(store);
  store.DeleteSubtree(node.id);
  scope.Done();
}

void VRNRBKey::ChangeKey(const std::string& path) {
  bool absolute = false;
  std::vector<std::string> parts = VRNRBSplitKeyPath(path, &absolute);
  if (!absolute) Check();
  VRNRBStore& store = Store();
  // An absolute path starts at the root with no names. A relative one starts at this key, which
  // must not be empty.
  int64_t id = absolute ? 0 : id_;
  std::vector<std::string> names = absolute ? std::vector<std::string>() : GetNames();
  std::string kind = kind_;
  // An empty absolute path throws; an empty relative path leaves the key as it is.
  if (parts.empty()) {
    if (absolute) VRNRB_THROW("key path \"" + path + "\" names no key");
    return;
  }
  for (const std::string& part : parts) {
    VRNRBStore::Node node;
    // A failed lookup throws before any member is changed, so the key keeps pointing where it did.
    if (!store.FindChild(id, part, &node)) {
      VRNRB_THROW("no key " + VRNRBJoinKeyPath(names) + "/" + VRNRBEncodeName(part) +
                  " in the configuration store");
    }
    id = node.id;
    names.push_back(node.name);
    kind = node.kind;
  }
  id_ = id;
  names_ = std::make_shared<const std::vector<std::string>>(std::move(names));
  // names_ now holds the whole path, so the parts kept for lazy building are cleared.
  above_.reset();
  own_name_.clear();
  kind_ = std::move(kind);
  kind_epoch_ = store.KindEpoch();
}

std::string VRNRBKey::GetKeyName() const {
  Check();
  // Until GetNames has built names_, a child's name is its own_name_.
  if (!names_) return own_name_;
  return names_->empty() ? std::string() : names_->back();
}

std::string VRNRBKey::GetKeyPath() const {
  Check();
  return VRNRBJoinKeyPath(GetNames());
}

std::string VRNRBKey::GetKind() const {
  Check();
  VRNRBStore& store = Store();
  const uint64_t epoch = store.KindEpoch();
  // The cached kind is used only when the epoch is nonzero and unchanged since it was read.
  // Otherwise the node is read again, and when it is not found the old kind is returned.
  if (epoch != 0 && epoch == kind_epoch_) return kind_;
  VRNRBStore::Node node;
  if (store.GetNode(id_, &node)) {
    kind_ = std::move(node.kind);
    kind_epoch_ = epoch;
  }
  return kind_;
}

VRNRBValue VRNRBKey::GetValue(const std::string& name) const {
  Check();
  VRNRBStore::Value value;
  if (!Store().GetValue(id_, VRNRBNs::Values, name, &value)) {
    VRNRB_THROW("key " + GetKeyPath() + " has no value \"" + name + "\"");
  }
  return value.value;
}

bool VRNRBKey::HasValue(const std::string& name) const {
  Check();
  // A null node pointer asks only whether the value exists.
  return Store().GetValue(id_, VRNRBNs::Values, name, nullptr);
}

void VRNRBKey::SetValue(const std::string& name, const VRNRBValue& value) {
  Check();
  VRNRBStore& store = Store();
  VRNRBStore::WriteScope scope(store);
  store.SetValue(id_, VRNRBNs::Values, name, value);
  scope.Done();
}

void VRNRBKey::SetValues(const VRNRBValueMap& values) {
  Check();
  VRNRBStore& store = Store();
  VRNRBStore::WriteScope scope(store);
  // Every value in the map is written inside the same scope.
  for (const auto& [name, value] : values) store.SetValue(id_, VRNRBNs::Values, name, value);
  scope.Done();
}

// The value argument is not used; only the name decides what is deleted.
void VRNRBKey::DeleteValue(const std::string& name, const VRNRBValue&) {
  Check();
  VRNRBStore& store = Store();
  VRNRBStore::WriteScope scope(store);
  store.DeleteValue(id_, VRNRBNs::Values, name);
  scope.Done();
}

std::vector<std::pair<std::string, VRNRBValue>> VRNRBKey::GetValues() const {
  Check();
  std::vector<VRNRBStore::Value> values = Store().Values(id_, VRNRBNs::Values);
  std::vector<std::pair<std::string, VRNRBValue>> out;
  out.reserve(values.size());
  for (auto& value : values) {
    out.emplace_back(std::move(value.name), std::move(value.value));
  }
  return out;
}

int64_t VRNRBKey::SearchSubKey(VRNRBConstKeyIterator& iterator, const std::string& filter,
                               bool flag, const std::list<std::string>& attributes) const {
  // Replaces the caller's iterator with a new walk and returns how many subkeys it holds.
  iterator = VRNRBConstKeyIterator(*this, filter, flag, attributes);
  return iterator.Count();
}

VRNRBRootKey::VRNRBRootKey(const std::string& root_key_name, const VRNConnection& connection)
    : VRNRBKey(connection) {
  VRNRBStore::Node node;
  // Root keys are children of node 0; the key keeps the stored spelling of the name, not the
  // caller's.
  if (!Store().FindChild(0, root_key_name, &node)) {
    VRNRB_THROW("the configuration store has no root key \"" + root_key_name + "\"");
  }
  id_ = node.id;
  names_ = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{node.name});
  kind_ = node.kind;
  kind_epoch_ = Store().KindEpoch();
}
