// The automatic update: brings a configuration into line with its schema
// before an update from ini. Depth first from the root folder:
//
//   CheckDirectory  a folder of type Folder: copies the directory schema's
//                   properties, deletes the items and sub-folders the schema
//                   has no sub-schema for (collected first, deleted after the
//                   walk over them), checks the remaining items and
//                   sub-folders, adds the items and sub-folders it lacks.
//                   The sub-folders without a sub-schema are deleted before
//                   the missing items are added, so that a schema that
//                   turns a folder into an item of the same name finds the
//                   name free. A name that an extraction could not write
//                   back (CheckExtractableName) is never added.
//                   A sub-folder of type Folder is kept by a directory
//                   sub-schema of its name, one of type Class by a class
//                   sub-schema of its name.
//   CheckClass      a folder of type Class: copies the class schema's
//                   properties and checks its items; nothing is added or
//                   deleted, and an item without an item sub-schema of its
//                   name is left as it is.
//   CheckItem       copies the item schema's properties, deletes attributes
//                   without an attribute sub-schema, adds the missing ones
//                   with the schema's "default-value" (or the empty text).
//
// "display-name" is not copied onto a folder or item that has "class-id".
// Every step writes one log line; nothing is caught here.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "build_tool/build_lib/item_schemas.h"
#include "platform/rb/configuration.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/schema.h"

void CheckDirectory(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema);
void CheckClass(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema);
// The same, taking the item schemas from `reads` (item_schemas.h), which a
// build shares with the walk after the automatic update.
void CheckDirectory(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema,
                    VRNItemSchemas& reads);
void CheckClass(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& schema,
                VRNItemSchemas& reads);
void CheckItem(VRNRB_ConfigurationItem& item, const VRNRB_Schema& schema);
// The same with the item schema as read with its attribute schemas
// (VRNRB_Schema::ReadSubSchemas), so that nothing of it is read again.
void CheckItem(VRNRB_ConfigurationItem& item, const VRNRB_SchemaRead& schema);

// One SetProperty per schema property whose value the target lacks or
// holds differently; properties the schema lacks are left alone.
void CopyFolderSchemaProperties(const VRNRB_Schema& schema, VRNRB_ConfigurationFolder& folder);
void CopyItemSchemaProperties(const VRNRB_Schema& schema, VRNRB_ConfigurationItem& item);

// The names of a parent's sub-schemas of one type, read once.
using VRNSubSchemaNames = std::unordered_set<VRNNoCaseString, VRNNoCaseStringHash>;

// Collect first, delete afterwards: each object notes the names of the
// children that the parent's schema has no sub-schema for, logging
// "Deleting <schema type> <name> from <parent name>" for each, so that the
// walk over the children never meets a deleted one.
class CollectItemsWithoutSchema {
 public:
  CollectItemsWithoutSchema(const VRNSubSchemaNames& item_schemas, const std::string& parent_name)
      : item_schemas_(item_schemas), parent_name_(parent_name) {}
  void operator()(const VRNRB_ConfigurationItem& item);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  const VRNSubSchemaNames& item_schemas_;
  std::string parent_name_;
  std::vector<std::string> names_;
};

// A sub-folder of type Folder needs a directory sub-schema of its name, one
// of type Class a class sub-schema of its name.
class CollectFoldersWithoutSchema {
 public:
  CollectFoldersWithoutSchema(const VRNSubSchemaNames& directory_schemas,
                              const VRNSubSchemaNames& class_schemas,
                              const std::string& parent_name)
      : directory_schemas_(directory_schemas), class_schemas_(class_schemas),
        parent_name_(parent_name) {}
  void operator()(const VRNRB_ConfigurationFolder& folder);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  const VRNSubSchemaNames& directory_schemas_;
  const VRNSubSchemaNames& class_schemas_;
  std::string parent_name_;
  std::vector<std::string> names_;
};

class CollectAttributesWithoutSchema {
 public:
  CollectAttributesWithoutSchema(const VRNSubSchemaNames& attribute_schemas,
                                 const std::string& parent_name)
      : attribute_schemas_(attribute_schemas), parent_name_(parent_name) {}
  void operator()(const VRNRB_Attribute& attribute);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  const VRNSubSchemaNames& attribute_schemas_;
  std::string parent_name_;
  std::vector<std::string> names_;
};

// Deletes one child by name with its log line ("Delete item <name>",
// "Delete folder <name>", "Delete attribute  <name>").
void RemoveItem(VRNRB_ConfigurationFolder& folder, const std::string& name);
void RemoveFolder(VRNRB_ConfigurationFolder& folder, const std::string& name);
void RemoveAttribute(VRNRB_ConfigurationItem& item, const std::string& name);

// Adds the child of one sub-schema when the parent lacks it ("Add item
// <name>", "Add folder <name>", "Add attribute <name>").
// present: the names the parent has (of items, sub-folders or attributes),
// kept up to date as children are added.
void AddMissingItem(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& sub_schema,
                    VRNSubSchemaNames& present);
void AddMissingFolder(VRNRB_ConfigurationFolder& folder, const VRNRB_Schema& sub_schema,
                      VRNSubSchemaNames& present);
void AddMissingAttribute(VRNRB_ConfigurationItem& item, const VRNRB_Schema& sub_schema,
                         VRNSubSchemaNames& present);
