// Create (-config) and update (-update) one configuration from templates.
#include <memory>
#include <utility>

#include "build_tool/build_lib/configuration_build.h"
#include "config_utility/ini_define_filter.h"
#include "config_utility/ini_routines.h"
#include "xml_doc/xml_doc.h"
#include "build_tool/template_check.h"
#include "build_tool/vrn_build.h"
#include "platform/osl/file_system.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/toolkit/path.h"

VRNBuild::BuildInputs VRNBuild::ReadBuildInputs(bool create) {
  BuildInputs inputs;
  if (create) {
    inputs.file_list = GetOptionValue(kConfig);
    return inputs;
  }
  SetDesktopSecurityType();
  inputs.file_list = GetOptionValue(kUpdate);
  if (HasOption(kCheck)) {
    inputs.check = true;
    inputs.update_list_path = UpdateListPath();
  }
  return inputs;
}

std::string VRNBuild::UpdateListPath() {
  std::string path = GetOptionValue(GetUpdateListOptionName());
  if (path.empty()) {
    throw VRNError("Parameter " + GetUpdateListOptionName() + " is missing.", 0, 12, kErrorSource,
                   286);
  }
  return path;
}

void VRNBuild::SetRootFromVariables(Ini& templ, int missing_line) {
  const std::string schema_type = GetVariable(kSchemaTypeVariable);
  if (schema_type.empty()) {
    throw VRNError("Parameter " + kSchemaTypeVariable + " is missing", 0, 12, kErrorSource,
                   missing_line);
  }
  templ.SetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, schema_type);
  templ.SetKeyValue(vrn_ini::kRoot, vrn_ini::kName, GetVariable(kInstallNameVariable));
}

Ini VRNBuild::LoadBuildTemplate(bool create, const std::string& file_list) {
  CLogMsg log("VRNBuild::BuildConfig", "", LogSeverity(1));
  Ini templ("", true);
  if (file_list.empty()) {
    log << "Reading schema_type and name from command line " + file_list << std::flush;
    templ.InsertNewGroup(vrn_ini::kRoot);
    SetRootFromVariables(templ, 323);
  } else {
    log << "Loading ini files " + file_list << std::flush;
    std::vector<std::string> paths;
    TokenizeText(file_list, paths, ",");
    auto checked = paths.size() == 1 ? checked_templates_.find(paths[0]) : checked_templates_.end();
    if (checked != checked_templates_.end()) {
      // Read (and checked) before anything was written.
      CLogMsg("") << ("Loading ini: " + paths[0]) << std::flush;
      templ = std::move(checked->second);
      checked_templates_.erase(checked);
    } else {
      LoadIniFileList(file_list, templ);  // a file that cannot be read throws
    }
    if (!create && file_list.find(',') == std::string::npos) {
      log << "Reading schema_type and name from command line " + file_list << std::flush;
      SetRootFromVariables(templ, 307);
    }
  }
  std::vector<std::string> defines;
  TokenizeOptionValue(kDefines, defines, ",");
  CIniDefineFilter filter(templ, defines);
  CIniAutoEdit edit(variables_, templ, masked_variables_);
  return templ;
}

void VRNBuild::UpdateConfiguration(VRNConfigurationBuild& builder, const std::string& schema_type,
                                   const std::string& name, const BuildInputs& inputs) {
  const bool automatic = !HasOption(kNoAuto);
  try {
    std::unique_ptr<CXmlDoc> update_list;
    if (inputs.check) {
      update_list = std::make_unique<CXmlDoc>();
      if (os_file_system::exists(inputs.update_list_path)) {
        update_list->ReadXml(inputs.update_list_path);
      } else {
        update_list->CreateDoc("updatelist");
      }
    }
    VRNRB_ComponentID id = builder.Update(schema_type, name, automatic, update_list.get(), true);
    if (update_list) {
      // The list shows attribute values as the template and the store
      // hold them, secrets included: it is owner-only from its first byte.
      std::string error;
      if (!SavePrivateFileReplacing(inputs.update_list_path, update_list->WriteXmlText(),
                                    &error)) {
        throw VRNError("XML Error: Cannot write the update list " + inputs.update_list_path +
                           ": " + error,
                       0, 12, kErrorSource, 396);
      }
    }
    KeepComponentId(id.GetText());
  } catch (const CXmlDocException& error) {
    throw VRNError("XML Error: " + error.GetMessage(), 0, 12, kErrorSource, 396);
  }
}

void VRNBuild::BuildConfig(bool create) {
  CLogMsg log("VRNBuild::BuildConfig", "", LogSeverity(1));
  const BuildInputs inputs = ReadBuildInputs(create);
  Ini templ = LoadBuildTemplate(create, inputs.file_list);
  const std::string schema_type = GetMandatoryKeyValue(templ, vrn_ini::kRoot, vrn_ini::kSchemaType);
  std::string name = templ.GetKeyValue(vrn_ini::kRoot, vrn_ini::kName, "", true);
  // A variable no argument set would otherwise become part of the names.
  VrnCheckResolvedName(schema_type, "schema type");
  VrnCheckResolvedName(name, "configuration name");
  // Nor may a variable nothing set reach a folder, an item or a value.
  VrnCheckResolvedTemplate(templ, inputs.file_list, VRNTemplateKind::kConfiguration);

  // The builder makes each New or Update one store transaction of its own
  // and refuses a schema type or name that holds "/". It takes the
  // template over: nothing below reads it again.
  VRNConfigurationBuild builder(std::move(templ), GetConnection());
  if (schema_type == "destinations") {
    // Destinations are not built by this tool.
  } else if (create) {
    if (name.empty()) name = schema_type + "_" + RandomNumber();
    VRNRB_ComponentID id = builder.New(schema_type, name);
    KeepComponentId(id.GetText());
  } else if (!name.empty()) {
    UpdateConfiguration(builder, schema_type, name, inputs);
  }
  log << "Configuration build succeeded" << std::flush;
}
