#include "schema_builder/build_schema.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "config_utility/ini_routines.h"
#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "schema_builder/schema_ini.h"

namespace {

const char* const kSchemaOption = "-s";
const char* const kUpdateOption = "-update";
const char* const kAttrOption = "-attr";
const char* const kConfigOption = "-c";
const char* const kDisplayOption = "-d";

}  // namespace

VRNBuildSchema::VRNBuildSchema() : merged_("", true) {}

VRNBuildSchema::~VRNBuildSchema() = default;

OptionCheckResult VRNBuildSchema::CheckOptions() {
  if (GetCommandLine().HasOption(kSchemaOption) || GetCommandLine().HasOption(kUpdateOption)) {
    return {0, ""};
  }
  return {1, std::string("Missing ") + kSchemaOption + " or " + kUpdateOption};
}

void VRNBuildSchema::AddUsageLines() {
  static const std::string schema_line =
      std::string(kSchemaOption) + "=<ini_file>[,<ini_file>] -- Schema files";
  static const std::string update_line =
      std::string(kUpdateOption) + "=<ini_file>[,<ini_file>] -- Schema files for update";
  static const std::string attr_line =
      std::string(kAttrOption) + "=<attr_file_name> -- LDAP attribute file";
  static const std::string config_line = std::string(kConfigOption) + "=config_name";
  static const std::string display_line = std::string(kDisplayOption) + "=display_name";
  AddUsageLine(schema_line);
  AddUsageLine(update_line);
  AddUsageLine(attr_line);
  AddUsageLine(config_line);
  AddUsageLine(display_line);
}

int VRNBuildSchema::Run() {
  // A log record per child, property, optional value and validator: held
  // in a log batch and written in large appends.
  CLogBatch batch;
  attribute_file_ = GetOptionValue(kAttrOption);
  if (attribute_file_.empty() && HasOption(kAttrOption)) {
    // Without a file name the run would write the store instead of a list.
    VRN_THROW(std::string("Missing the LDAP attribute file name of ") + kAttrOption, 0, 12);
  }
  // LDAP mode needs no store at all.
  if (attribute_file_.empty()) Connect(false);

  update_ = 0;
  LoadIniFiles();

  const std::string type = merged_.GetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, "", true);
  if (type == "destinations" || type == "recipients") {
    CLogMsg("") << ("Schema type " + type + " is not built") << std::flush;
    return SUCCEED;
  }
  Build();
  return SUCCEED;
}

void VRNBuildSchema::LoadIniFiles() {
  std::vector<std::string> files;
  TokenizeOptionValue(kSchemaOption, files, ",");
  if (files.empty()) {
    TokenizeOptionValue(kUpdateOption, files, ",");
    update_ = 1;
  }
  if (files.empty()) {
    VRN_THROW(std::string("No schema file named by ") + kSchemaOption + " or " + kUpdateOption, 0,
              12);
  }
  // Every file is read before anything is written: one that cannot be read
  // (missing, a folder, unreadable) ends the run here, and so does one with
  // a control byte in a name or value (DEL, the separator of validator
  // specs, is let through), naming the file, line and key.
  merged_.RefuseControlBytes(std::string(1, schema_ini::kSpecSeparator));
  for (const std::string& file : files) {
    CLogMsg("VRNBuild::BuildConfig") << ("Loading ini: " + file) << std::flush;
    merged_.LoadAdd(file, false);
  }
}

void VRNBuildSchema::Build() {
  std::string value;
  if (GetCommandLine().FindAndReadOption(kDisplayOption, value)) {
    merged_.SetKeyValue(vrn_ini::kRoot, "display-name", value);
  }
  if (GetCommandLine().FindAndReadOption(kConfigOption, value)) {
    merged_.SetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, value);
  }
  std::unique_ptr<VrnCfg_LDAPAttributes> attributes;
  if (!attribute_file_.empty()) attributes = std::make_unique<VrnCfg_LDAPAttributes>(attribute_file_);
  // The merged document is not read again: the schema ini takes it over.
  CSchemaIni schema_ini(std::move(merged_), update_, attributes.get());
  BuildSchema(schema_ini, GetConnection());
  if (attributes) attributes->Save();
}
