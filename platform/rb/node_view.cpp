#include "platform/rb/node_view.h"

#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

VRNRBValueMap VRNRB_NodeView::GetProperties() const {
  VRNRBValueMap map;
  for (auto& [name, value] : key_.GetValues()) map.emplace(name, value);
  return map;
}

void VRNRB_NodeView::SetProperties(const VRNRBValueMap& properties) { key_.SetValues(properties); }

VRNRBValue VRNRB_NodeView::GetProperty(const std::string& name) const {
  if (!key_.HasValue(name)) {
    VRNRB_THROW(key_.GetKeyPath() + " has no property \"" + name + "\"");
  }
  return key_.GetValue(name);
}

void VRNRB_NodeView::SetProperty(const std::string& name, const VRNRBValue& value) {
  key_.SetValue(name, value);
}

bool VRNRB_NodeView::HasProperty(const std::string& name) const { return key_.HasValue(name); }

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

void VRNRB_NodeView::SetNsValue(int ns, const std::string& name, const VRNRBValue& value) {
  if (!key_.IsValid()) VRNRB_THROW("the object names no store key");
  VRNRBStore& store = key_.GetConnection().Store();
  VRNRBStore::WriteScope scope(store);
  store.SetValue(key_.GetNodeId(), ns, name, value);
  scope.Done();
}
