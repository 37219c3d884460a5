#include "build_tool/build_lib/configuration_extractor.h"

#include <ostream>
#include <string_view>
#include <unordered_set>

#include "build_tool/build_lib/build_log.h"
#include "config_utility/build_names.h"
#include "config_utility/ini_routines.h"
#include "platform/osl/file_system.h"
#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key_path.h"
#include "platform/rb/nocase_string.h"
#include "platform/toolkit/path.h"
#include "text/secret_name.h"

namespace {

using build_log::Log;

// The record "<what> <name>=<value> of <owner>" of one property or
// attribute (the value as ShownValue shows it): an extraction writes one
// per value.
void LogValue(std::string_view what, const std::string& name, const std::string& text,
              std::string_view owner) {
  Log({what, " ", name, "=", ShownValue(name, text), " of ", owner});
}

using NameSet = std::unordered_set<VRNNoCaseString, VRNNoCaseStringHash>;

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += names[i];
  }
  return out;
}

// The schema path and the object class belong to the store, not to the
// configuration. Display names are the object's own data (an item of a
// Class folder carries the name a user gave it) and are written as
// properties, so that a rebuild from the file restores them.
bool IsSkippedProperty(const std::string& name) {
  return name == "__schema_path__" || name == "schema-path" || name == "objectclass";
}

// The current naming turns "__display_name__" into "display-name", which
// an object with both would then hold twice: the current form keeps
// "display-name" alone (the one the builder and the Class items read).
bool IsLeftOutOfCurrentForm(const std::string& name) { return name == "__display_name__"; }


// The keys the builder reads in a section of that kind: a property or
// attribute of the same name would be read as one of them.
bool IsKeyWord(const std::string& section, bool item, const std::string& name) {
  static const char* const kCommon[] = {vrn_ini::kItemType, vrn_ini::kProperties, vrn_ini::kDel};
  for (const char* word : kCommon) {
    if (StrCmpI(name, word)) return true;
  }
  if (item) return StrCmpI(name, vrn_ini::kAttributes);
  if (StrCmpI(name, vrn_ini::kUpdate) || StrCmpI(name, vrn_ini::kNew)) return true;
  if (section == vrn_ini::kRoot) {
    return StrCmpI(name, vrn_ini::kSchemaType) || StrCmpI(name, vrn_ini::kName) ||
           StrCmpI(name, vrn_ini::kVersion);
  }
  return false;
}

[[noreturn]] void Refuse(const std::string& what) {
  VRN_THROW("Cannot extract " + what, 99, 12);
}

// A folder or item name, which becomes a section and an entry of its
// parent's comma list: the rule the builder applies when it makes one.
void CheckSectionName(const std::string& name, const std::string& what,
                      bool below_configuration_root) {
  const std::string reason = UnextractableNameReason(name, below_configuration_root);
  if (!reason.empty()) Refuse(what + " \"" + name + "\": the name " + reason);
}

// A property or attribute name and its value, as keys and values of the
// ini can carry them.
void CheckKey(const std::string& section, bool item, const std::string& name,
              const std::string& value, const std::string& what, const std::string& owner) {
  if (name.empty() || HasControlByteOrTab(name) || name.find('=') != std::string::npos) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": the name is empty or holds \"=\" or a control character");
  }
  if (!IniReadsBackKeyName(name) || name.find(',') != std::string::npos) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": the name begins with \";\" or \"[\", holds \",\" or begins or ends with a "
           "blank, which the ini does not read back");
  }
  // A rebuild runs the template steps over the file before it reads it:
  // the define filter renames or drops every key that begins with "#if"
  // (whenever -d is given), and the variable step replaces "$(name)" in
  // every key and value (whenever that variable is set). Such a name or
  // value would not come back as it was.
  if (name.starts_with("#if")) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": the name begins with \"#if\", which a rebuild with defines (-d) renames or drops");
  }
  if (name.find("$(") != std::string::npos) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": the name holds \"$(\", which a rebuild replaces when a variable of that name is "
           "set");
  }
  if (IsKeyWord(section, item, name)) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": the name is a key word of its ini section [" + section + "]");
  }
  if (HasLineBreak(value)) {
    Refuse("the " + what + " \"" + name + "\" of " + owner + ": its value holds a line break");
  }
  // The builder's template reader refuses every other control byte.
  if (HasControlByteExceptTab(value)) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": its value holds a control character");
  }
  // The ini reader trims a value: one that begins or ends with a blank or
  // a tab (a value of one blank included) would come back shorter.
  if (TrimIniSpace(value).size() != value.size()) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": its value begins or ends with a blank, which the ini does not read back");
  }
  if (value.find("$(") != std::string::npos) {
    Refuse("the " + what + " \"" + name + "\" of " + owner +
           ": its value holds \"$(\", which a rebuild replaces when a variable of that name is "
           "set");
  }
}

// Writes the document owner-only (0600) from its first byte, through a
// temporary file beside the target renamed over it: a failure leaves the
// old file, and no half-written one.
void WriteOwnerOnly(const Ini& ini, const std::string& path) {
  std::string error;
  if (!SavePrivateFileReplacing(path, ini.ToText(), &error)) {
    VRN_THROW("Cannot write the ini file " + path + ": " + error, 0, 12);
  }
}

}  // namespace

void NormalizeKeyName(std::string& text) {
  size_t first = text.find_first_not_of('_');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  size_t last = text.find_last_not_of('_');
  text = text.substr(first, last - first + 1);
  for (char& c : text) {
    if (c == '_') c = '-';
  }
}

CConfigurationExtractor::CConfigurationExtractor(const VRNConnection& connection,
                                                 const std::string& directory,
                                                 const std::string& version)
    : ini_("", false), connection_(connection), directory_(directory), version_(version) {}

std::string CConfigurationExtractor::FileName(const std::string& schema_type,
                                              const std::string& name) const {
  return directory_ + os_path::default_path_separator() + IniFileName(schema_type, name);
}

std::string CConfigurationExtractor::IniFileName(const std::string& schema_type,
                                                 const std::string& name) {
  return schema_type + "_" + name + ".ini";
}

void CConfigurationExtractor::Read(const std::string& schema_type, const std::string& name) {
  // A log record per folder, item, property and attribute: held in a log
  // batch and written in large appends.
  CLogBatch batch;
  name_ = name;
  // The names also make the file name and go into "comlist.xml".
  std::string which;
  const std::string reason = UnextractableConfigurationReason(schema_type, name, &which);
  if (!reason.empty()) {
    Refuse(which == "name" ? "the configuration of type " + schema_type + " named \"" + name +
                                 "\": the name " + reason
                           : "the configuration " + name + " of schema type \"" + schema_type +
                                 "\": the schema type " + reason);
  }
  VRNRB_ComponentID component_id;
  component_id.SetKeyPath(VRNRBJoinKeyPath({"configurations", schema_type, name}));
  Log("Extracting configuration " + name + " of type " + schema_type);
  ini_ = Ini("", false);
  {
    // One read transaction (joining the caller's, when it holds one): the
    // extraction sees one state of the store and writes nothing.
    VRNRBTransaction read(connection_, VRNRBTransaction::Kind::kRead);
    VRNRB_Configuration configuration(component_id, connection_);
    ini_.InsertNewGroup(vrn_ini::kRoot);
    ExtractFolder(vrn_ini::kRoot, configuration);
  }
  ini_.SetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, schema_type);
  ini_.SetKeyValue(vrn_ini::kRoot, vrn_ini::kName, name);
  ini_.SetKeyValue(vrn_ini::kRoot, vrn_ini::kVersion, version_);
}

std::string CConfigurationExtractor::Extract(const std::string& schema_type,
                                             const std::string& name) {
  Read(schema_type, name);
  const std::string path = FileName(schema_type, name);
  Log("Flushing into " + path);
  WriteOwnerOnly(ini_, path);
  return path;
}

void CConfigurationExtractor::ExtractFolder(const std::string& section,
                                            const VRNRB_ConfigurationFolder& folder) {
  ExtractFolderProperties(section, folder, version_, ini_);
  const bool is_class = folder.GetType() == VRNRB_ConfigurationFolderType::Class;
  std::vector<std::string> children;
  auto child_section = [&](const std::string& child, const std::string& what) {
    CheckSectionName(child, what, section == vrn_ini::kRoot);
    return GetChildSectionName(section, child);
  };
  for (auto it = folder.ItemBegin(); it != folder.ItemEnd(); ++it) {
    const VRNRB_ConfigurationItem& item = *it;
    // Every item by its own name, also in a Class folder: the builder
    // creates and finds items by name, and the display name travels as a
    // property.
    const std::string child = item.GetName();
    Log("Item " + child);
    children.push_back(child);
    const std::string item_section =
        child_section(child, "the item in section [" + section + "] named");
    ini_.InsertNewGroup(item_section);
    ini_.SetKeyValue(item_section, vrn_ini::kItemType, vrn_ini::kItem);
    std::vector<std::string> properties = ExtractItemProperties(item_section, item, version_, ini_);
    ExtractItemAttributes(item_section, item, properties);
  }
  VRNRB_ConfigurationFolderList folders;
  folder.GetConfigurationFolders(folders);
  for (const VRNRB_ConfigurationFolder& sub : folders) {
    std::string child = sub.GetName();
    Log("Folder " + child);
    children.push_back(child);
    const std::string sub_section =
        child_section(child, "the folder in section [" + section + "] named");
    ini_.InsertNewGroup(sub_section);
    ini_.SetKeyValue(sub_section, vrn_ini::kItemType,
                     sub.GetType() == VRNRB_ConfigurationFolderType::Class ? vrn_ini::kClass
                                                                           : vrn_ini::kDir);
    ExtractFolder(sub_section, sub);
  }
  ini_.SetKeyValue(section, is_class ? vrn_ini::kNew : vrn_ini::kUpdate, Join(children));
}

std::vector<std::string> CConfigurationExtractor::ExtractFolderProperties(
    const std::string& section, const VRNRB_ConfigurationFolder& folder,
    const std::string& version, Ini& ini) {
  return ExtractProperties(section, folder, version, ini);
}

std::vector<std::string> CConfigurationExtractor::ExtractItemProperties(
    const std::string& section, const VRNRB_ConfigurationItem& item, const std::string& version,
    Ini& ini) {
  return ExtractProperties(section, item, version, ini);
}

std::vector<std::string> CConfigurationExtractor::ExtractProperties(const std::string& section,
                                                                    const VRNRB_NodeView& object,
                                                                    const std::string& version,
                                                                    Ini& ini) {
  const bool item = dynamic_cast<const VRNRB_ConfigurationItem*>(&object) != nullptr;
  const std::string object_name = object.GetName();
  const std::string owner = (item ? "item " : "folder ") + object_name;
  std::vector<std::string> names;
  NameSet written;
  for (const auto& [stored_name, value] : object.GetProperties()) {
    std::string name = stored_name.str();
    if (IsSkippedProperty(name)) continue;
    if (version != "3502") {
      if (IsLeftOutOfCurrentForm(name)) continue;
      NormalizeKeyName(name);
    }
    const std::string text = value.ToString();
    CheckKey(section, item, name, text, "property", owner);
    if (!written.insert(VRNNoCaseString(name)).second) {
      Refuse("the property \"" + name + "\" of " + owner +
             ": two properties of it would share this one ini key");
    }
    LogValue("Property", name, text, object_name);
    names.push_back(name);
    ini.SetKeyValue(section, name, text);
  }
  ini.SetKeyValue(section, vrn_ini::kProperties, Join(names));
  return names;
}

void CConfigurationExtractor::ExtractItemAttributes(
    const std::string& section, const VRNRB_ConfigurationItem& item,
    const std::vector<std::string>& property_names) {
  NameSet properties(property_names.begin(), property_names.end());
  const std::string owner = "item " + item.GetName();
  std::vector<std::string> names;
  NameSet written;
  for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) {
    std::string name = it->GetName();
    std::string text = it->GetValue().ToString();
    if (name == "objectclass") continue;
    if (version_ != "3502") MapAttributeName(name);
    if (name == "date-format" || name == "time-format") MapAttributeName(text);
    CheckKey(section, true, name, text, "attribute", owner);
    if (properties.count(VRNNoCaseString(name))) {
      Refuse("the attribute \"" + name + "\" of " + owner +
             ": the item has a property of the same name, and both would share one ini key");
    }
    if (!written.insert(VRNNoCaseString(name)).second) {
      Refuse("the attribute \"" + name + "\" of " + owner +
             ": two attributes of it would share this one ini key");
    }
    LogValue("Attribute", name, text, owner);
    names.push_back(name);
    ini_.SetKeyValue(section, name, text);
  }
  ini_.SetKeyValue(section, vrn_ini::kAttributes, Join(names));
}

void CConfigurationExtractor::MapAttributeName(std::string& text) const {
  if (text == "owner") {
    text = "report-owner";
  } else if (text == "host" && name_.find("Quillex") != std::string::npos) {
    text = "host-name";
  } else {
    NormalizeKeyName(text);
  }
}
