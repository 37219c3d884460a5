/*
 * Implements the common node view. Property reads either scan the slice of a shared read snapshot
 * that a folder walk handed over, or go to the store through the key. Every write goes through the
 * key or the store. FromSnapshot decides on each call, so a view falls back to the store once its
 * snapshot epoch ends or its node is written after the snapshot stamp. Properties are the values
 * of name space VRNRBNs::Values, and derived views reach the node's other name spaces through
 * NsValues, FindNsValue and SetNsValue, which throw when the view names no key.
 */
#include "platform/rb/node_view.h"

#include "platform/osl/strings.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/read_snapshot.h"
#include "platform/rb/store.h"

VRNRBValueMap VRNRB_NodeView::GetProperties() const {
  VRNRBValueMap map;
  if (FromSnapshot()) {
    // The slice [snapshot_first_, snapshot_last_) holds this node's values of every name space, so
    // only entries of the Values name space become properties.
    for (size_t i = snapshot_first_; i < snapshot_last_; ++i) {
      const VRNRBStore::Value& value = snapshot_->values[i];
      if (value.ns == VRNRBNs::Values) map.emplace(value.name, value.value);
    }
    return map;
  }
  for (auto& [name, value] : key_.GetValues()) map.emplace(name, std::move(value));
  return map;
}

void VRNRB_NodeView::SetProperties(const VRNRBValueMap& properties) { key_.SetValues(properties); }

VRNRBValue VRNRB_NodeView::GetProperty(const std::string& name) const {
  VRNRBValue value;
  // Goes through FindProperty, so it answers from a current snapshot when there is one, and turns
  // absence into a VRNRBexception that names the key path.
  if (!FindProperty(name, &value)) {
    VRNRB_THROW(key_.GetKeyPath() + " has no property \"" + name + "\"");
  }
  return value;
}

bool VRNRB_NodeView::FindProperty(const std::string& name, VRNRBValue* value) const {
  // An empty view fails as its key does.
  if (!key_.IsValid()) return key_.HasValue(name);
  // Looking up a property is a lookup in the Values name space. The validity check above keeps an
  // invalid key from reaching FindNsValue, which throws on one.
  return FindNsValue(VRNRBNs::Values, name, nullptr, value);
}

void VRNRB_NodeView::SetProperty(const std::string& name, const VRNRBValue& value) {
  key_.SetValue(name, value);
}

bool VRNRB_NodeView::HasProperty(const std::string& name) const {
  // A null value makes this a presence test; on the store path FindNsValue then gives the store no
  // out-value either.
  return FindProperty(name, nullptr);
}

void VRNRB_NodeView::DeleteProperty(const std::string& name) { key_.DeleteValue(name); }

std::vector<std::pair<std::string, VRNRBValue>> VRNRB_NodeView::NsValues(int ns) const {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  std::vector<std::pair<std::string, VRNRBValue>> out;
  if (FromSnapshot()) {
    for (size_t i = snapshot_first_; i < snapshot_last_; ++i) {
      const VRNRBStore::Value& value = snapshot_->values[i];
      if (value.ns == ns) out.emplace_back(value.name, value.value);
    }
    return out;
  }
  // Outside a current snapshot the store is asked for this node's values of the name space, and
  // the names and values are moved into the pairs.
  std::vector<VRNRBStore::Value> values = key_.GetConnection().Store().Values(key_.GetNodeId(), ns);
  out.reserve(values.size());
  for (auto& value : values) {
    out.emplace_back(std::move(value.name), std::move(value.value));
  }
  return out;
}

bool VRNRB_NodeView::FindNsValue(int ns, const std::string& name, std::string* stored_name,
                                 VRNRBValue* value) const {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  if (FromSnapshot()) {
    // Names compare as the store compares them: without regard to ASCII
    // case.
    for (size_t i = snapshot_first_; i < snapshot_last_; ++i) {
      const VRNRBStore::Value& found = snapshot_->values[i];
      if (found.ns != ns || !StrCmpI(found.name, name)) continue;
      // The first match in slice order wins. *stored_name gets the stored spelling, which may
      // differ in case from name.
      if (stored_name) *stored_name = found.name;
      if (value) *value = found.value;
      return true;
    }
    return false;
  }
  VRNRBStore::Value found;
  // The store gets an out-parameter only when the caller wants the name or the value.
  if (!key_.GetConnection().Store().GetValue(key_.GetNodeId(), ns, name,
                                             stored_name || value ? &found : nullptr)) {
    return false;
  }
  if (stored_name) *stored_name = std::move(found.name);
  if (value) *value = std::move(found.value);
  return true;
}

void VRNRB_NodeView::SetNsValue(int ns, const std::string& name, const VRNRBValue& value) {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  VRNRBStore& store = key_.GetConnection().Store();
  // Done is reached only after SetValue returns without throwing.
  VRNRBStore::WriteScope scope(store);
  store.SetValue(key_.GetNodeId(), ns, name, value);
  scope.Done();
}

void VRNRB_NodeView::SetSnapshot(std::shared_ptr<const VRNRB_ReadSnapshot> snapshot, size_t first,
                                 size_t last) {
  // The snapshot is shared with the other views of the same walk. first and last are a half-open
  // range of snapshot->values and are not checked here.
  snapshot_ = std::move(snapshot);
  snapshot_first_ = first;
  snapshot_last_ = last;
}

bool VRNRB_NodeView::FromSnapshot() const {
  // Current is rechecked on every read: the snapshot's epoch must still be the store's, and this
  // node must not have been written since the snapshot stamp. A view without a snapshot reads the
  // store.
  return snapshot_ && snapshot_->Current(key_.GetConnection().Store(), key_.GetNodeId());
}
