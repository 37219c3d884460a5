// The update from ini: the function objects that VRNConfigurationBuild's
// UpdateFolder and UpdateItem apply to the entries of one list of one
// section, the path lookups, and the update-list entries of check mode.
//
// Modes: create (update flag false, no list), update (flag true, no list),
// check (an update list). What each section key does per mode:
//
//   folder "properties"        set (create)
//   folder "del"               children deleted (create, update)
//   folder "update"            children walked; in create mode a missing
//                              child is created like a "new" one
//   folder "new"               children created and filled (create, update)
//   item "properties"          set (create)
//   item "__attributes__"      create: set when the schema has them;
//                              update/check: by "update-during-migration"
//   item "del"                 attributes deleted (create, update)
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "build_tool/build_lib/configuration_build.h"
#include "platform/rb/configuration.h"
#include "platform/rb/schema.h"
#include "platform/rb/value.h"

// A folder's "del" list: deletes the child by its section's item type.
class CDeleteChild {
 public:
  CDeleteChild(VRNRB_ConfigurationFolder& folder, VRNConfigurationBuild& builder,
               const std::string& section)
      : folder_(folder), builder_(builder), section_(section) {}
  void operator()(const std::string& child);

 private:
  VRNRB_ConfigurationFolder& folder_;
  VRNConfigurationBuild& builder_;
  const std::string& section_;
};

// A folder's "update" list: walks the child (an entry may be a "/" path).
class CUpdateChild {
 public:
  CUpdateChild(VRNRB_ConfigurationFolder& folder, VRNConfigurationBuild& builder,
               const std::string& section, const VRNRB_ConfigurationFolder& root,
               CXmlDoc* update_list, bool update)
      : folder_(folder), builder_(builder), section_(section), root_(root),
        update_list_(update_list), update_(update) {}
  void operator()(const std::string& child);

 private:
  VRNRB_ConfigurationFolder& folder_;
  VRNConfigurationBuild& builder_;
  const std::string& section_;
  const VRNRB_ConfigurationFolder& root_;
  CXmlDoc* update_list_;
  bool update_;
};

// A folder's "new" list: creates the child and fills it. Below a Class
// folder an existing item of that name is updated instead.
class CAddChild {
 public:
  CAddChild(VRNRB_ConfigurationFolder& folder, VRNConfigurationBuild& builder,
            const std::string& section, const std::string& folder_type,
            const VRNRB_ConfigurationFolder& root, CXmlDoc* update_list, bool update)
      : folder_(folder), builder_(builder), section_(section), folder_type_(folder_type),
        root_(root), update_list_(update_list), update_(update) {}
  void operator()(const std::string& child);

 private:
  VRNRB_ConfigurationFolder& folder_;
  VRNConfigurationBuild& builder_;
  const std::string& section_;
  std::string folder_type_;
  const VRNRB_ConfigurationFolder& root_;
  CXmlDoc* update_list_;
  bool update_;
};

// One entry of an item's "__attributes__": sets or lists the attribute.
// The item schema comes as read with its attribute schemas and their
// properties (VRNRB_Schema::ReadSubSchemas); the present attributes are
// read once when the object is built.
class CUpdateAttribute {
 public:
  CUpdateAttribute(VRNRB_ConfigurationItem& item, const VRNRB_ConfigurationFolder& root,
                   std::shared_ptr<const VRNRB_SchemaRead> item_schema, CXmlDoc* update_list,
                   const std::string& section, bool update, const std::string& schema_type);
  void operator()(const std::string& name, const VRNRBValue& value);

  // The attribute schema property that every attribute of an update
  // needs: the item schema's read must hold it (VRNItemSchemas). Others
  // (the "display-name" of an update list entry) are looked up when
  // needed.
  static const std::vector<std::string>& SchemaProperties();

 private:
  VRNRB_ConfigurationItem& item_;
  const VRNRB_ConfigurationFolder& root_;
  std::shared_ptr<const VRNRB_SchemaRead> item_schema_;
  CXmlDoc* update_list_;
  std::string section_;
  bool update_;
  std::string schema_type_;
  // The attribute schema of that name (in any letter case), or null.
  const VRNRB_SchemaRead* AttributeSchema(const std::string& name) const;
  // An item schema of up to this many attribute schemas is searched
  // through; a larger one gets an index (attribute_schemas_).
  static constexpr size_t kSearchedThrough = 8;
  // Into item_schema_'s attribute schemas, by name.
  std::unordered_map<VRNNoCaseString, const VRNRB_SchemaRead*, VRNNoCaseStringHash>
      attribute_schemas_;
  VRNRBValueMap server_values_;  // the item's attributes when the object was built
};

// The sub-folder at the "/"-separated path below folder (a copy of folder
// itself for an empty path), or none.
std::optional<VRNRB_ConfigurationFolder> FindFolder(const VRNRB_ConfigurationFolder& folder,
                                                    const std::string& path);
// The item at the "/"-separated path below folder, or none.
std::optional<VRNRB_ConfigurationItem> FindItem(const VRNRB_ConfigurationFolder& folder,
                                                const std::string& path);

// The update list's entry for one attribute: an element "update" with the
// attributes "name", "display_name", "old_value" (the template's value),
// "value" (the store's) and "computername", holding "attributes" with the
// two "attribute" elements "ini_file" and "ini_section".
void AddUpdateListEntry(CXmlDoc& list, const std::string& name, const std::string& display_name,
                        const std::string& old_value, const std::string& value,
                        const std::string& computer_name, const std::string& ini_file,
                        const std::string& ini_section);

// True when the template text leaves the stored value as it is: the text
// equals the value's text form ("true"/"false" for a boolean, the shortest
// text of a number, a list joined with ",").
bool SameAsStored(const std::string& template_text, const VRNRBValue& stored);
