// "comlist.xml": the configuration components installed in the store.
#include <list>

#include "build_tool/build_lib/configuration_extractor.h"
#include "xml_doc/xml_doc.h"
#include "platform/rb/connection.h"
#include "build_tool/vrn_build.h"
#include "platform/osl/file_system.h"
#include "platform/osl/unicode_configuration.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/component_id.h"
#include "platform/rb/configuration.h"
#include "platform/rb/key_path.h"
#include "platform/rb/rb_error.h"
#include "platform/toolkit/path.h"

namespace {

const std::string& GetRelaygateSchemaType() {
  static const std::string type = "relay_gate";
  return type;
}

// The database item whose "user" attribute a schema type lists as
// "db_user"; nullptr for the other types.
const char* DatabaseItemOf(const std::string& schema_type) {
  static const std::pair<const char*, const char*> kTable[] = {
      {"configserver", "db"}, {"life_cycle", "db"}, {"rm", "db"}, {"distribute", "spool_db"}};
  for (const auto& [type, item] : kTable) {
    if (schema_type == type) return item;
  }
  return nullptr;
}

// A name of a component id's key path as it is; a part that is no key
// path name (a "%" without "25" or "2F" after it) is taken as written.
std::string DecodedIdPart(const std::string& part) {
  try {
    return VRNRBDecodeName(part);
  } catch (const VRNRBexception&) {
    return part;
  }
}

}  // namespace

std::list<VRNComponentInfo> VRNBuild::InstalledComponents() {
  VRNConnection& connection = GetConnection();
  std::list<VRNComponentInfo> components;
  VRNComponentInfoList list(connection);
  const int32_t type = connection.GetConnectionType();
  if (type == 2 || type == 3) {
    list.Get(components);
  } else {
    list.Get("(" + VRNComponentInfoProperty::GetManagementType() + "=Configurations)", components);
  }
  if (components.empty()) {
    throw VRNError("Cannot find installed components in the configuration server", 0, 12,
                   kErrorSource, 799);
  }
  return components;
}

void VRNBuild::AddComponentElement(CXmlDoc& document, const VRNComponentInfo& component,
                                   bool extract_mode) {
  if (component.GetProperty(VRNComponentInfoProperty::GetManagementType()) != "Configurations") {
    return;
  }
  const std::string& computer_key = VRNComponentInfoProperty::GetComputerNameA();
  const std::string id = component.GetProperty(VRNComponentInfoProperty::GetComponentID());
  const std::string computer = component.GetProperty(computer_key);
  const size_t last = id.rfind('/');
  std::string name = last == std::string::npos ? id : id.substr(last + 1);
  std::string schema_type;
  if (last != std::string::npos && last > 0) {
    const size_t before = id.rfind('/', last - 1);
    schema_type = before == std::string::npos ? id.substr(0, last)
                                              : id.substr(before + 1, last - before - 1);
  }
  // The id is a key path, in which a name's "%" and "/" are written "%25"
  // and "%2F": the list names the configuration and its file as they are.
  name = DecodedIdPart(name);
  schema_type = DecodedIdPart(schema_type);
  // The extraction has merged the Relaygate ini into the Quillex ini.
  if (extract_mode && schema_type == GetRelaygateSchemaType()) return;

  CXmlElem* element = document.CreateElem("component");
  element->SetAttr("InstallName", name);
  element->SetAttr("SchemaType", schema_type);
  element->SetAttr(computer_key, computer);
  if (extract_mode) {
    element->SetAttr("ConfigFile", CConfigurationExtractor::IniFileName(schema_type, name));
  }

  VRNRB_ComponentID configuration_id;
  configuration_id.SetKeyPath(VRNRBJoinKeyPath({"configurations", schema_type, name}));
  VRNRB_Configuration configuration(configuration_id, GetConnection());
  if (configuration.HasProperty("zq-binpath")) {
    element->SetAttr("application_root",
                     VrnFolderAbove(configuration.GetProperty("zq-binpath").ToString()));
  }
  // A configuration without its database item (or without the item's
  // user) is listed without "db_user".
  if (const char* item_name = DatabaseItemOf(schema_type)) {
    if (configuration.HasConfigurationItem(item_name)) {
      VRNRB_ConfigurationItem item = configuration.GetConfigurationItem(item_name);
      if (item.HasAttribute("user")) {
        element->SetAttr("db_user", item.GetAttribute("user").GetValue().ToString());
      }
    }
  }
}

void VRNBuild::BuildComponentList(CXmlDoc& document, const std::string& version,
                                  bool extract_mode) {
  VRNRBTransaction reading(GetConnection(), VRNRBTransaction::Kind::kRead);
  const std::list<VRNComponentInfo> components = InstalledComponents();
  document.CreateDoc("component-list");
  document.CreateElem("version")->SetText(version);
  document.CreateElem("unicode")->SetText(
      Osl_UnicodeConfiguration::IsUnicodeMode() ? "yes" : "no");
  for (const VRNComponentInfo& component : components) {
    AddComponentElement(document, component, extract_mode);
  }
}

std::string VRNBuild::ComponentListText(const std::string& version, bool extract_mode) {
  try {
    CXmlDoc document;
    BuildComponentList(document, version, extract_mode);
    return document.WriteXmlText();
  } catch (const CXmlDocException& error) {
    throw VRNError("XML Error: " + error.GetMessage(), 0, 12, kErrorSource, 868);
  }
}

void VRNBuild::WriteComponentList(const std::string& directory, bool extract_mode) {
  const std::string version = GetOptionValue(kVersion);
  if (version.empty()) {
    throw VRNError("Parameter " + kVersion + " is missing", 0, 12, kErrorSource, 777);
  }
  if (!IsDir(directory)) {
    throw VRNError("Invalid target directory " + directory, 0, 12, kErrorSource, 783);
  }
  try {
    CXmlDoc document;
    BuildComponentList(document, version, extract_mode);
    std::string path = directory;
    if (path.back() != os_path::default_path_separator()) path += os_path::default_path_separator();
    document.WriteXml(path + "comlist.xml");
  } catch (const CXmlDocException& error) {
    throw VRNError("XML Error: " + error.GetMessage(), 0, 12, kErrorSource, 868);
  }
}

std::string VrnFolderAbove(const std::string& path) {
  const std::string last = os_path(path).filename();
  if (last == "." || last == "..") {
    // Going up from "." or "..": one more "..".
    std::string out = path;
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    return out + "/..";
  }
  os_path parent(path);
  parent.cd("..");
  // A relative folder of one step lies in the folder it is relative to.
  if (parent.str().empty() && !path.empty()) return ".";
  return parent.str();
}
