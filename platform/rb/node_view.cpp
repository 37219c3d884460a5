#include "platform/rb/node_view.h"

#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

VRNRBValueMap VRNRB_NodeView::GetProperties() const {
  VRNRBValueMap map;
  for (auto& [name, value] : key_.GetValues()) map.emplace(name, std::move(value));
  return map;
}

void VRNRB_NodeView::SetProperties(const VRNRBValueMap& properties) { key_.SetValues(properties); }

VRNRBValue VRNRB_NodeView::GetProperty(const std::string& name) const {
  VRNRBValue value;
  if (!FindProperty(name, &value)) {
    VRNRB_THROW(key_.GetKeyPath() + " has no property \"" + name + "\"");
  }
  return value;
}

bool VRNRB_NodeView::FindProperty(const std::string& name, VRNRBValue* value) const {
  // An empty view fails as its key does.
  if (!key_.IsValid()) return key_.HasValue(name);
  return FindNsValue(VRNRBNs::Values, name, nullptr, value);
}

void VRNRB_NodeView::SetProperty(const std::string& name, const VRNRBValue& value) {
  key_.SetValue(name, value);
}

bool VRNRB_NodeView::HasProperty(const std::string& name) const {
  return FindProperty(name, nullptr);
}

void VRNRB_NodeView::DeleteProperty(const std::string& name) { key_.DeleteValue(name); }

std::vector<std::pair<std::string, VRNRBValue>> VRNRB_NodeView::NsValues(int ns) const {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  std::vector<VRNRBStore::Value> values = key_.GetConnection().Store().Values(key_.GetNodeId(), ns);
  std::vector<std::pair<std::string, VRNRBValue>> out;
  out.reserve(values.size());
  for (auto& value : values) {
    out.emplace_back(std::move(value.name), std::move(value.value));
  }
  return out;
}

bool VRNRB_NodeView::FindNsValue(int ns, const std::string& name, std::string* stored_name,
                                 VRNRBValue* value) const {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  VRNRBStore::Value found;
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
  VRNRBStore::WriteScope scope(store);
  store.SetValue(key_.GetNodeId(), ns, name, value);
  scope.Done();
}
