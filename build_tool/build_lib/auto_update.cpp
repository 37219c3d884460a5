#include "build_tool/build_lib/auto_update.h"

#include <ostream>
#include <unordered_map>

#include "build_tool/build_lib/build_log.h"
#include "config_utility/build_names.h"
#include "platform/osl/log.h"

namespace {

using build_log::Log;

// The sub-schemas of one type (one read for all of them), in store order
// and by name; the names lead into the list, whose elements stay where
// they are when the whole is moved.
struct SubSchemaMap {
  SubSchemaMap() = default;
  SubSchemaMap(const SubSchemaMap&) = delete;  // a copy's names would lead into this list
  SubSchemaMap& operator=(const SubSchemaMap&) = delete;
  SubSchemaMap(SubSchemaMap&&) = default;

  VRNRB_SchemaList in_order;
  std::unordered_map<VRNNoCaseString, const VRNRB_Schema*, VRNNoCaseStringHash> by_name;

  const VRNRB_Schema* Find(const std::string& name) const {
    auto found = by_name.find(VRNNoCaseString(name));
    return found == by_name.end() ? nullptr : found->second;
  }
  const VRNRB_Schema& At(const std::string& name) const { return *by_name.at(VRNNoCaseString(name)); }
};

SubSchemaMap SubSchemas(const VRNRB_Schema& schema, const std::string& type) {
  SubSchemaMap out;
  schema.GetSubSchemas(type, out.in_order);
  out.by_name.reserve(out.in_order.size());
  for (const VRNRB_Schema& sub : out.in_order) out.by_name.emplace(sub.GetName(), &sub);
  return out;
}

VRNSubSchemaNames NamesOf(const SubSchemaMap& map) {
  VRNSubSchemaNames names;
  names.reserve(map.by_name.size());
  for (const auto& entry : map.by_name) names.insert(entry.first);
  return names;
}

// The schema's properties, without "display-name" when the target has
// "class-id", that the target lacks or holds with another value.
VRNRBValueMap PropertiesToCopy(VRNRBValueMap properties, const VRNRB_NodeView& target) {
  // Nothing to copy: the target's own need not be read.
  if (properties.empty()) return properties;
  VRNRBValueMap present = target.GetProperties();
  if (present.count(VRNNoCaseString("class-id"))) properties.erase(VRNNoCaseString("display-name"));
  for (auto it = properties.begin(); it != properties.end();) {
    auto have = present.find(it->first);
    // Setting a property to the value it has changes nothing (a value set
    // again keeps its place and first spelling), so it is left out.
    if (have != present.end() && have->second == it->second) {
      it = properties.erase(it);
    } else {
      ++it;
    }
  }
  return properties;
}

void CheckItems(const std::vector<VRNRB_ConfigurationItem>& items,
                const VRNItemSchemas::Folder& item_schemas, bool skip_without_schema) {
  for (VRNRB_ConfigurationItem item : items) {
    std::shared_ptr<const VRNRB_SchemaRead> schema = item_schemas.Find(item.GetName());
    if (!schema) {
      // Only a Class folder keeps items without a schema; they are left as
      // they are.
      if (skip_without_schema) Log("No schema for item " + item.GetName() + ", left as it is");
      continue;
    }
    CheckItem(item, *schema);
  }
}

// The items with their attributes, read at once; the walk after the
// automatic update finds the same read (VRNRB_ConfigurationFolder::ReadItems)
// while it stays current.
std::vector<VRNRB_ConfigurationItem> ItemsOf(const VRNRB_ConfigurationFolder& folder) {
  folder.ReadItems();
  return std::vector<VRNRB_ConfigurationItem>(folder.ItemBegin(), folder.ItemEnd());
}

// A child the schema would have added: a name that no extraction could
// write back is refused instead (the configuration itself is the root
// folder, whose child may not be named "root").
void CheckNewChildName(const VRNRB_ConfigurationFolder& folder, const std::string& name,
                       const char* what) {
  CheckExtractableName(name, what, "the schema of folder " + folder.GetName(),
                       dynamic_cast<const VRNRB_Configuration*>(&folder) != nullptr);
}

}  // namespace

// ---------------------------------------------------------------- collect

void CollectItemsWithoutSchema::operator()(const VRNRB_ConfigurationItem& item) {
  if (item_schemas_.count(VRNNoCaseString(item.GetName()))) return;
  Log("Deleting " + VRNRB_SchemaType::ItemSchema + " " + item.GetName() + " from " + parent_name_);
  names_.push_back(item.GetName());
}

void CollectFoldersWithoutSchema::operator()(const VRNRB_ConfigurationFolder& folder) {
  const bool is_class = folder.GetType() == VRNRB_ConfigurationFolderType::Class;
  const VRNSubSchemaNames& keep = is_class ? class_schemas_ : directory_schemas_;
  if (keep.count(VRNNoCaseString(folder.GetName()))) return;
  const std::string& type = is_class ? VRNRB_SchemaType::ClassSchema
                                     : VRNRB_SchemaType::DirectorySchema;
  Log("Deleting " + type + " " + folder.GetName() + " from " + parent_name_);
  names_.push_back(folder.GetName());
}

void CollectAttributesWithoutSchema::operator()(const VRNRB_Attribute& attribute) {
  if (attribute_schemas_.count(VRNNoCaseString(attribute.GetName()))) return;
  Log("Deleting " + VRNRB_SchemaType::AttributeSchema + " " + attribute.GetName() + " from " +
      parent_name_);
  names_.push_back(attribute.GetName());
}

// ---------------------------------------------------------------- remove, add

void RemoveItem(VRNRB_ConfigurationFolder& folder, const std::string& name) {
  Log("Delete item " + name);
  folder.DeleteConfigurationItem(name);
}

void RemoveFolder(VRNRB_ConfigurationFolder& folder, const std::string& name) {
  Log("Delete folder " + name);
  folder.DeleteConfigurationFolder(name);
}

void RemoveAttribute(VRNRB_ConfigurationItem& item, const std::string& name) {
  Log("Delete attribute  " + name);
  item.DeleteAttribute(name);
}

void AddMissingItem(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& sub_schema,
                    VRNSubSchemaNames& present) {
  const std::string name = sub_schema.GetName();
  if (present.count(VRNNoCaseString(name))) return;
  CheckNewChildName(folder, name, "item");
  Log("Add item " + name);
  folder.CreateConfigurationItem(name);
  present.insert(VRNNoCaseString(name));
}

void AddMissingFolder(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& sub_schema,
                      VRNSubSchemaNames& present) {
  const std::string name = sub_schema.GetName();
  if (present.count(VRNNoCaseString(name))) return;
  CheckNewChildName(folder, name, "folder");
  Log("Add folder " + name);
  folder.CreateConfigurationFolder(sub_schema.GetType() == VRNRB_SchemaType::DirectorySchema
                                       ? VRNRB_ConfigurationFolderType::Folder
                                       : VRNRB_ConfigurationFolderType::Class,
                                   name);
  present.insert(VRNNoCaseString(name));
}

void AddMissingAttribute(VRNRB_ConfigurationItem& item, const VRNRB_Schema& sub_schema,
                         VRNSubSchemaNames& present) {
  const std::string name = sub_schema.GetName();
  if (present.count(VRNNoCaseString(name))) return;
  Log("Add attribute " + name);
  VRNRBValue value{std::string()};
  sub_schema.FindProperty("default-value", &value);
  item.SetAttribute(name, value);
  present.insert(VRNNoCaseString(name));
}

// ---------------------------------------------------------------- properties

void CopyFolderSchemaProperties(const VRNRB_Schema& schema, VRNRB_ConfigurationFolder& folder) {
  for (const auto& [name, value] : PropertiesToCopy(schema.GetProperties(), folder)) {
    folder.SetProperty(name, value);
  }
}

void CopyItemSchemaProperties(const VRNRB_Schema& schema, VRNRB_ConfigurationItem& item) {
  for (const auto& [name, value] : PropertiesToCopy(schema.GetProperties(), item)) {
    item.SetProperty(name, value);
  }
}

// ---------------------------------------------------------------- checks

void CheckDirectory(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema) {
  VRNItemSchemas item_schemas;
  CheckDirectory(folder, schema, item_schemas);
}

void CheckDirectory(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema,
                    VRNItemSchemas& reads) {
  const std::string folder_name = folder.GetName();
  Log("Checking dir " + folder_name);
  CopyFolderSchemaProperties(schema, folder);

  const VRNItemSchemas::Folder& item_schemas = reads.Of(schema);
  // The items are read once: the removal takes away the ones it names,
  // and the checks of the others add and remove attributes only.
  std::vector<VRNRB_ConfigurationItem> items = ItemsOf(folder);
  {
    VRNSubSchemaNames item_names;
    item_names.reserve(item_schemas.by_name.size());
    for (const auto& entry : item_schemas.by_name) item_names.insert(entry.first);
    CollectItemsWithoutSchema collect(item_names, folder_name);
    for (const VRNRB_ConfigurationItem& item : items) collect(item);
    if (!collect.Names().empty()) {
      VRNSubSchemaNames removed;
      for (const std::string& name : collect.Names()) {
        RemoveItem(folder, name);
        removed.insert(VRNNoCaseString(name));
      }
      std::erase_if(items, [&](const VRNRB_ConfigurationItem& item) {
        return removed.count(VRNNoCaseString(item.GetName())) > 0;
      });
    }
  }
  CheckItems(items, item_schemas, false);

  // The folders without a schema go before the missing items come: a
  // schema that turns a folder into an item of the same name finds the
  // name free (an item that becomes a folder went with the items above).
  const SubSchemaMap directory_schemas = SubSchemas(schema, VRNRB_SchemaType::DirectorySchema);
  const SubSchemaMap class_schemas = SubSchemas(schema, VRNRB_SchemaType::ClassSchema);
  {
    const VRNSubSchemaNames directory_names = NamesOf(directory_schemas);
    const VRNSubSchemaNames class_names = NamesOf(class_schemas);
    CollectFoldersWithoutSchema collect(directory_names, class_names, folder_name);
    VRNRB_ConfigurationFolderList folders;
    folder.GetConfigurationFolders(folders);
    for (const VRNRB_ConfigurationFolder& sub : folders) collect(sub);
    for (const std::string& name : collect.Names()) RemoveFolder(folder, name);
  }
  {
    VRNSubSchemaNames present;
    present.reserve(items.size());
    for (const VRNRB_ConfigurationItem& item : items) present.insert(VRNNoCaseString(item.GetName()));
    for (const VRNRB_SchemaRead& sub : *item_schemas.in_order) {
      AddMissingItem(folder, sub.schema, present);
    }
  }
  VRNSubSchemaNames present;
  {
    VRNRB_ConfigurationFolderList folders;
    folder.GetConfigurationFolders(folders);
    for (VRNRB_ConfigurationFolder& sub : folders) {
      present.insert(VRNNoCaseString(sub.GetName()));
      if (sub.GetType() == VRNRB_ConfigurationFolderType::Folder) {
        CheckDirectory(sub, directory_schemas.At(sub.GetName()), reads);
      } else {
        CheckClass(sub, class_schemas.At(sub.GetName()), reads);
      }
    }
  }
  for (const VRNRB_Schema& sub : directory_schemas.in_order) AddMissingFolder(folder, sub, present);
  for (const VRNRB_Schema& sub : class_schemas.in_order) AddMissingFolder(folder, sub, present);
}

void CheckClass(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema) {
  VRNItemSchemas item_schemas;
  CheckClass(folder, schema, item_schemas);
}

void CheckClass(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema,
                VRNItemSchemas& reads) {
  Log("Checking class " + folder.GetName());
  CopyFolderSchemaProperties(schema, folder);
  CheckItems(ItemsOf(folder), reads.Of(schema), true);
}

void CheckItem(VRNRB_ConfigurationItem& item, const VRNRB_Schema& schema) {
  CheckItem(item, *VRNItemSchemas::ReadOne(schema));
}

void CheckItem(VRNRB_ConfigurationItem& item, const VRNRB_SchemaRead& schema) {
  const std::string item_name = item.GetName();
  Log("Checking item " + item_name);
  for (const auto& [name, value] : PropertiesToCopy(schema.properties, item)) {
    item.SetProperty(name, value);
  }
  VRNSubSchemaNames attribute_names;
  attribute_names.reserve(schema.subs.size());
  for (const VRNRB_SchemaRead& sub : schema.subs) attribute_names.insert(sub.schema.GetName());
  VRNSubSchemaNames present;
  CollectAttributesWithoutSchema collect(attribute_names, item_name);
  for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) {
    collect(*it);
    present.insert(VRNNoCaseString(it->GetName()));
  }
  for (const std::string& name : collect.Names()) {
    RemoveAttribute(item, name);
    present.erase(VRNNoCaseString(name));
  }
  for (const VRNRB_SchemaRead& sub : schema.subs) AddMissingAttribute(item, sub.schema, present);
}
