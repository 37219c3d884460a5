// The extraction mode (-extract): configurations into ini files, the
// Relaygate ini merged into the Quillex ini (relaygate_merge.cpp), then
// "comlist.xml" (component_list.cpp). Every file is prepared in full
// before the first is saved: an extraction that fails writes no file.
#include "config_utility/build_names.h"
#include "build_tool/build_lib/configuration_extractor.h"
#include "build_tool/prepared_files.h"
#include "platform/rb/connection.h"
#include "build_tool/vrn_build.h"
#include "platform/osl/file_system.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/iterators.h"

void VRNBuild::ExtractOne(const std::string& schema_type, const std::string& name,
                          const std::string& directory, const std::string& version,
                          VRNPreparedFiles& files) {
  CConfigurationExtractor extractor(GetConnection(), directory, version);
  extractor.Read(schema_type, name);
  files.Set(CConfigurationExtractor::IniFileName(schema_type, name),
            extractor.GetDocument().ToText(), true);
}

void VRNBuild::ExtractConfigurations() {
  const std::string version = GetOptionValue(kVersion);
  if (version.empty()) {
    throw VRNError("Parameter " + kVersion + " is missing", 0, 12, kErrorSource, 553);
  }
  const std::string directory = GetOptionValue(kExtract);
  if (!IsDir(directory)) {
    throw VRNError("Invalid target directory " + directory, 0, 12, kErrorSource, 562);
  }
  const std::string name = GetVariable(kInstallNameVariable);
  const std::string schema_type = GetVariable(kSchemaTypeVariable);
  // Each is one step of a key path; the extractor checks the names it
  // turns into file names.
  CheckBuildName(schema_type, "schema type", "the variable " + kSchemaTypeVariable);
  // Without a schema type every configuration is extracted and the name
  // is not used.
  if (!schema_type.empty()) {
    CheckBuildName(name, "configuration", "the variable " + kInstallNameVariable);
  }

  VRNPreparedFiles files;
  {
    // Every configuration and the component list come from one state of
    // the store.
    VRNRBTransaction reading(GetConnection(), VRNRBTransaction::Kind::kRead);
    if (!name.empty() && !schema_type.empty()) {
      ExtractOne(schema_type, name, directory, version, files);
    } else if (!schema_type.empty()) {
      VRNRBRootKey root("configurations", GetConnection());
      root.ChangeKey(schema_type);
      for (VRNRBConstKeyIterator it(root, "(key=*)", false, {});
           it != VRNRBConstKeyIterator::EndIterator; ++it) {
        ExtractOne(schema_type, it->GetKeyName(), directory, version, files);
      }
    } else {
      VRNRBRootKey root("configurations", GetConnection());
      for (VRNRBConstKeyIterator type_it(root, "(key=*)", false, {});
           type_it != VRNRBConstKeyIterator::EndIterator; ++type_it) {
        const std::string type = type_it->GetKeyName();
        for (VRNRBConstKeyIterator it(*type_it, "(key=*)", false, {});
             it != VRNRBConstKeyIterator::EndIterator; ++it) {
          ExtractOne(type, it->GetKeyName(), directory, version, files);
        }
      }
    }
    MergeRGAndQuillexIniFiles(directory, files);
    files.Set("comlist.xml", ComponentListText(version, true), true);
  }
  files.Save(directory);
}
