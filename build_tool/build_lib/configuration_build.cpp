#include "build_tool/build_lib/configuration_build.h"

#include <ostream>

#include "build_tool/build_lib/auto_update.h"
#include "build_tool/build_lib/build_log.h"
#include "build_tool/build_lib/configuration_update.h"
#include "config_utility/build_names.h"
#include "config_utility/ini_routines.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key_path.h"
#include "platform/rb/store.h"

namespace {

using build_log::Log;

// Runs body as the build's one transaction: committed when keep is true
// and body returns, rolled back otherwise.
// The build writes a log record per section, key and value it handles;
// they are held in a log batch and written in large appends.
template <typename Body>
void RunInTransaction(VRNConnection& connection, bool keep, Body&& body) {
  CLogBatch batch;
  if (connection.InTransaction()) {
    VRN_THROW("The configuration build needs a connection without an open transaction", 99, 12);
  }
  VRNRBTransaction build(connection, VRNRBTransaction::Kind::kWrite);
  {
    // Each store call brackets its writes with a savepoint of its own so
    // that a failed call leaves nothing behind; here any failure rolls
    // back the whole build anyway, so one scope around the walk stands
    // for all of them and spares a savepoint and its release per call.
    VRNRBStore::WriteScope writes(connection.Store());
    body();
    writes.Done();
  }
  // Without keep the scope rolls the build back as it ends.
  if (keep) build.Commit();
}

}  // namespace

VRNConfigurationBuild::VRNConfigurationBuild(const Ini& templ, const VRNConnection& connection)
    : template_(templ), connection_(connection) {}

VRNConfigurationBuild::VRNConfigurationBuild(Ini&& templ, const VRNConnection& connection)
    : template_(std::move(templ)), connection_(connection) {}

VRNRB_ComponentID VRNConfigurationBuild::New(const std::string& schema_type,
                                             const std::string& name) {
  CheckBuildName(schema_type, "schema type", "the configuration " + name);
  CheckBuildName(name, "configuration", "schema type " + schema_type);
  CheckExtractableConfiguration(schema_type, name);
  schema_type_ = schema_type;
  walk_path_.clear();
  ForgetFolderSchemas();
  // Creating asks nothing of the schemas but their names.
  item_schemas_.emplace(std::vector<std::string>(), false);
  VRNRB_ComponentID id;
  RunInTransaction(connection_, true, [&] {
    VRNRB_Configurations configurations(connection_);
    VRNRB_ConfigurationData data(schema_type, name);
    if (configurations.HasConfiguration(data)) {
      throw VRNError("Configuration " + name + " for product " + schema_type + " already exists",
                     99, 12, "..\\build_lib\\src\\vrn_config_build", 46);
    }
    VRNRB_Configuration created = configurations.CreateConfiguration(data);
    VRNRB_Configuration configuration(created.GetComponentID(), connection_);
    UpdateFolder(vrn_ini::kRoot, configuration, configuration, nullptr, false);
    id = configuration.GetComponentID();
  });
  return id;
}

VRNRB_ComponentID VRNConfigurationBuild::Update(const std::string& schema_type,
                                                const std::string& name, bool automatic,
                                                CXmlDoc* update_list, bool update) {
  CheckBuildName(schema_type, "schema type", "the configuration " + name);
  CheckBuildName(name, "configuration", "schema type " + schema_type);
  CheckExtractableConfiguration(schema_type, name);
  schema_type_ = schema_type;
  walk_path_.clear();
  ForgetFolderSchemas();
  item_schemas_.emplace(CUpdateAttribute::SchemaProperties());
  Log("Checking configuration of type " + schema_type + " with name " + name);
  VRNRB_ComponentID component_id;
  // "/ZTL_Software/vrnkel/Config/configurations/<schema type>/<name>", with
  // "%" inside the names written as the key paths want it.
  component_id.SetKeyPath(VRNRBJoinKeyPath({"configurations", schema_type, name}));
  component_id.SetName(name);
  VRNRB_ComponentID id;
  // Check mode keeps nothing: what the automatic update changed is seen by
  // the walk that follows and then rolled back with it.
  RunInTransaction(connection_, update_list == nullptr, [&] {
    VRNRB_Configuration configuration(component_id, connection_);
    if (automatic) {
      Log("Performing automatic update");
      VRNRB_Schema schema = configuration.GetSchema();
      CheckDirectory(configuration, schema, *item_schemas_);
    }
    Log("Performing update from ini file");
    VRNRB_Configuration fresh(component_id, connection_);
    UpdateFolder(vrn_ini::kRoot, fresh, fresh, update_list, update);
    id = fresh.GetComponentID();
  });
  return id;
}

std::shared_ptr<const VRNRB_SchemaRead> VRNConfigurationBuild::ItemSchema(
    const VRNRB_ConfigurationItem& item) {
  // A walk started without New or Update reads what an update needs.
  if (!item_schemas_) item_schemas_.emplace(CUpdateAttribute::SchemaProperties());
  // The items of one folder share their parent's names: the folder found
  // for the last item is the one.
  const auto& parent_names = item.GetKey().SharedParentNames();
  auto found = last_folder_;
  if (!last_folder_names_ || parent_names != last_folder_names_) {
    const std::vector<std::string>& names = item.GetKey().GetNames();
    if (names.empty()) return VRNItemSchemas::ReadOne(item.GetSchema());
    std::vector<std::string> folder(names.begin(), names.end() - 1);
    found = folder_schemas_.find(folder);
    if (found == folder_schemas_.end()) {
      // The first item of the folder takes the whole way (and fails as it
      // would); the folder schema is its parent.
      std::vector<std::string> schema_names = item.GetSchema().GetKey().GetNames();
      schema_names.pop_back();
      found = folder_schemas_
                  .emplace(std::move(folder),
                           VRNRB_Schema(VRNRBKey(connection_, VRNRBJoinKeyPath(schema_names))))
                  .first;
    }
    last_folder_ = found;
    last_folder_names_ = parent_names;
  }
  if (auto read = item_schemas_->Of(found->second).Find(item.GetName())) return read;
  // Not among them: the lookup's own error.
  return VRNItemSchemas::ReadOne(
      found->second.GetSubSchema(VRNRB_SchemaType::ItemSchema, item.GetName()));
}
