// Configurations, under "configurations/<schema type>/<name>": a tree of
// folders (node kind "folder" for the type Folder, "class" for the type
// Class) and items (kind "item"). Folder and item properties are the
// node's plain values (name space 0); item attributes live in name space 1.
// A folder's or item's schema is found by walking the schema
// "configuration-schemas/<schema type>/<schema type>" along the same names.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "platform/rb/component_id.h"
#include "platform/rb/connection.h"
#include "platform/rb/node_view.h"
#include "platform/rb/schema.h"
#include "platform/rb/snapshot_iterator.h"

struct VRNRB_FolderRead;

// Folder types; the texts are the configuration-ini item types.
struct VRNRB_ConfigurationFolderType {
  static inline const std::string Folder = "__dir__";
  static inline const std::string Class = "__class__";
};

// The schema type and name of a configuration.
struct VRNRB_ConfigurationData {
  VRNRB_ConfigurationData(const std::string& schema_type, const std::string& name)
      : schema_type(schema_type), name(name) {}
  const std::string& GetSchemaType() const { return schema_type; }
  const std::string& GetName() const { return name; }
  std::string schema_type;
  std::string name;
};

class VRNRB_Attribute {
 public:
  VRNRB_Attribute(std::string name, VRNRBValue value)
      : name_(std::move(name)), value_(std::move(value)) {}
  const std::string& GetName() const { return name_; }
  const VRNRBValue& GetValue() const { return value_; }

 private:
  std::string name_;
  VRNRBValue value_;
};

class VRNRB_ConfigurationItem;
class VRNRB_ConfigurationFolder;
using VRNRB_ConfigurationFolderList = std::list<VRNRB_ConfigurationFolder>;
using VRNRB_ConfigurationItemIterator = VRNRBSnapshotIterator<VRNRB_ConfigurationItem>;
using VRNRB_AttributeIterator = VRNRBSnapshotIterator<VRNRB_Attribute>;

// Where an object lies inside its configuration: what its schema lookup
// needs. The items of one folder share their folder's place.
struct VRNRB_ConfigurationPlace {
  VRNRB_ComponentID component_id;  // the configuration's
  std::string schema_type;
  // Schema type and name of each folder below the configuration root.
  std::vector<std::pair<std::string, std::string>> steps;
};

class VRNRB_ConfigurationItem : public VRNRB_NodeView {
 public:
  VRNRB_ConfigurationItem(VRNRBKey key, std::shared_ptr<const VRNRB_ConfigurationPlace> place);

  // The item schema (throws when the schema has none).
  VRNRB_Schema GetSchema() const;
  // "__display_name__" of an item without that property reads as its name.
  VRNRBValue GetProperty(const std::string& name) const override;

  // Throws VRNRBexception when the attribute is absent.
  VRNRB_Attribute GetAttribute(const std::string& name) const;
  bool HasAttribute(const std::string& name) const;
  void SetAttribute(const std::string& name, const VRNRBValue& value);
  // Nothing when it is absent.
  void DeleteAttribute(const std::string& name);
  // The attributes in store order, read when AttributeBegin is called;
  // AttributeEnd is the end of any such walk.
  VRNRB_AttributeIterator AttributeBegin() const;
  VRNRB_AttributeIterator AttributeEnd() const { return VRNRB_AttributeIterator(); }

 private:
  // The folder's walk gives its items what it read (node_view.h).
  friend class VRNRB_ConfigurationFolder;

  std::shared_ptr<const VRNRB_ConfigurationPlace> place_;
};

class VRNRB_ConfigurationFolder : public VRNRB_NodeView {
 public:
  VRNRB_ConfigurationFolder(VRNRBKey key, std::shared_ptr<const VRNRB_ConfigurationPlace> place);

  // VRNRB_ConfigurationFolderType::Folder or ::Class.
  std::string GetType() const;
  // The configuration's component id (its key path).
  const VRNRB_ComponentID& GetComponentID() const { return place_->component_id; }
  // The directory or class schema of the folder (throws when missing).
  VRNRB_Schema GetSchema() const;

  bool HasConfigurationFolder(const std::string& name) const;
  // Throws when there is no sub-folder of that name.
  VRNRB_ConfigurationFolder GetConfigurationFolder(const std::string& name) const;
  // folder_type: VRNRB_ConfigurationFolderType::Folder or ::Class ("__dir__",
  // "__class__"). An existing sub-folder of that type is opened; a child of
  // that name of another kind throws.
  VRNRB_ConfigurationFolder CreateConfigurationFolder(const std::string& folder_type,
                                                      const std::string& name);
  // Deletes the sub-folder and everything below it; nothing when absent.
  void DeleteConfigurationFolder(const std::string& name);
  // The sub-folders in store order (the list is replaced).
  void GetConfigurationFolders(VRNRB_ConfigurationFolderList& out) const;
  // The sub-folder of that name in one lookup; none when the folder has
  // none (as HasConfigurationFolder, then GetConfigurationFolder).
  std::optional<VRNRB_ConfigurationFolder> FindConfigurationFolder(const std::string& name) const;

  bool HasConfigurationItem(const std::string& name) const;
  VRNRB_ConfigurationItem GetConfigurationItem(const std::string& name) const;
  // The item of that name in one lookup; none when the folder has none
  // (as HasConfigurationItem, then GetConfigurationItem).
  std::optional<VRNRB_ConfigurationItem> FindConfigurationItem(const std::string& name) const;
  // An existing item of that name is opened; a sub-folder of it throws.
  VRNRB_ConfigurationItem CreateConfigurationItem(const std::string& name);
  // The same, saying whether the item was made (*created) or opened.
  VRNRB_ConfigurationItem OpenOrCreateConfigurationItem(const std::string& name, bool* created);
  void DeleteConfigurationItem(const std::string& name);
  // The items in store order, read when ItemBegin is called.
  VRNRB_ConfigurationItemIterator ItemBegin() const;
  VRNRB_ConfigurationItemIterator ItemEnd() const { return VRNRB_ConfigurationItemIterator(); }
  // Inside a transaction or a read: reads the items and their values at
  // once (two statements), so that ItemBegin, HasConfigurationItem,
  // GetConfigurationItem, FindConfigurationItem and the items they give
  // answer from that read for as long as it is current (read_snapshot.h:
  // until an item is added here, or anything is deleted; an item's values
  // until they are written). Copies of the folder made afterwards share
  // it. Elsewhere nothing.
  void ReadItems() const;

 protected:
  VRNRB_ConfigurationFolder() = default;
  // Inside a read transaction: the children and their values in two
  // statements, so that the walks over the items and the sub-folders, and
  // what the views they give read, ask the store nothing more
  // (read_snapshot.h). The items go to *items (when given); the other
  // children are kept by the folder while the transaction lasts, and
  // taken from there by a later call that needs no items. Null outside
  // one.
  std::shared_ptr<const VRNRB_FolderRead> ChildrenRead(VRNRB_FolderRead* items) const;

  std::shared_ptr<const VRNRB_ConfigurationPlace> place_ =
      std::make_shared<const VRNRB_ConfigurationPlace>();
  mutable std::shared_ptr<const VRNRB_FolderRead> children_read_;

 private:
  // What ReadItems read: the items (with their snapshots) and their index
  // by name.
  struct ItemsRead;
  // The items as ReadItems read them while that read is current, or null.
  const ItemsRead* CurrentItems() const;
  mutable std::shared_ptr<const ItemsRead> items_read_;
};

// The configuration at the id's key path
// ("/ZTL_Software/vrnkel/Config/configurations/<type>/<name>"), itself its
// root folder. Throws when it does not exist.
class VRNRB_Configuration : public VRNRB_ConfigurationFolder {
 public:
  VRNRB_Configuration(const VRNRB_ComponentID& component_id, const VRNConnection& connection);
  const std::string& GetSchemaType() const { return place_->schema_type; }
};

class VRNRB_Configurations {
 public:
  explicit VRNRB_Configurations(const VRNConnection& connection);

  bool HasConfiguration(const VRNRB_ConfigurationData& data) const;
  // Creates configurations/<type>/<name> as an empty folder; throws when
  // it exists.
  VRNRB_Configuration CreateConfiguration(const VRNRB_ConfigurationData& data);
  void DeleteConfiguration(const VRNRB_ConfigurationData& data);
  // Names of the configurations of a schema type, in store order.
  std::list<std::string> GetConfigurationNames(const std::string& schema_type) const;

 private:
  VRNConnection connection_;
};
