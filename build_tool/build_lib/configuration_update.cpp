#include "build_tool/build_lib/configuration_update.h"

#include <ostream>
#include <unordered_set>
#include <vector>

#include "build_tool/build_lib/build_log.h"
#include "config_utility/build_names.h"
#include "config_utility/ini_routines.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/rb_error.h"

namespace {

using build_log::Log;

// A list of a section, each entry once: an entry that comes again (in any
// letter case, as the store compares names) would only repeat the work of
// the first, and repeated entries nested in each other would multiply it.
std::vector<std::string> SectionList(const Ini& ini, const std::string& section,
                                     const std::string& key) {
  std::vector<std::string> entries;
  GetKeyValueList(ini, section, key, entries);
  if (entries.size() < 2) return entries;
  std::unordered_set<VRNNoCaseString, VRNNoCaseStringHash> seen;
  seen.reserve(entries.size());
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (std::string& entry : entries) {
    if (seen.insert(VRNNoCaseString(entry)).second) out.push_back(std::move(entry));
  }
  return out;
}

std::string Where(const std::string& section, const std::string& key) {
  return "the \"" + key + "\" list of section [" + section + "]";
}

const char kUpdateDuringMigration[] = "update-during-migration";

// "update-during-migration" of an attribute schema (as read with its item
// schema): a whole number. An absent or empty value counts as "any other
// value" (updated, not listed); any other text ("never", "no") is
// refused, so that a misspelt value never lets the update overwrite what
// users set.
int64_t UpdateDuringMigration(const VRNRB_SchemaRead& schema) {
  static const std::string kName = kUpdateDuringMigration;
  auto found = schema.properties.find(VRNNoCaseString(kName));
  if (found == schema.properties.end()) return 1;
  const VRNRBValue& value = found->second;
  const std::string text = value.ToString();
  if (text.find_first_not_of(" \t") == std::string::npos) return 1;
  try {
    return value.ToLong();
  } catch (const VRNRBexception&) {
    VRN_THROW("The attribute schema " + schema.schema.GetKey().GetKeyPath() + " has " + kName +
                  " = \"" + text + "\", which is not a number (0, 2 or another number)",
              99, 12);
  }
}

bool CreateMode(const CXmlDoc* update_list, bool update) { return !update_list && !update; }

constexpr size_t kMaxWalkDepth = 1000;

}  // namespace

// ---------------------------------------------------------------- walk

// Marks a section as being walked for as long as the object lives.
class VRNConfigurationBuild::WalkStep {
 public:
  WalkStep(VRNConfigurationBuild& builder, const std::string& section) : builder_(builder) {
    // A child's section is its parent's name, "/" and more (below [root]
    // its own name), so only an open section of the same length can be
    // the same one (ini sections compare without regard to case).
    for (const std::string& open : builder_.walk_path_) {
      if (open.size() == section.size() && StrCmpI(open, section)) {
        const std::string& parent = builder_.walk_path_.back();
        VRN_THROW("Section [" + parent + "] lists the section [" + section +
                      "], which is already on its walk path",
                  99, 12);
      }
    }
    // Each level is one more section of the document; a bound keeps a
    // hostile one from exhausting the stack.
    if (builder_.walk_path_.size() >= kMaxWalkDepth) {
      VRN_THROW("Section [" + section + "] lies more than " + std::to_string(kMaxWalkDepth) +
                    " levels below [root]",
                99, 12);
    }
    builder_.walk_path_.push_back(section);
  }
  ~WalkStep() { builder_.walk_path_.pop_back(); }
  WalkStep(const WalkStep&) = delete;
  WalkStep& operator=(const WalkStep&) = delete;

 private:
  VRNConfigurationBuild& builder_;
};

void VRNConfigurationBuild::UpdateFolder(const std::string& section,
                                         VRNRB_ConfigurationFolder& folder,
                                         const VRNRB_ConfigurationFolder& root,
                                         CXmlDoc* update_list, bool update) {
  WalkStep step(*this, section);
  Log({"Checking folder ", folder.GetName()});
  if (!update_list) {
    if (!update) folder.SetProperties(ReadSectionProperties(template_, section, vrn_ini::kProperties));
    CDeleteChild remove(folder, *this, section);
    const std::vector<std::string> children = SectionList(template_, section, vrn_ini::kDel);
    const std::string where = children.empty() ? std::string() : Where(section, vrn_ini::kDel);
    for (const std::string& child : children) {
      CheckBuildName(child, "child", where);
      remove(child);
    }
  }
  // An update looks up and reads the items it names one by one: they are
  // read at once instead, for as long as that read stays current.
  if (!CreateMode(update_list, update)) folder.ReadItems();
  CUpdateChild walk(folder, *this, section, root, update_list, update);
  for (const std::string& child : SectionList(template_, section, vrn_ini::kUpdate)) walk(child);
  if (!update_list) {
    CAddChild add(folder, *this, section, folder.GetType(), root, update_list, update);
    const std::vector<std::string> children = SectionList(template_, section, vrn_ini::kNew);
    const std::string where = children.empty() ? std::string() : Where(section, vrn_ini::kNew);
    for (const std::string& child : children) {
      CheckBuildName(child, "child", where);
      add(child);
    }
  }
}

void VRNConfigurationBuild::UpdateItem(const std::string& section, VRNRB_ConfigurationItem& item,
                                       const VRNRB_ConfigurationFolder& root,
                                       CXmlDoc* update_list, bool update) {
  WalkStep step(*this, section);
  Log({"Checking item ", item.GetName()});
  if (CreateMode(update_list, update)) {
    VRNRBValueMap properties = ReadSectionProperties(template_, section, vrn_ini::kProperties);
    item.SetProperties(properties);
    if (!properties.empty()) {
      std::string line = "Setting properties: ";
      for (const auto& entry : properties) line += " " + entry.first.str();
      Log(line);
    }
  }
  VRNRBValueMap attributes = ReadSectionProperties(template_, section, vrn_ini::kAttributes);
  if (!attributes.empty()) {
    const std::string where = Where(section, vrn_ini::kAttributes);
    for (const auto& entry : attributes) CheckBuildName(entry.first, "attribute", where);
    // The item schema is needed only for attributes; an item without any
    // may have none.
    CUpdateAttribute set(item, root, ItemSchema(item), update_list, section, update, schema_type_);
    for (const auto& [name, value] : attributes) set(name, value);
  }
  if (!update_list) {
    std::vector<std::string> names = SectionList(template_, section, vrn_ini::kDel);
    const std::string where = names.empty() ? std::string() : Where(section, vrn_ini::kDel);
    for (const std::string& name : names) {
      CheckBuildName(name, "attribute", where);
      Log("Delete attribute  " + name);
      item.DeleteAttribute(name);
    }
    if (!names.empty()) {
      std::string line = "Deleting attributes: ";
      for (const std::string& name : names) line += " " + name;
      Log(line);
    }
  }
}

// ---------------------------------------------------------------- lists

void CDeleteChild::operator()(const std::string& child) {
  Log("Delete child " + child);
  std::string type = GetItemType(builder_.GetTemplate(), section_, child);
  if (type.empty()) return;
  builder_.ForgetFolderSchemas();
  if (type == vrn_ini::kItem) {
    folder_.DeleteConfigurationItem(child);
  } else {
    folder_.DeleteConfigurationFolder(child);
  }
}

void CUpdateChild::operator()(const std::string& child) {
  std::string type = GetItemType(builder_.GetTemplate(), section_, child);
  if (type.empty()) return;
  const std::string child_section = GetChildSectionName(section_, child);
  const bool create = CreateMode(update_list_, update_);
  // In create mode a child named under "update" is made when it is not
  // there, so that an extracted ini builds the configuration afresh.
  size_t slash = child.rfind('/');
  std::string parent_path = slash == std::string::npos ? "" : child.substr(0, slash);
  std::string name = slash == std::string::npos ? child : child.substr(slash + 1);
  // A child this build may make gets a name an extraction can write back.
  // (A child "root" of [root] is refused by the walk, its section being
  // the configuration's own.)
  if (create && !name.empty()) CheckExtractableName(name, "child", Where(section_, vrn_ini::kUpdate));
  if (type == vrn_ini::kItem) {
    // In create mode an item of this folder is opened or made in one step
    // (as the look-up and the creation after it would, with the same
    // refusal of a child of that name that is no item).
    if (create && parent_path.empty() && !name.empty()) {
      bool created = false;
      std::optional<VRNRB_ConfigurationItem> item;
      try {
        item = folder_.OpenOrCreateConfigurationItem(name, &created);
      } catch (...) {
        Log("Adding item " + child);  // what the refused creation logged
        throw;
      }
      if (created) Log({"Adding item ", child});
      builder_.UpdateItem(child_section, *item, root_, update_list_, update_);
      return;
    }
    if (std::optional<VRNRB_ConfigurationItem> item = FindItem(folder_, child)) {
      builder_.UpdateItem(child_section, *item, root_, update_list_, update_);
      return;
    }
    if (create && !name.empty()) {
      if (std::optional<VRNRB_ConfigurationFolder> parent = FindFolder(folder_, parent_path)) {
        Log("Adding item " + child);
        VRNRB_ConfigurationItem item = parent->CreateConfigurationItem(name);
        builder_.UpdateItem(child_section, item, root_, update_list_, update_);
        return;
      }
    }
    Log("Item " + child + " does not exist in folder " + folder_.GetName(), 2);
    return;
  }
  if (std::optional<VRNRB_ConfigurationFolder> sub = FindFolder(folder_, child)) {
    builder_.UpdateFolder(child_section, *sub, root_, update_list_, update_);
    return;
  }
  if (create && !name.empty()) {
    if (std::optional<VRNRB_ConfigurationFolder> parent = FindFolder(folder_, parent_path)) {
      Log("Adding folder " + child);
      VRNRB_ConfigurationFolder sub = parent->CreateConfigurationFolder(type, name);
      builder_.UpdateFolder(child_section, sub, root_, update_list_, update_);
      return;
    }
  }
  Log("Folder " + child + " does not exist in folder " + folder_.GetName(), 2);
}

void CAddChild::operator()(const std::string& child) {
  std::string type = GetItemType(builder_.GetTemplate(), section_, child);
  if (type.empty()) return;
  const std::string child_section = GetChildSectionName(section_, child);
  const bool in_class = folder_type_ == VRNRB_ConfigurationFolderType::Class;
  CheckExtractableName(child, "child", Where(section_, vrn_ini::kNew));
  if (type != vrn_ini::kItem) {
    if (in_class && folder_.HasConfigurationFolder(child)) {
      Log("Already has subfolder " + child, 2);
      return;
    }
    Log("Adding folder " + child);
    VRNRB_ConfigurationFolder sub = folder_.CreateConfigurationFolder(type, child);
    builder_.UpdateFolder(child_section, sub, root_, update_list_, update_);
    return;
  }
  // Below a Class folder an item of that name is updated, not made anew;
  // items are found by their name only (a display name is not a name).
  if (in_class && folder_.HasConfigurationItem(child)) {
    Log("Already has item " + child, 2);
    VRNRB_ConfigurationItem item = folder_.GetConfigurationItem(child);
    builder_.UpdateItem(child_section, item, root_, update_list_, update_);
    return;
  }
  Log("Adding item " + child);
  VRNRB_ConfigurationItem item = folder_.CreateConfigurationItem(child);
  builder_.UpdateItem(child_section, item, root_, update_list_, update_);
}

// ---------------------------------------------------------------- attributes

const std::vector<std::string>& CUpdateAttribute::SchemaProperties() {
  static const std::vector<std::string> names = {kUpdateDuringMigration};
  return names;
}

CUpdateAttribute::CUpdateAttribute(VRNRB_ConfigurationItem& item,
                                   const VRNRB_ConfigurationFolder& root,
                                   std::shared_ptr<const VRNRB_SchemaRead> item_schema,
                                   CXmlDoc* update_list, const std::string& section, bool update,
                                   const std::string& schema_type)
    : item_(item), root_(root), item_schema_(std::move(item_schema)), update_list_(update_list),
      section_(section), update_(update), schema_type_(schema_type) {
  // One read for the present attributes, instead of one per attribute;
  // an item schema of a few is searched through without an index.
  if (item_schema_->subs.size() > kSearchedThrough) {
    attribute_schemas_.reserve(item_schema_->subs.size());
    for (const VRNRB_SchemaRead& schema : item_schema_->subs) {
      attribute_schemas_.emplace(schema.schema.GetName(), &schema);
    }
  }
  if (!CreateMode(update_list_, update_)) {
    for (auto it = item_.AttributeBegin(); it != item_.AttributeEnd(); ++it) {
      server_values_.emplace(it->GetName(), it->GetValue());
    }
  }
}

const VRNRB_SchemaRead* CUpdateAttribute::AttributeSchema(const std::string& name) const {
  if (item_schema_->subs.size() > kSearchedThrough) {
    auto found = attribute_schemas_.find(VRNNoCaseString(name));
    return found == attribute_schemas_.end() ? nullptr : found->second;
  }
  // The first of that name, as the index keeps it.
  for (const VRNRB_SchemaRead& schema : item_schema_->subs) {
    if (StrCmpI(schema.schema.GetName(), name)) return &schema;
  }
  return nullptr;
}

void CUpdateAttribute::operator()(const std::string& name, const VRNRBValue& value) {
  const std::string text = value.ToString();
  const VRNRB_SchemaRead* schema = AttributeSchema(name);
  if (!schema) {
    Log("Schema does not exist for attribute " + name, 2);
    return;
  }
  if (CreateMode(update_list_, update_)) {
    Log({"Set attribute ", name});
    item_.SetAttribute(name, value);
    return;
  }
  // An attribute the item lacks (the automatic update was off) counts as
  // empty, so that it is set or listed instead of failing the build.
  auto stored = server_values_.find(VRNNoCaseString(name));
  const VRNRBValue server = stored == server_values_.end() ? VRNRBValue() : stored->second;
  const int64_t rule = UpdateDuringMigration(*schema);
  if (!update_list_) {
    if (rule == 0) {
      Log("Don't set attribute " + name);
    } else if (text.empty()) {
      Log("Don't set attribute " + name + ". Attribute value is empty");
    } else if (SameAsStored(text, server)) {
      Log("Don't set attribute " + name + ". Source and target attributes are the same");
    } else {
      Log("Set attribute " + name);
      item_.SetAttribute(name, VRNRBValue(text));
    }
    return;
  }
  if (rule != 2) return;
  if (text.empty()) {
    Log("Don't add attribute " + name + " to update list xml. Attribute value is empty");
    return;
  }
  if (SameAsStored(text, server)) {
    Log("Don't add attribute " + name +
        " to update list xml. Source and target attributes are the same");
    return;
  }
  Log("Add attribute " + name + " to updatelist.xml");
  // Each property is read in one lookup, with its default when absent.
  auto property = [](const VRNRB_NodeView& object, const std::string& key,
                     const std::string& absent) {
    VRNRBValue found;
    return object.FindProperty(key, &found) ? found.ToString() : absent;
  };
  std::string display_name = property(schema->schema, "display-name", name);
  std::string computer_name = property(root_, "zq-host", "");
  // The file the extractor writes for this configuration: "class-id" names
  // it where the root has one, the schema type otherwise.
  std::string file_type = property(root_, "class-id", schema_type_);
  try {
    AddUpdateListEntry(*update_list_, name, display_name, text, server.ToString(), computer_name,
                       file_type + "_" + root_.GetName() + ".ini", section_);
  } catch (const CXmlDocException& error) {
    // A value the list cannot hold (not UTF-8): say which one.
    throw CXmlDocException("the attribute " + name + " of section [" + section_ +
                           "] cannot go into the update list: " + error.GetMessage());
  }
}

// ---------------------------------------------------------------- helpers

bool SameAsStored(const std::string& template_text, const VRNRBValue& stored) {
  return template_text == stored.ToString();
}

std::optional<VRNRB_ConfigurationFolder> FindFolder(const VRNRB_ConfigurationFolder& folder,
                                                    const std::string& path) {
  std::vector<std::string> parts;
  TokenizeText(path, parts, "/");
  VRNRB_ConfigurationFolder current = folder;
  for (const std::string& part : parts) {
    std::optional<VRNRB_ConfigurationFolder> sub = current.FindConfigurationFolder(part);
    if (!sub) return std::nullopt;
    current = std::move(*sub);
  }
  return current;
}

std::optional<VRNRB_ConfigurationItem> FindItem(const VRNRB_ConfigurationFolder& folder,
                                                const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder_path = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::optional<VRNRB_ConfigurationFolder> parent = FindFolder(folder, folder_path);
  if (!parent || name.empty()) return std::nullopt;
  return parent->FindConfigurationItem(name);
}

void AddUpdateListEntry(CXmlDoc& list, const std::string& name, const std::string& display_name,
                        const std::string& old_value, const std::string& value,
                        const std::string& computer_name, const std::string& ini_file,
                        const std::string& ini_section) {
  CXmlElem* update = list.CreateElem("update");
  update->SetAttr("name", name);
  update->SetAttr("display_name", display_name);
  update->SetAttr("old_value", old_value);
  update->SetAttr("value", value);
  update->SetAttr("computername", computer_name);
  CXmlElem* attributes = update->CreateElem("attributes");
  CXmlElem* file = attributes->CreateElem("attribute");
  file->SetAttr("name", "ini_file");
  file->SetText(ini_file);
  CXmlElem* section = attributes->CreateElem("attribute");
  section->SetAttr("name", "ini_section");
  section->SetText(ini_section);
}
