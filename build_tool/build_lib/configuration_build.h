// The configuration builder: turns a prepared configuration ini document
// into a configuration of the store.
//
//   New     creates a configuration that must not exist yet and fills it
//           from the document (create mode of the walk below).
//   Update  opens an existing configuration, optionally brings it into
//           line with its schema first (the automatic update, see
//           auto_update.h), then applies the document to it (update mode),
//           or, with an update list, only lists in it the attributes that
//           need a person's decision (check mode).
//
// Each New or Update is one store transaction: any error leaves the
// configuration exactly as it was, and check mode rolls the transaction
// back at the end, so it writes nothing at all (the update list still shows
// what the automatic update and the update would change). The builder
// opens the transaction itself; a connection that already holds one is
// refused before anything is read.
//
// The walk (configuration_update.cpp) starts at the section "root" and
// goes depth first through the lists "del", "update" and "new" of each
// folder section; names holding "/" (outside the path entries of "update"),
// and a section that lists a section already on its own walk path, are
// refused with a VRNError.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "build_tool/build_lib/item_schemas.h"
#include "xml_doc/xml_doc.h"
#include "platform/osl/ini.h"
#include "platform/rb/component_id.h"
#include "platform/rb/configuration.h"
#include "platform/rb/connection.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/schema.h"

class VRNConfigurationBuild {
 public:
  // Keeps a copy of the template (or takes it over) and of the connection.
  VRNConfigurationBuild(const Ini& templ, const VRNConnection& connection);
  VRNConfigurationBuild(Ini&& templ, const VRNConnection& connection);

  // Throws VRNError("Configuration <name> for product <schema type>
  // already exists", 99, 12) when it exists; nothing is written then.
  VRNRB_ComponentID New(const std::string& schema_type, const std::string& name);

  // automatic: run the automatic update first. update_list: check mode
  // (entries are added to it, nothing is kept in the store). update: the
  // build tool passes true; false walks the document in create mode.
  VRNRB_ComponentID Update(const std::string& schema_type, const std::string& name,
                           bool automatic, CXmlDoc* update_list, bool update);

  // The walk over one folder or item section (normally called by New and
  // Update inside their transaction).
  void UpdateFolder(const std::string& section, VRNRB_ConfigurationFolder& folder,
                    const VRNRB_ConfigurationFolder& root, CXmlDoc* update_list, bool update);
  void UpdateItem(const std::string& section, VRNRB_ConfigurationItem& item,
                  const VRNRB_ConfigurationFolder& root, CXmlDoc* update_list, bool update);

  const Ini& GetTemplate() const { return template_; }
  const VRNConnection& GetConnection() const { return connection_; }
  // The schema type of the configuration being built (for the update
  // list's "ini_file" when the root has no "class-id").
  const std::string& GetSchemaType() const { return schema_type_; }

 private:
  class WalkStep;
  friend class CDeleteChild;

  // The item's schema with its attribute schemas (and, in an update,
  // their properties). Items of one folder share the folder's schema, so
  // its item schemas are read once per folder (item_schemas_). What this
  // names and throws is what item.GetSchema() would.
  std::shared_ptr<const VRNRB_SchemaRead> ItemSchema(const VRNRB_ConfigurationItem& item);

  Ini template_;
  VRNConnection connection_;
  std::string schema_type_;
  // Sections being walked, outermost first: a section listed again while
  // it is on this path would be walked without end.
  std::vector<std::string> walk_path_;
  // The folder schema of each configuration folder met, by the folder's
  // key names; emptied when a build starts and when the walk deletes a
  // child (a folder made again under the same name may be of another
  // type).
  std::map<std::vector<std::string>, VRNRB_Schema> folder_schemas_;
  // The entry of the folder whose items were asked for last, with the
  // parent names its items' keys share (the items of one folder come one
  // after another); only valid while `last_folder_names_` is set.
  std::shared_ptr<const std::vector<std::string>> last_folder_names_;
  std::map<std::vector<std::string>, VRNRB_Schema>::iterator last_folder_;
  void ForgetFolderSchemas() {
    folder_schemas_.clear();
    last_folder_names_.reset();
  }
  // The item schemas read during the build; made anew by New and Update.
  std::optional<VRNItemSchemas> item_schemas_;
};
