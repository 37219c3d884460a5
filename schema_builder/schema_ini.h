// The schema ini reader and schema writer. A schema ini document (the
// merge of the schema files) describes the schema of one schema type as a
// tree of sections: [root] and one section per child, named by its path
// (a child N of [root] lives in [N], a child N of [S] in [S/N]). The walk
// writes the tree below "configuration-schemas/<type>/<type>", or, in LDAP
// mode, only records the names such a schema defines in an LDAP attribute
// list and touches no store.
//
// Server mode runs as one store transaction: the deletion of the old
// schema type, every sub-schema, property, optional value and validator.
// Any error (a missing key, a bad validator, a store error) rolls it all
// back, so the store keeps the schema it had.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/osl/ini.h"
#include "platform/rb/connection.h"
#include "platform/rb/schema.h"
#include "platform/validator/ref_count.h"
#include "platform/validator/string_validator.h"

class VrnCfg_LDAPAttributes;

namespace schema_ini {
inline constexpr const char* kChildren = "children";
inline constexpr const char* kDisplayName = "display-name";
inline constexpr const char* kAttributeType = "attribute-type";
inline constexpr const char* kValidators = "validators";
inline constexpr const char* kOptional = "optional";
inline constexpr const char* kAttributeItem = "__attribute__";
// The byte between the items of a validator spec.
inline constexpr char kSpecSeparator = '\x7f';
// Bounds of one walk: how deep sections may nest, and how many steps (child
// operations, properties, optional values, validator spec items) it may
// take in all. A name listed twice is walked twice, so repeated lists would
// otherwise multiply the work of the sections below them.
inline constexpr size_t kMaxDepth = 256;
inline constexpr size_t kMaxWalkSteps = 1000000;
}  // namespace schema_ini

enum SchemaOperation { Add = 0, Update = 1, Delete = 2 };
// "Add", "Update", and "Delete" for every other value.
std::string GetOperationName(int operation);

using ValidatorMap = std::map<std::string, ref_count<StringValidator>>;

class CSchemaIni {
 public:
  // Keeps its own copy of the document (a caller with no further use for
  // it hands it over). With update 0 (build) [root] "schema_type" and
  // "display-name" are mandatory; with 1 (update) "schema_type" is. A
  // missing one throws VRNError. `attributes` (owned by the caller) selects
  // LDAP mode; null selects server mode.
  CSchemaIni(Ini document, int update, VrnCfg_LDAPAttributes* attributes);
  ~CSchemaIni();
  CSchemaIni(const CSchemaIni&) = delete;
  CSchemaIni& operator=(const CSchemaIni&) = delete;

  const Ini& GetDocument() const { return document_; }
  bool IsUpdate() const { return update_ == 1; }
  bool IsLdapMode() const { return attributes_ != nullptr; }
  const std::string& GetSchemaName() const { return schema_name_; }
  void SetSchemaName(const std::string& name) { schema_name_ = name; }

  // LDAP mode: appends the entry to the list. Nothing in server mode.
  void AddAttribute(const std::string& category, const std::string& name);

  // Server mode: the transaction every write belongs to. CheckWritable
  // throws unless it is still open.
  void SetTransaction(const VRNRBTransaction* transaction) { transaction_ = transaction; }
  void CheckWritable() const;

  // The walk path: the sections being processed, from [root] down. Enter
  // refuses a section already on the path (it would be walked without
  // end) and nesting deeper than kMaxDepth; CountSteps refuses more than
  // kMaxWalkSteps steps in one walk.
  void EnterSection(const std::string& section);
  void LeaveSection();
  void CountSteps(size_t steps);

 private:
  Ini document_;
  int update_;
  std::string schema_name_;
  VrnCfg_LDAPAttributes* attributes_;
  const VRNRBTransaction* transaction_ = nullptr;
  std::vector<std::string> walk_path_;
  size_t steps_ = 0;
};

// The function object applied to each name of one child list.
class CChildOperation {
 public:
  CChildOperation(CSchemaIni& schema_ini, VRNRB_Schema& parent, const std::string& parent_section,
                  SchemaOperation operation);
  void operator()(const std::string& name);

 private:
  CSchemaIni& schema_ini_;
  VRNRB_Schema& parent_;
  const std::string& parent_section_;
  SchemaOperation operation_;
  std::string operation_name_;
};

// Writes the whole schema (server mode) or the whole list (LDAP mode).
void BuildSchema(CSchemaIni& schema_ini, VRNConnection& connection);
// The lists "children" and "new" (Add), "update" (Update) and "del"
// (Delete) of one section, in this order.
void ProcessChildren(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section);
// One child section: its sub-schema, properties, optional values,
// validators, then its own children.
void ProcessSubSchema(CSchemaIni& schema_ini, VRNRB_Schema& parent, const std::string& section,
                      SchemaOperation operation);
// secret: the section is a password or secret attribute (IsSecretName of
// its name), whose property and optional values are logged as
// kMaskedValue whatever their own keys are called.
void SetSchemaProperties(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section,
                         bool secret = false);
void AddOptionalValues(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section,
                       bool secret = false);
void ReadValidators(CSchemaIni& schema_ini, const std::string& section, ValidatorMap& validators);
void SetSchemaValidators(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section);
// A validator from a spec text (items "key=value" between 0x7F bytes).
ref_count<StringValidator>& CreateValidator(CSchemaIni& schema_ini,
                                            ref_count<StringValidator>& holder,
                                            const std::string& spec);
// The items of a spec text in order, each split at its first "=" (an item
// without "=" is both key and value; an empty item gives "" and "").
std::vector<std::pair<std::string, std::string>> SplitValidatorSpec(const std::string& spec);
std::string IndexToString(unsigned number);
