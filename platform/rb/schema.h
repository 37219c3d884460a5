// Configuration schemas, under "configuration-schemas/<type>/<type>": a
// tree of sub-schemas found by schema type and name. A sub-schema made
// with an attribute type (free, list, editable list) is an attribute
// schema that keeps its attribute type in the property "attribute-type".
// Properties are the node's plain values; optional values (value text ->
// label) and validators (name -> spec) live in name spaces 2 and 3.
#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/rb/component_id.h"
#include "platform/rb/connection.h"
#include "platform/rb/node_view.h"

// Schema types; the texts are the store's node kinds.
struct VRNRB_SchemaType {
  static inline const std::string DirectorySchema = "directory-schema";
  static inline const std::string ClassSchema = "class-schema";
  static inline const std::string ItemSchema = "item-schema";
  static inline const std::string AttributeSchema = "attribute-schema";
};

// Attribute types; a sub-schema created with one is an attribute schema.
struct VRNRB_AttributeType {
  static inline const std::string FreeAttribute = "free";
  static inline const std::string ListAttribute = "list";
  static inline const std::string EditableListAttribute = "editable-list";
};

class VRNRB_Schema;
using VRNRB_SchemaList = std::list<VRNRB_Schema>;
struct VRNRB_SchemaRead;

class VRNRB_Schema : public VRNRB_NodeView {
 public:
  // An empty schema: every operation throws.
  VRNRB_Schema() = default;
  // The schema at the id's key path (any key; the type key of a schema
  // type is a plain key). Throws when the key does not exist.
  VRNRB_Schema(const VRNRB_ComponentID& component_id, const VRNConnection& connection);
  explicit VRNRB_Schema(const VRNRBKey& key) : VRNRB_NodeView(key) {}

  // One of the VRNRB_SchemaType texts, or "" for a plain key.
  std::string GetType() const;
  // The id of this schema: its key path.
  VRNRB_ComponentID GetComponentID() const;
  // The attribute type of an attribute schema ("" when it has none).
  std::string GetAttributeType() const;

  // `type` is a schema type or an attribute type (both find attribute
  // schemas). An unknown type throws VRNRBexception.
  bool HasSubSchema(const std::string& type, const std::string& name) const;
  // Throws when there is no sub-schema of that type and name.
  VRNRB_Schema GetSubSchema(const std::string& type, const std::string& name) const;
  // Creates the sub-schema, or opens it when one of that type and name
  // exists; a different node of that name throws.
  VRNRB_Schema CreateSubSchema(const std::string& type, const std::string& name);
  // Deletes it with everything below it; nothing when it is absent.
  void DeleteSubSchema(const std::string& type, const std::string& name);
  // The sub-schemas of that type in store order (the list is replaced).
  void GetSubSchemas(const std::string& type, VRNRB_SchemaList& out) const;
  // The sub-schemas of `type` in store order, each with its properties
  // (unless `properties` is false) and its own sub-schemas of `sub_type`
  // with those of their properties that `sub_properties` names, read at
  // once inside one read (two statements and one per name, where
  // GetSubSchemas and FindProperty take one per sub-schema and property):
  // a folder schema's item schemas with their attribute schemas. An empty
  // `sub_type` reads no second level. What it holds is what the store held
  // then.
  std::vector<VRNRB_SchemaRead> ReadSubSchemas(const std::string& type,
                                               const std::string& sub_type,
                                               const std::vector<std::string>& sub_properties = {},
                                               bool properties = true) const;

  // Optional values: value text -> label, in store order.
  void AddOptionalValue(const VRNRBValue& value, const std::string& label);
  std::vector<std::pair<std::string, std::string>> GetOptionalValues() const;

  // A validator: its spec is a map of keys to values (the validator
  // library's "validator-type", "set-pattern", ...), stored as the list of
  // "key=value" texts in key order. Setting a name again replaces it.
  void SetValidator(const std::string& name, const std::map<std::string, std::string>& spec);
  // Validators by name in store order, each as its spec map.
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> GetValidators() const;
};

// A schema as ReadSubSchemas read it.
struct VRNRB_SchemaRead {
  VRNRB_Schema schema;
  // All of them for the first level (when asked for), those asked for
  // below it.
  VRNRBValueMap properties;
  std::vector<VRNRB_SchemaRead> subs;  // in store order
};

// The node kind of a schema or attribute type; throws on an unknown one.
std::string VRNRBSchemaKind(const std::string& type);
