/*
 * Implements schemas as node views whose store kind marks them as directory, class, item or
 * attribute schemas. Every sub-schema call first maps the schema type to a store kind with
 * VRNRBSchemaKind, which throws on unknown types, and then works on this node's children of that
 * kind. ReadSubSchemas reads one or two levels of sub-schemas inside a read transaction. It fills
 * their properties from a few bulk value calls rather than one call per node. Optional values and
 * validators live in their own name spaces of the schema node.
 */
#include "platform/rb/schema.h"

#include <unordered_map>

#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

namespace {

// The schema on a child node of the key.
VRNRB_Schema ChildSchema(const VRNRBKey& key, const VRNRBStore::Node& node) {
  // Builds the child key from the node's id, name and kind without another store lookup.
  return VRNRB_Schema(VRNRBKeyAccess::Child(key, node.id, node.name, node.kind));
}
// The same of a node read for it alone: its texts move into the key.
VRNRB_Schema ChildSchema(const VRNRBKey& key, VRNRBStore::Node&& node) {
  return VRNRB_Schema(
      VRNRBKeyAccess::Child(key, node.id, std::move(node.name), std::move(node.kind)));
}

}  // namespace

std::string VRNRBSchemaKind(const std::string& type) {
  // The generic attribute type and each concrete attribute type all map to the single
  // attribute-schema kind. CreateSubSchema keeps a concrete type in the "attribute-type" property.
  if (type == VRNRB_SchemaType::DirectorySchema) return VRNRBKind::DirectorySchema;
  if (type == VRNRB_SchemaType::ClassSchema) return VRNRBKind::ClassSchema;
  if (type == VRNRB_SchemaType::ItemSchema) return VRNRBKind::ItemSchema;
  if (type == VRNRB_SchemaType::AttributeSchema || type == VRNRB_AttributeType::FreeAttribute ||
      type == VRNRB_AttributeType::ListAttribute ||
      type == VRNRB_AttributeType::EditableListAttribute) {
    return VRNRBKind::AttributeSchema;
  }
  VRNRB_THROW("unknown schema type \"" + type + "\"");
}

VRNRB_Schema::VRNRB_Schema(const VRNRB_ComponentID& component_id, const VRNConnection& connection)
    : VRNRB_NodeView(VRNRBKey(connection, component_id.GetKeyPath())) {}

std::string VRNRB_Schema::GetType() const {
  // A kind outside the four schema kinds gives an empty type rather than an error.
  std::string kind = key_.GetKind();
  if (kind == VRNRBKind::DirectorySchema || kind == VRNRBKind::ClassSchema ||
      kind == VRNRBKind::ItemSchema || kind == VRNRBKind::AttributeSchema) {
    return kind;
  }
  return "";
}

VRNRB_ComponentID VRNRB_Schema::GetComponentID() const {
  return VRNRB_ComponentID(key_.GetKeyPath());
}

std::string VRNRB_Schema::GetAttributeType() const {
  // Empty when the property is absent, as for attribute schemas created with the generic attribute
  // type.
  if (key_.HasValue("attribute-type")) return key_.GetValue("attribute-type").ToString();
  return "";
}

bool VRNRB_Schema::HasSubSchema(const std::string& type, const std::string& name) const {
  // The type is mapped before the validity check, so an unknown type throws even on an empty
  // schema.
  std::string kind = VRNRBSchemaKind(type);
  VRNRBStore::Node node;
  if (!key_.IsValid()) VRNRB_THROW("an empty schema has no sub-schemas");
  // A child of that name but of another kind counts as absent.
  return key_.GetConnection().Store().FindChild(key_.GetNodeId(), name, &node) && node.kind == kind;
}

VRNRB_Schema VRNRB_Schema::GetSubSchema(const std::string& type, const std::string& name) const {
  std::string kind = VRNRBSchemaKind(type);
  if (!key_.IsValid()) VRNRB_THROW("an empty schema has no sub-schemas");
  VRNRBStore::Node node;
  if (!key_.GetConnection().Store().FindChild(key_.GetNodeId(), name, &node) || node.kind != kind) {
    VRNRB_THROW("schema " + key_.GetKeyPath() + " has no " + kind + " \"" + name + "\"");
  }
  return ChildSchema(key_, node);
}

VRNRB_Schema VRNRB_Schema::CreateSubSchema(const std::string& type, const std::string& name) {
  std::string kind = VRNRBSchemaKind(type);
  if (!key_.IsValid()) VRNRB_THROW("an empty schema cannot hold sub-schemas");
  VRNRBStore& store = key_.GetConnection().Store();
  VRNRBStore::Node node;
  // An existing child of the same kind is returned as it is, so repeated creation is harmless. A
  // child of another kind throws, naming its kind and stored spelling.
  if (store.FindChild(key_.GetNodeId(), name, &node)) {
    if (node.kind != kind) {
      VRNRB_THROW("schema " + key_.GetKeyPath() + " already has a " + node.kind + " \"" +
                  node.name + "\"");
    }
    return ChildSchema(key_, node);
  }
  // Creating the child and setting its attribute type share one write scope, and Done is reached
  // only when both return.
  VRNRBStore::WriteScope scope(store);
  VRNRB_Schema schema = ChildSchema(key_, store.CreateChild(key_.GetNodeId(), name, kind));
  // For example, type ListAttribute maps to the attribute-schema kind but differs from
  // AttributeSchema, so "attribute-type" is set to "ListAttribute"'s type text.
  if (kind == VRNRBKind::AttributeSchema && type != VRNRB_SchemaType::AttributeSchema) {
    schema.SetProperty("attribute-type", VRNRBValue(type));
  }
  scope.Done();
  return schema;
}

void VRNRB_Schema::DeleteSubSchema(const std::string& type, const std::string& name) {
  // A missing sub-schema, or a child of another kind, is left alone. An unknown type still throws
  // inside HasSubSchema.
  if (!HasSubSchema(type, name)) return;
  key_.DeleteSubkey(name);
}

void VRNRB_Schema::GetSubSchemas(const std::string& type, VRNRB_SchemaList& out) const {
  std::string kind = VRNRBSchemaKind(type);
  if (!key_.IsValid()) VRNRB_THROW("an empty schema has no sub-schemas");
  // The list is cleared only after the checks pass, so a throw leaves the caller's list as it was.
  out.clear();
  for (VRNRBStore::Node& node : key_.GetConnection().Store().ChildrenOfKind(key_.GetNodeId(), kind)) {
    out.push_back(ChildSchema(key_, node));
  }
}

std::vector<VRNRB_SchemaRead> VRNRB_Schema::ReadSubSchemas(
    const std::string& type, const std::string& sub_type,
    const std::vector<std::string>& sub_properties, bool properties) const {
  const std::string kind = VRNRBSchemaKind(type);
  // An empty sub_type means one level only. Otherwise the second kind is mapped here too, so an
  // unknown sub-type throws before anything is read.
  const std::string sub_kind = sub_type.empty() ? std::string() : VRNRBSchemaKind(sub_type);
  if (!key_.IsValid()) VRNRB_THROW("an empty schema has no sub-schemas");
  // The read transaction spans the whole method, so the node lists and the later value calls run
  // within one read.
  VRNRBTransaction read(key_.GetConnection(), VRNRBTransaction::Kind::kRead);
  VRNRBStore& store = key_.GetConnection().Store();
  const int64_t id = key_.GetNodeId();
  std::vector<VRNRB_SchemaRead> out;
  // Where each node read lies in `out`: its index there, and for a node of
  // the second level its index among its parent's subs. Kept only when
  // properties are read.
  std::unordered_map<int64_t, std::pair<size_t, size_t>> place;
  // Marks a place that is a first-level entry rather than an index into subs.
  constexpr size_t kTop = static_cast<size_t>(-1);
  // The map is filled only when some properties will be read, because add_property is its only
  // user.
  const bool placed = properties || !sub_properties.empty();
  if (sub_kind.empty()) {
    for (VRNRBStore::Node& node : store.ChildrenOfKind(id, kind)) {
      if (placed) place.emplace(node.id, std::make_pair(out.size(), kTop));
      // The place entry is made before push_back, so out.size() is the new entry's index.
      out.push_back(VRNRB_SchemaRead{ChildSchema(key_, std::move(node)), {}, {}});
    }
  } else {
    for (VRNRBStore::NodeWithChildren& read : store.ChildrenWithTheirs(id, kind, sub_kind)) {
      const size_t top = out.size();
      if (placed) place.emplace(read.node.id, std::make_pair(top, kTop));
      VRNRB_SchemaRead& above =
          out.emplace_back(VRNRB_SchemaRead{ChildSchema(key_, std::move(read.node)), {}, {}});
      above.subs.reserve(read.children.size());
      for (VRNRBStore::Node& node : read.children) {
        if (placed) place.emplace(node.id, std::make_pair(top, above.subs.size()));
        // Second-level schemas are children of the first-level schema's key, so their key paths
        // run through it.
        above.subs.push_back(
            VRNRB_SchemaRead{ChildSchema(above.schema.GetKey(), std::move(node)), {}, {}});
      }
    }
  }
  // Grandchild values are asked for only when a second level was requested and at least one
  // first-level schema was found.
  const bool second = !sub_kind.empty() && !out.empty();
  auto add_property = [&](int64_t node, VRNRBStore::Value&& value) {
    // Only plain values become properties; values of other name spaces and of nodes not in the map
    // are skipped.
    if (value.ns != VRNRBNs::Values) return;
    auto found = place.find(node);
    if (found == place.end()) return;
    const auto [top, sub] = found->second;
    // Example: a place of (2, kTop) fills out[2], and (2, 0) fills the first sub of out[2].
    VRNRB_SchemaRead& schema = sub == kTop ? out[top] : out[top].subs[sub];
    schema.properties.emplace(std::move(value.name), std::move(value.value));
  };
  // ChildValues is called once for the first level, and GrandChildValues once per name in
  // sub_properties. The number of store calls therefore depends on the number of names, not on the
  // number of schemas.
  if (properties && !out.empty()) store.ChildValues(id, add_property);
  if (second) {
    for (const std::string& name : sub_properties) {
      store.GrandChildValues(id, kind, name, add_property);
    }
  }
  return out;
}

void VRNRB_Schema::AddOptionalValue(const VRNRBValue& value, const std::string& label) {
  // The value's ToString text becomes the name in the Optional name space, and the label is the
  // stored value.
  SetNsValue(VRNRBNs::Optional, value.ToString(), VRNRBValue(label));
}

std::vector<std::pair<std::string, std::string>> VRNRB_Schema::GetOptionalValues() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, value] : NsValues(VRNRBNs::Optional)) out.emplace_back(name, value.ToString());
  return out;
}

void VRNRB_Schema::SetValidator(const std::string& name,
                                const std::map<std::string, std::string>& spec) {
  std::vector<std::string> items;
  // std::map yields the items in key order; e.g. {"max":"5","min":"1"} is stored as the list
  // ["max=5","min=1"].
  for (const auto& [key, value] : spec) items.push_back(key + "=" + value);
  SetNsValue(VRNRBNs::Validators, name, VRNRBValue(items));
}

std::vector<std::pair<std::string, std::map<std::string, std::string>>>
VRNRB_Schema::GetValidators() const {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> out;
  for (auto& [name, value] : NsValues(VRNRBNs::Validators)) {
    std::map<std::string, std::string> spec;
    // A validator stored as a single value rather than a list is read as a one-item list.
    std::vector<std::string> items =
        value.GetType() == VRNRBValue::Type::List ? value.GetList()
                                                  : std::vector<std::string>{value.ToString()};
    for (const std::string& item : items) {
      // Each item splits at its first '=': "a=b=c" gives key "a" with value "b=c", and "required"
      // maps to itself. A repeated key keeps its last item.
      size_t eq = item.find('=');
      if (eq == std::string::npos) spec[item] = item;
      else spec[item.substr(0, eq)] = item.substr(eq + 1);
    }
    out.emplace_back(name, std::move(spec));
  }
  return out;
}
