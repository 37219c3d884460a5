#include "build_tool/vrn_build.h"

#include <algorithm>
#include <cstdlib>
#include <list>

#include "build_tool/template_check.h"

#include "config_utility/ini_define_filter.h"
#include "platform/osl/file_search.h"
#include "platform/osl/strings.h"
#include "xml_doc/xml_doc.h"
#include "platform/osl/file_system.h"
#include "platform/osl/hpn_ini.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/component_id.h"
#include "platform/toolkit/owner_only_file.h"
#include "platform/toolkit/path.h"
#include "text/secret_name.h"

const std::string VRNBuild::kExtract = "-extract";
const std::string VRNBuild::kUpdate = "-update";
const std::string VRNBuild::kConfig = "-config";
const std::string VRNBuild::kInfo = "-info";
const std::string VRNBuild::kHpn = "-hpn";
const std::string VRNBuild::kDefines = "-d";
const std::string VRNBuild::kNoAuto = "-noauto";
const std::string VRNBuild::kProduct = "-product";
const std::string VRNBuild::kUpdateHpnIni = "-updatehpnini";
const std::string VRNBuild::kUpdateInfo = "-updateinfo";
const std::string VRNBuild::kVersion = "-ver";
const std::string VRNBuild::kComList = "-comlist";
const std::string VRNBuild::kCheck = "-check";

const std::string VRNBuild::kSchemaTypeVariable = "SchemaType";
const std::string VRNBuild::kInstallNameVariable = "InstallName";
const std::string VRNBuild::kComponentIdVariable = "ComponentId";

const char* const VRNBuild::kErrorSource = "src\\vrn_build";
const char* const VRNBuild::kVariablesFileVariable = "VRN_BUILD_VARIABLES_FILE";

const std::string& VRNBuild::GetUpdateListOptionName() {
  static const std::string name = "-updatelist";
  return name;
}

const std::string& VRNBuild::GetApplicationOptionName() {
  static const std::string name = "-application";
  return name;
}

VRNBuild::VRNBuild() = default;
VRNBuild::~VRNBuild() = default;

const std::vector<std::string>& VRNBuild::UsageLines() {
  static const std::vector<std::string> lines = {
      kExtract + "=<directory path> - target directory path for extracted ini file",
      kConfig + "=<ini_file>[,<ini_file>] - config file template",
      kHpn + "=<ini_file> - hpn file template",
      kInfo + "=<ini_file> - component info file template",
      kUpdate + "=<ini_file>[,<ini_file>] - config file template",
      kNoAuto + " force not to perform autoupdate. to be used with -update option",
      kCheck + " check for unresolved config parameters before update. to be used with -update "
               "and -updatelist options",
      GetUpdateListOptionName() +
          "=<xml_file> - xml file for storing the unresolved config parameters. to be used with "
          "-update and -check options",
      kUpdateHpnIni + "=<ini_file> - the full file path of the vrn_hpn.ini to update",
      kProduct + "=<product> - nux, vrnhpn. to be used with -update and -updatehpnini options",
      kUpdateInfo + " update component info",
      kComList + "=<directory path> - target directory path for storing the installed components "
                 "information",
      kDefines + "=<define>[,<define>] - define that will be used in #if prefix",
      "<variable>=<value> where variable={ComponentId,ConnectionType,SchemaType,InstallName, ...}",
      kVersion + "=[3500] - installation version for extract",
  };
  return lines;
}

void VRNBuild::AddUsageLines() {
  for (const std::string& line : UsageLines()) AddUsageLine(line);
  // -application has no usage line, yet it is an option of the tool.
  GetSecondOptionList().push_back(GetApplicationOptionName());
}

OptionCheckResult VRNBuild::CheckOptions() { return OptionCheckResult{0, ""}; }

std::string VRNBuild::GetVariable(const std::string& name) const {
  auto it = variables_.find(name);
  return it == variables_.end() ? std::string() : it->second;
}

void VRNBuild::KeepComponentId(const std::string& component_id) {
  // The first configuration of a run (or a ComponentId argument) decides.
  variables_.emplace(kComponentIdVariable, component_id);
}

namespace {

// The lines of the variables file, each split as a free argument is.
std::vector<std::pair<std::string, std::string>> ReadVariablesFile(const std::string& path) {
  std::string text;
  const os_owner_only_error error = os_read_owner_only_file(path, text);
  if (error != os_owner_only_error::none) {
    VRN_THROW("The variables file " + path + " (" + VRNBuild::kVariablesFileVariable + ") " +
                  os_owner_only_error_text(error) +
                  (error == os_owner_only_error::open_to_others
                       ? " (give it mode 0600: it holds passwords)"
                       : ""),
              0, 12);
  }
  std::vector<std::pair<std::string, std::string>> lines;
  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    // The line itself is never shown: it may hold a password.
    if (eq == std::string::npos || eq == 0) {
      VRN_THROW("The variables file " + path + ", line " + std::to_string(number) +
                    ", is not <variable>=<value>",
                0, 12);
    }
    lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  os_wipe_secret(text);
  return lines;
}

}  // namespace

void VRNBuild::ReadVariables() {
  std::vector<std::pair<std::string, std::string>> read;
  const char* file = std::getenv(kVariablesFileVariable);
  if (file != nullptr && *file != '\0') read = ReadVariablesFile(file);
  // A copy, so that the base's command line keeps its reading position.
  VRNCommandLine line = GetCommandLine();
  line.Rewind();
  std::string name;
  std::string value;
  while (line.IsMore()) {
    if (!line.ReadOption(name, value)) break;
    if (!name.empty()) continue;
    const size_t eq = value.find('=');
    if (eq == std::string::npos) continue;
    read.emplace_back(value.substr(0, eq), value.substr(eq + 1));
  }
  for (const auto& [variable, text] : read) {
    // A variable's text reaches the store through the templates; with a
    // control byte it would be stored and then refused by every
    // extraction, as a template line with one is refused when read.
    if (HasControlByteExceptTab(variable)) {
      VRN_THROW("The name of a variable argument holds a control byte (only tab is allowed)", 0, 12);
    }
    if (HasControlByteExceptTab(text)) {
      VRN_THROW("The value of the variable " + variable +
                    " holds a control byte (only tab is allowed)",
                0, 12);
    }
    variables_[variable] = text;
  }
  read_variables_ = std::move(read);
}

void VRNBuild::LogVariables() {
  CLogMsg log("VRNBuild::ReadVariables", "", LogSeverity(1));
  for (const auto& [variable, text] : read_variables_) {
    // The value of a password or secret variable never reaches the log.
    const bool masked = masked_variables_.count(variable) != 0;
    log << (variable + "=" + (masked ? std::string(kMaskedValue) : ShownValue(variable, text)))
        << std::flush;
  }
}

std::string VrnEscapeFilterValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '*': out += "\\2a"; break;
      case '(': out += "\\28"; break;
      case ')': out += "\\29"; break;
      case '\\': out += "\\5c"; break;
      case '\0': out += "\\00"; break;
      default: out += c;
    }
  }
  return out;
}

void VRNBuild::FindInstallation() {
  const std::string name = GetVariable(kInstallNameVariable);
  if (name.empty()) {
    throw VRNError("Parameter " + kInstallNameVariable + " is missing", 0, 12, kErrorSource, 465);
  }
  const std::string schema_type = GetVariable(kSchemaTypeVariable);
  if (schema_type.empty()) {
    throw VRNError("Parameter " + kSchemaTypeVariable + " is missing", 0, 12, kErrorSource, 471);
  }
  // The two values are escaped: "InstallName=*" names the installation
  // "*", not any installation.
  const std::string filter = "(&(" + VRNComponentInfoProperty::GetManagementType() +
                             "=Configurations)(" + VRNComponentInfoProperty::GetComponentID() +
                             "=*/" + VrnEscapeFilterValue(schema_type) + "/*)(" +
                             VRNComponentInfoProperty::GetInstallationName() + "=" +
                             VrnEscapeFilterValue(name) + "))";
  std::list<VRNComponentInfo> components;
  VRNComponentInfoList(GetConnection()).Get(filter, components);
  if (components.empty()) {
    throw VRNError("Cannot find installation with schema type " + schema_type + " and name " + name,
                   0, 12, kErrorSource, 497);
  }
  VRNRB_ComponentID id(
      components.front().GetProperty(VRNComponentInfoProperty::GetComponentID()));
  KeepComponentId(id.GetText());
}

std::vector<std::string> VrnConfigFolderTemplates(const std::string& directory) {
  std::vector<std::string> paths;
  std::string name;
  // The search lists the names in byte order, so the first file built
  // (which sets ComponentId) does not depend on the file system.
  for (OslFindHandle search = FindFirstFileA(directory, "*", name); !search.empty();) {
    if (name.size() > 4 && StrCmpI(name.substr(name.size() - 4), ".ini")) {
      paths.push_back(os_path(directory).cd(name).str());
    }
    if (!FindNextFileA(search, name)) break;
  }
  return paths;
}

void VrnCheckResolvedName(const std::string& name, const std::string& what) {
  std::string variable;
  if (!FindUnresolvedVariable(name, variable)) return;
  throw VRNError("The " + what + " \"" + name + "\" holds the variable " + variable +
                     ", which nothing in this run sets (give " + variable + "=<value>)",
                 0, 12, VRNBuild::kErrorSource, 0);
}

void VRNBuild::CheckInputFiles() {
  std::vector<std::string> templates;
  auto add_list = [&](const std::string& option) {
    std::vector<std::string> list;
    TokenizeOptionValue(option, list, ",");
    templates.insert(templates.end(), list.begin(), list.end());
  };
  // Only the main mode that runs reads its files (the first of -comlist,
  // -update, -config, -extract).
  if (HasOption(kComList)) {
    // The component list reads no file.
  } else if (HasOption(kUpdate)) {
    // -check without its list stops the update before any template is
    // read, as the update itself checks it first.
    const std::string list = HasOption(kCheck) ? UpdateListPath() : std::string();
    add_list(kUpdate);
    if (HasOption(kProduct) && GetOptionValue(kProduct) == "vrnhpn" && HasOption(kUpdateHpnIni)) {
      VrnLoadTemplateFile(kUpdateHpnIni, GetOptionValue(kUpdateHpnIni), false);
    }
    if (!list.empty() && os_file_system::exists(list)) {
      try {
        CXmlDoc().ReadXml(list);
      } catch (const CXmlDocException& error) {
        throw VRNError("XML Error: " + error.GetMessage(), 0, 12, kErrorSource, 396);
      }
    }
  } else if (HasOption(kConfig)) {
    const std::string value = GetOptionValue(kConfig);
    if (IsDir(value)) {
      for (const std::string& path : VrnConfigFolderTemplates(value)) templates.push_back(path);
    } else {
      add_list(kConfig);
    }
  }
  // Every variable the templates name must be set by an argument, or be
  // the ComponentId that the main mode (a build or the lookup) sets; with
  // -comlist and -extract, which set none, that one too.
  VRNTemplatePreview preview;
  preview.variables = &variables_;
  if (!HasOption(kComList) && (HasOption(kUpdate) || HasOption(kConfig) || !HasOption(kExtract))) {
    preview.set_later.insert(kComponentIdVariable);
  }
  // A single update template takes its root's names from the variables.
  const bool update_mode = !HasOption(kComList) && HasOption(kUpdate);
  VRNTemplatePreview configuration = preview;
  TokenizeOptionValue(kDefines, configuration.defines, ",");
  configuration.root_from_variables =
      update_mode && GetOptionValue(kUpdate).find(',') == std::string::npos;

  // As the build reads them (refusing control bytes), one file at a time;
  // the build of a single template takes its document from here instead
  // of reading the file again.
  checked_templates_.clear();
  masked_variables_.clear();
  auto mask = [&](const Ini& templ) {
    masked_variables_.merge(VariablesUnderSecretNames(variables_, templ));
  };
  for (const std::string& path : templates) {
    Ini templ("", true);
    templ.RefuseControlBytes();
    templ.LoadAdd(path, false);
    VrnPreviewTemplate(templ, path, VRNTemplateKind::kConfiguration, configuration);
    mask(templ);
    checked_templates_.insert_or_assign(path, std::move(templ));
  }
  info_template_.reset();
  hpn_template_.reset();
  if (HasOption(kInfo)) {
    const std::string path = GetOptionValue(kInfo);
    info_template_ = VrnLoadTemplateFile(kInfo, path);
    VrnPreviewTemplate(*info_template_, path, InfoTemplateKind(), preview);
    mask(*info_template_);
  }
  if (HasOption(kHpn)) {
    const std::string path = GetOptionValue(kHpn);
    hpn_template_ = VrnLoadTemplateFile(kHpn, path);
    VrnPreviewTemplate(*hpn_template_, path, VRNTemplateKind::kEdition, preview);
    mask(*hpn_template_);
    // The edition ini the step reads and writes: a refused application
    // name, a missing folder or a file there that cannot be read would
    // otherwise end the run after the build was committed.
    const std::string application = HasOption(GetApplicationOptionName())
                                        ? GetOptionValue(GetApplicationOptionName())
                                        : std::string();
    const std::string edition = VrnHPNIni(application, false).Path();
    if (os_file_system::exists(edition)) {
      Ini(edition, false);  // throws when it cannot be read
    } else {
      const size_t slash = edition.rfind('/');
      const std::string folder =
          slash == std::string::npos ? "." : slash == 0 ? "/" : edition.substr(0, slash);
      if (!IsDir(folder)) {
        VRN_THROW("Cannot write the edition ini " + edition + ": its folder " + folder +
                      " does not exist",
                  0, 12);
      }
    }
  }
}

VRNTemplateKind VRNBuild::InfoTemplateKind() const {
  return HasOption(kUpdateInfo) ? VRNTemplateKind::kComponentRemoval
                                : VRNTemplateKind::kComponentInfo;
}

void VRNBuild::CheckStepTemplates() {
  VRNTemplatePreview preview;
  preview.variables = &variables_;
  if (info_template_) {
    VrnPreviewTemplate(*info_template_, GetOptionValue(kInfo), InfoTemplateKind(), preview);
  }
  if (hpn_template_) {
    VrnPreviewTemplate(*hpn_template_, GetOptionValue(kHpn), VRNTemplateKind::kEdition, preview);
  }
}

int VRNBuild::Run() {
  // A run writes a log record per template line and per object it builds
  // or extracts: they are held in a log batch and written in large appends
  // (errors at once).
  CLogBatch batch;
  CLogMsg log("VRNBuild::Run", "", LogSeverity(1));
  Connect(false);
  ReadVariables();
  CheckInputFiles();
  LogVariables();

  if (HasOption(kComList)) {
    log << "Quering the configuration for installed components (" + kComList + ") " << std::flush;
    WriteComponentList(GetOptionValue(kComList), false);
  } else if (HasOption(kUpdate)) {
    log << "building configuration (" + kUpdate + ") " << std::flush;
    BuildConfig(false);
  } else if (HasOption(kConfig)) {
    const std::string value = GetOptionValue(kConfig);
    if (IsDir(value)) {
      log << "building several configurations from " + value << std::flush;
      for (const std::string& path : VrnConfigFolderTemplates(value)) {
        log << "Start building configurations from " + path << std::flush;
        GetCommandLine().RemoveOption(kConfig, true);
        GetCommandLine().PushOption(kConfig, path);
        BuildConfig(true);
      }
    } else {
      log << "building configuration (" + kConfig + ") " << std::flush;
      BuildConfig(true);
    }
  } else if (HasOption(kExtract)) {
    log << "extracting configuration (" + kExtract + ") " << std::flush;
    ExtractConfigurations();
  } else {
    log << "Does not have " + kConfig + " or " + kUpdate + " option " << std::flush;
    try {
      FindInstallation();
    } catch (const VRNError& error) {
      log << error.What() << std::flush;
    }
  }

  CheckStepTemplates();
  if (HasOption(kInfo)) {
    log << "building component_info (" + kInfo + ") " << std::flush;
    BuildConfigInfo();
  } else {
    log << "Does not have " + kInfo + " option " << std::flush;
  }

  if (HasOption(kHpn)) {
    log << "building vrn_hpn (" + kHpn + ") " << std::flush;
    std::string application;
    if (HasOption(GetApplicationOptionName())) {
      application = GetOptionValue(GetApplicationOptionName());
      log << "building vrn_hpn (" + GetApplicationOptionName() + ") " << std::flush;
    }
    BuildHPN(application);
  } else {
    log << "Does not have " + kHpn + " option " << std::flush;
  }
  return SUCCEED;
}
