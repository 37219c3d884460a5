// The component-information step (-info, -updateinfo), the edition-ini
// step (-hpn) and the desktop step of update mode (-updatehpnini).
#include "config_utility/ini_define_filter.h"
#include "platform/rb/connection.h"
#include "build_tool/vrn_build.h"
#include "platform/osl/hpn_ini.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"

Ini VrnLoadTemplateFile(const std::string& option, const std::string& path) {
  if (path.empty()) {
    throw VRNError("Parameter " + option + " names no file", 0, 12, VRNBuild::kErrorSource, 0);
  }
  return Ini(path, false);  // a file that cannot be read throws
}

namespace {

void CheckStillOpen(const VRNRBTransaction* transaction) {
  if (transaction) transaction->CheckOpen();
}

}  // namespace

void UpdateComponentInfo(VRNRBKey& root, const Ini& templ,
                         const VRNRBTransaction* transaction) {
  CLogMsg log("", "", LogSeverity(1));
  const std::string& product_key = VRNComponentInfoProperty::GetProduct();
  const std::string& id_key = VRNComponentInfoProperty::GetComponentID();
  const std::string& name_key = VRNComponentInfoProperty::GetInstallationName();
  for (const IniGroup& group : templ) {
    VRNRBValueMap values;
    VRNRBKey component;
    if (!root.HasSubkey(group.name)) {
      log << "Creating new component id " + group.name << std::flush;
      CheckStillOpen(transaction);
      component = root.CreateSubkey(group.name);
      for (const auto& [key, value] : group.keys) {
        log << "Setting " + key << std::flush;
        values[VRNNoCaseString(key)] = VRNRBValue(value);
      }
    } else {
      const bool common = templ.GetKeyValue(group.name, product_key, "", true) == "Common";
      log << "Updating existing " + std::string(common ? " Common" : "") + " component id " +
                 group.name
          << std::flush;
      component = root.GetSubkey(group.name);
      for (const auto& [key, value] : group.keys) {
        // The id and the installation name of a registered component stay,
        // unless the component is a common one, which is updated in full.
        if (!common && (key == id_key || key == name_key)) continue;
        log << "Updating " + key << std::flush;
        values[VRNNoCaseString(key)] = VRNRBValue(value);
      }
    }
    CheckStillOpen(transaction);
    component.SetValues(values);
  }
}

void DeleteComponentInfo(VRNRBKey& root, const Ini& templ,
                         const VRNRBTransaction* transaction) {
  CLogMsg log("", "", LogSeverity(1));
  for (const IniGroup& group : templ) {
    // Only a plain registration name is deleted: an empty name or one that
    // holds "/" never names a component's own key.
    if (group.name.empty() || group.name.find('/') != std::string::npos) {
      log << LogSeverity(2)
          << "Deleting component id " + group.name + " refused: not a component-info key name"
          << std::flush;
      continue;
    }
    if (!root.HasSubkey(group.name)) continue;
    log << "Deleting component id " + group.name << std::flush;
    CheckStillOpen(transaction);
    try {
      root.DeleteSubkey(group.name);
    } catch (const VRNError&) {
      log << "Deleting component id " + group.name + " failed" << std::flush;
    }
  }
}

void VRNBuild::BuildConfigInfo() {
  CLogMsg log("VRNBuild::BuildConfigInfo", "", LogSeverity(1));
  std::string path;
  GetCommandLine().FindAndReadOption(kInfo, path);
  log << "Loading ini: " + path << std::flush;
  Ini templ = VrnLoadTemplateFile(kInfo, path);
  CIniAutoEdit edit(variables_, templ);

  VRNRBTransaction transaction(GetConnection(), VRNRBTransaction::Kind::kWrite);
  VRNRBRootKey root("component-info", GetConnection());
  if (HasOption(kUpdateInfo)) {
    log << "Updating component_info (" + kUpdateInfo + ") " << std::flush;
    DeleteComponentInfo(root, templ, &transaction);
  } else {
    UpdateComponentInfo(root, templ, &transaction);
  }
  transaction.Commit();
  log << "ConfigInfo build succeeded " << std::flush;
}

VRNFileInfoBuild::VRNFileInfoBuild(const Ini& templ, const std::string& application_name) {
  VrnHPNIni hpn(application_name, false);
  for (const IniGroup& group : templ) {
    for (const auto& [key, value] : group.keys) hpn.SetProperty(group.name, key, value);
  }
  hpn.Flush();
}

void VRNBuild::BuildHPN(const std::string& application_name) {
  CLogMsg log("VRNBuild::BuildHPN", "", LogSeverity(1));
  std::string path;
  GetCommandLine().FindAndReadOption(kHpn, path);
  log << "Loading ini: " + path << std::flush;
  Ini templ = VrnLoadTemplateFile(kHpn, path);
  CIniAutoEdit edit(variables_, templ);
  VRNFileInfoBuild build(templ, application_name);
  log << "HPN file build succeeded " << std::flush;
}

void VRNBuild::SetDesktopSecurityType() {
  if (!HasOption(kProduct) || GetOptionValue(kProduct) != "vrnhpn" ||
      !HasOption(kUpdateHpnIni)) {
    return;
  }
  Ini edition = VrnLoadTemplateFile(kUpdateHpnIni, GetOptionValue(kUpdateHpnIni));
  if (!edition.isGroupExist("desktop")) return;
  edition.SetKeyValue("desktop", "security_type", "corba");
  edition.FlushIniDataToFile("");
}
