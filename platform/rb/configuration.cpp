/*
 * Maps configurations, their folders and their items onto store nodes: each view holds a key and a
 * shared place recording the schema type and the folder steps below the configuration root, which
 * GetSchema walks along. Lookups by name ask the store for one child and check its kind. Inside a
 * read snapshot, ChildrenRead fetches a folder's children and all their values in two statements
 * and hands each child view its range of the shared values; ReadItems keeps the items' part on the
 * store for other views of the folder while CurrentItems finds it current.
 */
#include "platform/rb/configuration.h"

#include <any>
#include <unordered_map>

#include "platform/rb/key_path.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/read_snapshot.h"
#include "platform/rb/store.h"

namespace {

// Root names: configurations live under the first and their schemas under the second, joined into
// key paths such as configuration-schemas/<type>/<type>.
const char kConfigurations[] = "configurations";
const char kSchemas[] = "configuration-schemas";

// Both plain and class folders count as folders; every folder walk and folder lookup below skips
// any child whose kind fails this test.
bool IsFolderKind(const std::string& kind) {
  return kind == VRNRBKind::Folder || kind == VRNRBKind::Class;
}

// Maps the type text ("__dir__", "__class__") to a node kind; any other text throws, and
// CreateConfigurationFolder calls this before it checks its own key.
std::string FolderKind(const std::string& folder_type) {
  if (folder_type == VRNRB_ConfigurationFolderType::Folder) return VRNRBKind::Folder;
  if (folder_type == VRNRB_ConfigurationFolderType::Class) return VRNRBKind::Class;
  VRNRB_THROW("unknown folder type \"" + folder_type + "\" (use \"" +
              VRNRB_ConfigurationFolderType::Folder + "\" or \"" +
              VRNRB_ConfigurationFolderType::Class + "\")");
}

VRNRBKey ChildKey(const VRNRBKey& parent, const VRNRBStore::Node& node) {
  return VRNRBKeyAccess::Child(parent, node.id, node.name, node.kind);
}

// The place of a folder's sub-folder.
std::shared_ptr<const VRNRB_ConfigurationPlace> SubPlace(const VRNRB_ConfigurationPlace& parent,
                                                         const VRNRBStore::Node& node) {
  // Copies the parent's place and appends one step; e.g. a parent with steps [(DirectorySchema,
  // "a")] and a class child "b" gives [(DirectorySchema, "a"), (ClassSchema, "b")].
  auto place = std::make_shared<VRNRB_ConfigurationPlace>(parent);
  place->steps.emplace_back(node.kind == VRNRBKind::Class ? VRNRB_SchemaType::ClassSchema
                                                          : VRNRB_SchemaType::DirectorySchema,
                            node.name);
  return place;
}

// The child of that name when it has one of the wanted kinds.
bool FindKind(const VRNRBKey& key, const std::string& name, bool folder, VRNRBStore::Node* out) {
  // A child of that name but of the wrong kind counts as absent and leaves *out untouched; e.g.
  // asking for item "x" when "x" is a folder gives false.
  VRNRBStore::Node node;
  if (!key.GetConnection().Store().FindChild(key.GetNodeId(), name, &node)) return false;
  bool match = folder ? IsFolderKind(node.kind) : node.kind == VRNRBKind::Item;
  if (match && out) *out = std::move(node);
  return match;
}

}  // namespace

// ---------------------------------------------------------------- items

VRNRB_ConfigurationItem::VRNRB_ConfigurationItem(
    VRNRBKey key, std::shared_ptr<const VRNRB_ConfigurationPlace> place)
    : VRNRB_NodeView(std::move(key)), place_(std::move(place)) {}

// Starts at configuration-schemas/<type>/<type>, follows one sub-schema per folder step and ends
// at the item's own; e.g. type "net", steps [(DirectorySchema, "a")], item "x" walks net/net, then
// a, then x.
VRNRB_Schema VRNRB_ConfigurationItem::GetSchema() const {
  VRNRBKey root(key_.GetConnection(), VRNRBJoinKeyPath({kSchemas, place_->schema_type,
                                                        place_->schema_type}));
  VRNRB_Schema schema(root);
  for (const auto& [type, name] : place_->steps) schema = schema.GetSubSchema(type, name);
  return schema.GetSubSchema(VRNRB_SchemaType::ItemSchema, GetName());
}

// A stored property wins; only when none is stored does a name matching "__display_name__" under
// StrCmpI read as the item's name.
VRNRBValue VRNRB_ConfigurationItem::GetProperty(const std::string& name) const {
  VRNRBValue value;
  if (FindProperty(name, &value)) return value;
  if (StrCmpI(name, "__display_name__")) return VRNRBValue(GetName());
  return VRNRB_NodeView::GetProperty(name);  // the error of a missing property
}

VRNRB_Attribute VRNRB_ConfigurationItem::GetAttribute(const std::string& name) const {
  if (!key_.IsValid()) VRNRB_THROW("the item names no store key");
  std::string stored_name;
  VRNRBValue value;
  if (!FindNsValue(VRNRBNs::Attributes, name, &stored_name, &value)) {
    VRNRB_THROW("item " + key_.GetKeyPath() + " has no attribute \"" + name + "\"");
  }
  return VRNRB_Attribute(std::move(stored_name), std::move(value));
}

bool VRNRB_ConfigurationItem::HasAttribute(const std::string& name) const {
  if (!key_.IsValid()) VRNRB_THROW("the item names no store key");
  return FindNsValue(VRNRBNs::Attributes, name, nullptr, nullptr);
}

void VRNRB_ConfigurationItem::SetAttribute(const std::string& name, const VRNRBValue& value) {
  SetNsValue(VRNRBNs::Attributes, name, value);
}

// The delete runs in a write scope that reaches Done only after DeleteValue returns.
void VRNRB_ConfigurationItem::DeleteAttribute(const std::string& name) {
  if (!key_.IsValid()) VRNRB_THROW("the item names no store key");
  VRNRBStore& store = key_.GetConnection().Store();
  VRNRBStore::WriteScope scope(store);
  store.DeleteValue(key_.GetNodeId(), VRNRBNs::Attributes, name);
  scope.Done();
}

// The values are copied once into a vector the iterator owns, so the walk sees the attributes as
// they were at this call.
VRNRB_AttributeIterator VRNRB_ConfigurationItem::AttributeBegin() const {
  std::vector<std::pair<std::string, VRNRBValue>> values = NsValues(VRNRBNs::Attributes);
  std::vector<VRNRB_Attribute> attributes;
  attributes.reserve(values.size());
  for (auto& [name, value] : values) attributes.emplace_back(std::move(name), std::move(value));
  return VRNRB_AttributeIterator(std::move(attributes));
}

// ---------------------------------------------------------------- folders

VRNRB_ConfigurationFolder::VRNRB_ConfigurationFolder(
    VRNRBKey key, std::shared_ptr<const VRNRB_ConfigurationPlace> place)
    : VRNRB_NodeView(std::move(key)), place_(std::move(place)) {}

std::string VRNRB_ConfigurationFolder::GetType() const {
  return key_.GetKind() == VRNRBKind::Class ? VRNRB_ConfigurationFolderType::Class
                                            : VRNRB_ConfigurationFolderType::Folder;
}

// The item's schema walk without its last step; a configuration's root folder, which has no steps,
// gets the schema root itself.
VRNRB_Schema VRNRB_ConfigurationFolder::GetSchema() const {
  VRNRBKey root(key_.GetConnection(), VRNRBJoinKeyPath({kSchemas, place_->schema_type,
                                                        place_->schema_type}));
  VRNRB_Schema schema(root);
  for (const auto& [type, name] : place_->steps) schema = schema.GetSubSchema(type, name);
  return schema;
}

bool VRNRB_ConfigurationFolder::HasConfigurationFolder(const std::string& name) const {
  return FindKind(key_, name, true, nullptr);
}

VRNRB_ConfigurationFolder VRNRB_ConfigurationFolder::GetConfigurationFolder(
    const std::string& name) const {
  VRNRBStore::Node node;
  if (!FindKind(key_, name, true, &node)) {
    VRNRB_THROW("folder " + key_.GetKeyPath() + " has no sub-folder \"" + name + "\"");
  }
  return VRNRB_ConfigurationFolder(ChildKey(key_, node), SubPlace(*place_, node));
}

// An existing child of the same kind is opened as it is; e.g. ("__dir__", "a") when "a" is a class
// child throws, since "class" differs from "folder".
VRNRB_ConfigurationFolder VRNRB_ConfigurationFolder::CreateConfigurationFolder(
    const std::string& folder_type, const std::string& name) {
  std::string kind = FolderKind(folder_type);
  if (!key_.IsValid()) VRNRB_THROW("the folder names no store key");
  bool created = false;
  VRNRBStore::Node node =
      key_.GetConnection().Store().OpenOrCreateChild(key_.GetNodeId(), name, kind, &created);
  if (!created && node.kind != kind) {
    VRNRB_THROW("folder " + key_.GetKeyPath() + " already has a " + node.kind + " \"" +
                node.name + "\"");
  }
  return VRNRB_ConfigurationFolder(ChildKey(key_, node), SubPlace(*place_, node));
}

void VRNRB_ConfigurationFolder::DeleteConfigurationFolder(const std::string& name) {
  VRNRBStore::Node node;
  // Nothing when the name is absent or names an item; otherwise the whole subtree goes.
  if (!FindKind(key_, name, true, &node)) return;
  VRNRBStore& store = key_.GetConnection().Store();
  VRNRBStore::WriteScope scope(store);
  store.DeleteSubtree(node.id);
  scope.Done();
}

// Inside a read snapshot each sub-folder view is handed its range of the shared values; otherwise
// the views come straight from Children and carry no snapshot.
void VRNRB_ConfigurationFolder::GetConfigurationFolders(VRNRB_ConfigurationFolderList& out) const {
  if (!key_.IsValid()) VRNRB_THROW("the folder names no store key");
  out.clear();
  if (std::shared_ptr<const VRNRB_FolderRead> read = ChildrenRead(nullptr)) {
    for (size_t i = 0; i < read->children.size(); ++i) {
      const VRNRBStore::Node& node = read->children[i];
      if (!IsFolderKind(node.kind)) continue;
      VRNRB_ConfigurationFolder& sub = out.emplace_back(ChildKey(key_, node), SubPlace(*place_, node));
      sub.SetSnapshot(read->values, read->ranges[i].first, read->ranges[i].second);
    }
    return;
  }
  for (VRNRBStore::Node& node : key_.GetConnection().Store().Children(key_.GetNodeId())) {
    if (!IsFolderKind(node.kind)) continue;
    out.emplace_back(ChildKey(key_, node), SubPlace(*place_, node));
  }
}

// Null when the store has no read epoch; the kept read of the non-item children is reused when
// still current and no items are wanted; otherwise children and values are read afresh.
std::shared_ptr<const VRNRB_FolderRead> VRNRB_ConfigurationFolder::ChildrenRead(
    VRNRB_FolderRead* items) const {
  VRNRBStore& store = key_.GetConnection().Store();
  const uint64_t epoch = VRNRB_ReadSnapshot::ReadEpoch(store);
  if (epoch == 0) return nullptr;
  if (!items && children_read_ && children_read_->Current(store, key_.GetNodeId())) {
    return children_read_;
  }
  // Inside the session's transaction the sub-folders alone are not worth
  // reading every child's values for: that read is made for the items.
  if (!items && !store.InReadOnlyRead()) return nullptr;
  // The stamp is the baseline WrittenSince later compares against, so it is taken before anything
  // is read.
  const uint64_t stamp = store.WriteStamp();
  std::vector<VRNRBStore::Node> children = store.Children(key_.GetNodeId());
  // Each child goes to the items' part or to the others', with the index
  // of its range there.
  auto others = std::make_shared<VRNRB_FolderRead>();
  VRNRB_FolderRead item_part;
  auto other_values = std::make_shared<VRNRB_ReadSnapshot>();
  auto item_values = std::make_shared<VRNRB_ReadSnapshot>();
  others->epoch = item_part.epoch = other_values->epoch = item_values->epoch = epoch;
  others->stamp = item_part.stamp = other_values->stamp = item_values->stamp = stamp;
  // place[i] is the part child i went to and its index there; e.g. children A item, B folder, C
  // item give (items,0), (others,0), (items,1).
  std::vector<std::pair<VRNRB_FolderRead*, size_t>> place;
  place.reserve(children.size());
  for (VRNRBStore::Node& node : children) {
    VRNRB_FolderRead& part = node.kind == VRNRBKind::Item ? item_part : *others;
    place.emplace_back(&part, part.children.size());
    part.children.push_back(std::move(node));
  }
  others->ranges.assign(others->children.size(), {0, 0});
  item_part.ranges.assign(item_part.children.size(), {0, 0});
  auto values_of = [&](const VRNRB_FolderRead* part) -> std::vector<VRNRBStore::Value>& {
    return part == &item_part ? item_values->values : other_values->values;
  };
  auto id_of = [&](size_t i) { return place[i].first->children[place[i].second].id; };
  // Opens an empty range at the current end of that part's values; a child with no values keeps
  // it.
  auto start = [&](size_t i) {
    const size_t at = values_of(place[i].first).size();
    place[i].first->ranges[place[i].second] = {at, at};
  };
  // The values come child by child in the children's order. A value of a
  // child that is not the current one or one after it (children of equal
  // seq, which the two statements may order apart) leaves the walk to
  // read the store.
  size_t child = 0;
  bool aligned = true;
  if (!place.empty()) start(0);
  // E.g. children A item, B folder, C item and values A1, A2, B1, C1 give item values [A1, A2, C1]
  // with ranges A (0,2), C (2,3), and other values [B1] with B (0,1).
  store.ChildValues(key_.GetNodeId(), [&](int64_t node, VRNRBStore::Value&& value) {
    if (!aligned) return;
    // Children skipped here had no values and keep the empty range start gave them.
    while (child < place.size() && id_of(child) != node) {
      if (++child < place.size()) start(child);
    }
    if (child == place.size()) {
      aligned = false;
      return;
    }
    std::vector<VRNRBStore::Value>& values = values_of(place[child].first);
    values.push_back(std::move(value));
    place[child].first->ranges[place[child].second].second = values.size();
  });
  // A misaligned walk discards everything: children_read_ stays as it was and null tells the
  // caller no snapshot read was made.
  if (!aligned) return nullptr;
  // The children after the last one with values still need their empty ranges.
  for (++child; child < place.size(); ++child) start(child);
  others->values = std::move(other_values);
  // Only the non-item part is kept on the folder; the items' part goes to the caller, and only
  // ReadItems keeps it.
  children_read_ = others;
  if (items) {
    item_part.values = std::move(item_values);
    *items = std::move(item_part);
  }
  return others;
}

std::optional<VRNRB_ConfigurationFolder> VRNRB_ConfigurationFolder::FindConfigurationFolder(
    const std::string& name) const {
  VRNRBStore::Node node;
  if (!FindKind(key_, name, true, &node)) return std::nullopt;
  return VRNRB_ConfigurationFolder(ChildKey(key_, node), SubPlace(*place_, node));
}

// The epoch and stamp as ChildrenRead took them decide, in CurrentItems, whether this read still
// holds.
struct VRNRB_ConfigurationFolder::ItemsRead {
  uint64_t epoch = 0;
  uint64_t stamp = 0;
  std::vector<VRNRB_ConfigurationItem> items;
  std::unordered_map<VRNNoCaseString, size_t, VRNNoCaseStringHash> by_name;
};

// items_read_ is cleared before a fresh read, so a stale kept read or a failed ChildrenRead leaves
// the folder with nothing kept.
void VRNRB_ConfigurationFolder::ReadItems() const {
  if (!key_.IsValid()) VRNRB_THROW("the folder names no store key");
  VRNRBStore& store = key_.GetConnection().Store();
  // Another view of this folder may have read them already.
  if (const std::any* kept = store.KeptRead(key_.GetNodeId())) {
    // any_cast gives null unless the kept value is exactly a shared_ptr<const ItemsRead>, the type
    // KeepRead below stores.
    if (auto* read = std::any_cast<std::shared_ptr<const ItemsRead>>(kept)) {
      items_read_ = *read;
      if (CurrentItems()) return;
    }
  }
  items_read_ = nullptr;
  VRNRB_FolderRead read;
  if (!ChildrenRead(&read)) return;
  auto items = std::make_shared<ItemsRead>();
  items->epoch = read.epoch;
  items->stamp = read.stamp;
  items->items.reserve(read.children.size());
  items->by_name.reserve(read.children.size());
  for (size_t i = 0; i < read.children.size(); ++i) {
    // The index is the item's position before it is appended; emplace keeps the first of two names
    // VRNNoCaseString treats as equal.
    items->by_name.emplace(read.children[i].name, items->items.size());
    VRNRB_ConfigurationItem& item =
        items->items.emplace_back(ChildKey(key_, read.children[i]), place_);
    item.SetSnapshot(read.values, read.ranges[i].first, read.ranges[i].second);
  }
  items_read_ = std::move(items);
  store.KeepRead(key_.GetNodeId(), items_read_);
}

// Current only while the store's snapshot epoch is the one the read was made in and nothing was
// written under this node since its stamp.
const VRNRB_ConfigurationFolder::ItemsRead* VRNRB_ConfigurationFolder::CurrentItems() const {
  if (!items_read_) return nullptr;
  const VRNRBStore& store = key_.GetConnection().Store();
  if (items_read_->epoch == 0 || items_read_->epoch != store.SnapshotEpoch() ||
      store.WrittenSince(key_.GetNodeId(), items_read_->stamp)) {
    return nullptr;
  }
  return items_read_.get();
}

// From a current read the item comes with its snapshot; otherwise one store lookup gives a view
// without one.
std::optional<VRNRB_ConfigurationItem> VRNRB_ConfigurationFolder::FindConfigurationItem(
    const std::string& name) const {
  if (const ItemsRead* read = CurrentItems()) {
    auto found = read->by_name.find(VRNNoCaseString(name));
    if (found == read->by_name.end()) return std::nullopt;
    return read->items[found->second];
  }
  VRNRBStore::Node node;
  if (!FindKind(key_, name, false, &node)) return std::nullopt;
  return VRNRB_ConfigurationItem(ChildKey(key_, node), place_);
}

bool VRNRB_ConfigurationFolder::HasConfigurationItem(const std::string& name) const {
  if (const ItemsRead* read = CurrentItems()) return read->by_name.count(VRNNoCaseString(name)) > 0;
  return FindKind(key_, name, false, nullptr);
}

VRNRB_ConfigurationItem VRNRB_ConfigurationFolder::GetConfigurationItem(
    const std::string& name) const {
  if (const ItemsRead* read = CurrentItems()) {
    auto found = read->by_name.find(VRNNoCaseString(name));
    if (found == read->by_name.end()) {
      VRNRB_THROW("folder " + key_.GetKeyPath() + " has no item \"" + name + "\"");
    }
    return read->items[found->second];
  }
  VRNRBStore::Node node;
  if (!FindKind(key_, name, false, &node)) {
    VRNRB_THROW("folder " + key_.GetKeyPath() + " has no item \"" + name + "\"");
  }
  return VRNRB_ConfigurationItem(ChildKey(key_, node), place_);
}

VRNRB_ConfigurationItem VRNRB_ConfigurationFolder::CreateConfigurationItem(const std::string& name) {
  bool created = false;
  return OpenOrCreateConfigurationItem(name, &created);
}

VRNRB_ConfigurationItem VRNRB_ConfigurationFolder::OpenOrCreateConfigurationItem(
    const std::string& name, bool* created) {
  if (!key_.IsValid()) VRNRB_THROW("the folder names no store key");
  // The created node names the item: it need not be looked up again.
  VRNRBStore::Node node = key_.GetConnection().Store().OpenOrCreateChild(
      key_.GetNodeId(), name, VRNRBKind::Item, created);
  // An existing child of another kind throws; e.g. a folder "x" and CreateConfigurationItem("x").
  if (!*created && node.kind != VRNRBKind::Item) {
    VRNRB_THROW("folder " + key_.GetKeyPath() + " already has a " + node.kind + " \"" +
                node.name + "\"");
  }
  return VRNRB_ConfigurationItem(ChildKey(key_, node), place_);
}

void VRNRB_ConfigurationFolder::DeleteConfigurationItem(const std::string& name) {
  VRNRBStore::Node node;
  if (!FindKind(key_, name, false, &node)) return;
  VRNRBStore& store = key_.GetConnection().Store();
  VRNRBStore::WriteScope scope(store);
  store.DeleteSubtree(node.id);
  scope.Done();
}

// Three paths: a current kept read, a fresh snapshot read that is not kept, or the store's
// children filtered to items, with no snapshots.
VRNRB_ConfigurationItemIterator VRNRB_ConfigurationFolder::ItemBegin() const {
  if (!key_.IsValid()) VRNRB_THROW("the folder names no store key");
  if (const ItemsRead* read = CurrentItems()) return VRNRB_ConfigurationItemIterator(read->items);
  std::vector<VRNRB_ConfigurationItem> items;
  VRNRB_FolderRead read;
  if (ChildrenRead(&read)) {
    items.reserve(read.children.size());
    for (size_t i = 0; i < read.children.size(); ++i) {
      VRNRB_ConfigurationItem& item = items.emplace_back(ChildKey(key_, read.children[i]), place_);
      item.SetSnapshot(read.values, read.ranges[i].first, read.ranges[i].second);
    }
    return VRNRB_ConfigurationItemIterator(std::move(items));
  }
  std::vector<VRNRBStore::Node> children = key_.GetConnection().Store().Children(key_.GetNodeId());
  items.reserve(children.size());
  for (VRNRBStore::Node& node : children) {
    if (node.kind == VRNRBKind::Item) items.emplace_back(ChildKey(key_, node), place_);
  }
  return VRNRB_ConfigurationItemIterator(std::move(items));
}

// ---------------------------------------------------------------- configurations

VRNRB_Configuration::VRNRB_Configuration(const VRNRB_ComponentID& component_id,
                                         const VRNConnection& connection) {
  // The split names must be exactly "configurations", the schema type and the name; e.g.
  // ["configurations", "net", "main"] gives type "net" and name "main", while a deeper folder is
  // refused.
  bool absolute = false;
  std::vector<std::string> names = VRNRBSplitKeyPath(component_id.GetKeyPath(), &absolute);
  if (!absolute || names.size() != 3 || !StrCmpI(names[0], kConfigurations)) {
    VRNRB_THROW("\"" + component_id.GetText() +
                "\" is not the id of a configuration (" + VRNRBKeyPathPrefix() +
                "/configurations/<schema type>/<name>)");
  }
  VRNRBKey key(connection, component_id.GetKeyPath());
  // Only a folder or class node is a configuration; an item at that path throws.
  if (!IsFolderKind(key.GetKind())) {
    VRNRB_THROW(key.GetKeyPath() + " is not a configuration (its kind is " + key.GetKind() + ")");
  }
  key_ = key;
  auto place = std::make_shared<VRNRB_ConfigurationPlace>();
  // The root's place: the component id is the key's path with its third name as name part, the
  // second name is the schema type, and steps stay empty.
  place->component_id = VRNRB_ComponentID(key.GetKeyPath());
  place->component_id.SetName(key.GetNames()[2]);
  place->schema_type = key.GetNames()[1];
  place_ = std::move(place);
}

VRNRB_Configurations::VRNRB_Configurations(const VRNConnection& connection)
    : connection_(connection) {}

// A missing type key gives false without creating it; a child of that name that is not a folder
// does not count.
bool VRNRB_Configurations::HasConfiguration(const VRNRB_ConfigurationData& data) const {
  VRNRBRootKey root(kConfigurations, connection_);
  if (!root.HasSubkey(data.schema_type)) return false;
  VRNRBStore::Node node;
  return FindKind(root.GetSubkey(data.schema_type), data.name, true, &node);
}

// The type key is created when missing, in the same write scope; an existing child of that name,
// of any kind, throws before Done.
VRNRB_Configuration VRNRB_Configurations::CreateConfiguration(const VRNRB_ConfigurationData& data) {
  VRNRBRootKey root(kConfigurations, connection_);
  VRNRBStore& store = connection_.Store();
  VRNRBStore::WriteScope scope(store);
  VRNRBKey type = root.CreateSubkey(data.schema_type);
  VRNRBStore::Node node;
  if (store.FindChild(type.GetNodeId(), data.name, &node)) {
    VRNRB_THROW("configuration " + data.name + " of type " + data.schema_type + " already exists");
  }
  store.CreateChild(type.GetNodeId(), data.name, VRNRBKind::Folder);
  scope.Done();
  return VRNRB_Configuration(
      VRNRB_ComponentID(VRNRBJoinKeyPath({kConfigurations, data.schema_type, data.name})),
      connection_);
}

void VRNRB_Configurations::DeleteConfiguration(const VRNRB_ConfigurationData& data) {
  VRNRBRootKey root(kConfigurations, connection_);
  if (!root.HasSubkey(data.schema_type)) return;
  root.GetSubkey(data.schema_type).DeleteSubkey(data.name);
}

// Only folder and class children count; a missing type gives an empty list.
std::list<std::string> VRNRB_Configurations::GetConfigurationNames(
    const std::string& schema_type) const {
  std::list<std::string> names;
  VRNRBRootKey root(kConfigurations, connection_);
  if (!root.HasSubkey(schema_type)) return names;
  VRNRBKey type = root.GetSubkey(schema_type);
  for (VRNRBStore::Node& node : connection_.Store().Children(type.GetNodeId())) {
    if (IsFolderKind(node.kind)) names.push_back(node.name);
  }
  return names;
}
