// The component-information step (-info, -updateinfo), the edition-ini
// step (-hpn) and the desktop step of update mode (-updatehpnini).
#include "config_utility/ini_define_filter.h"
#include "platform/rb/connection.h"
#include "build_tool/template_check.h"
#include "build_tool/vrn_build.h"

#include "platform/osl/file_read.h"
#include "platform/osl/file_system.h"
#include "platform/osl/hpn_ini.h"
#include "platform/osl/strings.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"

Ini VrnLoadTemplateFile(const std::string& option, const std::string& path,
                        bool refuse_control_bytes) {
  if (path.empty()) {
    throw VRNError("Parameter " + option + " names no file", 0, 12, VRNBuild::kErrorSource, 0);
  }
  // A value with a control byte would be stored (or written into the
  // edition ini) and then refused, or read back otherwise, by every later
  // reader: such a template is refused naming the file, line and key.
  Ini templ;
  if (refuse_control_bytes) templ.RefuseControlBytes();
  templ.Load(path, false);  // a file that cannot be read throws
  return templ;
}

namespace {

void CheckStillOpen(const VRNRBTransaction* transaction) {
  if (transaction) transaction->CheckOpen();
}

// Every group of the template names one component id, taken verbatim as
// the name of one subkey of "component-info" (a real id is a key path and
// holds "/"). Before anything is written: an empty name, or one that still
// holds a variable reference, names no component and is refused.
void CheckComponentIds(const Ini& templ) {
  for (const IniGroup& group : templ) VrnCheckComponentId(group.name);
}

}  // namespace

void UpdateComponentInfo(VRNRBKey& root, const Ini& templ,
                         const VRNRBTransaction* transaction) {
  CLogMsg log("", "", LogSeverity(1));
  const std::string& product_key = VRNComponentInfoProperty::GetProduct();
  const std::string& id_key = VRNComponentInfoProperty::GetComponentID();
  const std::string& name_key = VRNComponentInfoProperty::GetInstallationName();
  CheckComponentIds(templ);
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
  CheckComponentIds(templ);
  for (const IniGroup& group : templ) {
    // One direct subkey of the root, by its whole name: the id is never
    // split into a path, so no name reaches outside "component-info".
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
  // Read (and checked) before anything was written, when the run began.
  Ini templ = info_template_ ? std::move(*info_template_) : VrnLoadTemplateFile(kInfo, path);
  info_template_.reset();
  CIniAutoEdit edit(variables_, templ, masked_variables_);
  VrnCheckResolvedTemplate(templ, path, InfoTemplateKind());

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
  Ini templ = hpn_template_ ? std::move(*hpn_template_) : VrnLoadTemplateFile(kHpn, path);
  hpn_template_.reset();
  CIniAutoEdit edit(variables_, templ, masked_variables_);
  VrnCheckResolvedTemplate(templ, path, VRNTemplateKind::kEdition);
  VRNFileInfoBuild build(templ, application_name);
  log << "HPN file build succeeded " << std::flush;
}

std::string VrnSetIniValueKeepingText(const std::string& text, const std::string& group,
                                     const std::string& key, const std::string& value) {
  // The lines as the ini reader sees them: blanks and tabs around a line
  // and a final CR do not count, ";" begins a comment, "[name]" a group,
  // groups and keys match without regard to case.
  std::string out;
  out.reserve(text.size() + key.size() + value.size() + 4);
  bool in_group = false;
  bool set = false;
  size_t insert_at = std::string::npos;  // after the first line of the group
  std::string insert_end = "\n";
  // A byte-order mark before the first line stays where it is; the line
  // after it is read as the ini reader reads it.
  size_t pos = text.size() - SkipUtf8Bom(text).size();
  out.append(text, 0, pos);
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    const size_t line_end = nl == std::string::npos ? text.size() : nl;
    std::string line = text.substr(pos, line_end - pos);
    const std::string ending = text.substr(line_end, nl == std::string::npos ? 0 : 1);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    const std::string_view trimmed = TrimIniSpace(line);
    if (!trimmed.empty() && trimmed[0] == '[' && trimmed.rfind(']') != std::string_view::npos &&
        trimmed.rfind(']') > 0) {
      in_group = StrCmpI(TrimIniSpace(trimmed.substr(1, trimmed.rfind(']') - 1)), group);
      out += line + ending;
      if (in_group && insert_at == std::string::npos) {
        insert_at = out.size();
        insert_end = (!line.empty() && line.back() == '\r') ? "\r\n" : "\n";
        if (ending.empty()) {
          out += insert_end;
          insert_at = out.size();
        }
      }
      continue;
    }
    const size_t eq = line.find('=');
    if (in_group && !trimmed.empty() && trimmed[0] != ';' && eq != std::string::npos &&
        StrCmpI(TrimIniSpace(std::string_view(line).substr(0, eq)), key)) {
      // The key and the blanks after "=" stay as written; only the value
      // changes.
      size_t start = eq + 1;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
      const bool cr = !line.empty() && line.back() == '\r';
      line = line.substr(0, start) + value + (cr ? "\r" : "");
      set = true;
    }
    out += line + ending;
  }
  if (!set && insert_at != std::string::npos) {
    out.insert(insert_at, key + " = " + value + insert_end);
  }
  return out;
}

void VRNBuild::SetDesktopSecurityType() {
  if (!HasOption(kProduct) || GetOptionValue(kProduct) != "vrnhpn" ||
      !HasOption(kUpdateHpnIni)) {
    return;
  }
  const std::string path = GetOptionValue(kUpdateHpnIni);
  Ini edition = VrnLoadTemplateFile(kUpdateHpnIni, path, false);
  if (!edition.isGroupExist("desktop")) return;
  // The file is changed in its one line, so that its comments, blank
  // lines and order stay as they are.
  std::string text;
  if (!ReadRegularFile(path, text).ok()) VRN_THROW("Cannot read " + path, 0, 12);
  std::string error;
  if (!SaveFileReplacing(path, VrnSetIniValueKeepingText(text, "desktop", "security_type",
                                                         "corba"),
                         &error)) {
    VRN_THROW("Cannot write the ini file " + path + ": " + error, 0, 12);
  }
}
