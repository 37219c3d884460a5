#include "schema_builder/schema_ini.h"

#include <ostream>
#include <utility>

#include "config_utility/build_names.h"
#include "config_utility/ini_define_filter.h"
#include "config_utility/ini_routines.h"
#include "platform/ldap_attr/ldap_attributes.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key.h"
#include "platform/rb/store.h"
#include "platform/validator/validator_factory.h"
#include "text/secret_name.h"

namespace {

const char* const kSchemaRootKey = "configuration-schemas";
const char* const kSchemaBuildSource = "..\\build_lib\\src\\vrn_config_schema_build";
const char* const kLogProcessSection = "log/process/process";

void Log(const std::string& text) { CLogMsg("") << text << std::flush; }

[[noreturn]] void Fail(const std::string& text) { VRN_THROW(text, 0, 12); }

// The schema kinds a child section's "itemtype" may name, and the attribute
// types of an "__attribute__" section.
bool IsSchemaItemType(const std::string& type) {
  return type == VRNRB_SchemaType::DirectorySchema || type == VRNRB_SchemaType::ClassSchema ||
         type == VRNRB_SchemaType::ItemSchema;
}
bool IsAttributeType(const std::string& type) {
  return type == VRNRB_AttributeType::FreeAttribute ||
         type == VRNRB_AttributeType::ListAttribute ||
         type == VRNRB_AttributeType::EditableListAttribute;
}

// A text the schema stores as a name, property or optional value. The
// reader lets DEL through for the validator specs, whose separator it is;
// anywhere else it would reach the configurations built from the schema,
// whose readers refuse control bytes.
void CheckStoredText(const std::string& text, const std::string& section, const std::string& key) {
  if (!HasControlByteExceptTab(text)) return;
  Fail("Section [" + section + "], key \"" + key +
       "\": the value holds a control byte (DEL is allowed in validator specs only)");
}

}  // namespace

std::string GetOperationName(int operation) {
  if (operation == Add) return "Add";
  if (operation == Update) return "Update";
  return "Delete";
}

std::string IndexToString(unsigned number) { return std::to_string(number); }

CSchemaIni::CSchemaIni(Ini document, int update, VrnCfg_LDAPAttributes* attributes)
    : document_(std::move(document)), update_(update), attributes_(attributes) {
  // The schema type names the store key and the LDAP category, so an update
  // needs it as much as a build does.
  std::string type = document_.GetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, vrn_ini::kNone, true);
  if (type == vrn_ini::kNone || type.empty()) {
    throw VRNError("\"schema_type\" missing in section [root]", 0, 12, kSchemaBuildSource, 34);
  }
  // The type names the schema's key and the configurations built from it:
  // the build tool refuses a type it could not store or extract.
  CheckStoredText(type, vrn_ini::kRoot, vrn_ini::kSchemaType);
  // A tab passes the reader, but the type would name an LDAP category
  // (which cannot hold one) and the file of every extracted configuration
  // (which the build tool refuses): refused in both modes alike.
  if (type.find('\t') != std::string::npos) {
    Fail("The schema type in the \"schema_type\" key of section [root] holds a tab; such a "
         "type can neither be listed nor extracted");
  }
  CheckBuildName(type, "schema type", "the \"schema_type\" key of section [root]");
  if (update_ == 1) return;
  std::string display =
      document_.GetKeyValue(vrn_ini::kRoot, schema_ini::kDisplayName, vrn_ini::kNone, true);
  if (display == vrn_ini::kNone) {
    throw VRNError("\"display-name\" missing in section [root]", 0, 12, kSchemaBuildSource, 40);
  }
  // Only into a section the files have: a made-up one would be found by a
  // "process" child listed without a section of its own, which must be
  // skipped.
  if (document_.isGroupExist(kLogProcessSection)) {
    document_.SetKeyValue(kLogProcessSection, "log-name", type);
    document_.SetKeyValue(kLogProcessSection, schema_ini::kDisplayName, display);
  }
}

CSchemaIni::~CSchemaIni() = default;

void CSchemaIni::AddAttribute(const std::string& category, const std::string& name) {
  if (attributes_) attributes_->AddAttribute(category, name);
}

void CSchemaIni::CheckWritable() const {
  if (!transaction_) Fail("The store transaction of the schema build is no longer open");
  try {
    transaction_->CheckOpen();
  } catch (const VRNError&) {
    Fail("The store transaction of the schema build is no longer open");
  }
}

void CSchemaIni::EnterSection(const std::string& section) {
  for (const std::string& on_path : walk_path_) {
    if (cmp_nocase(on_path, section) != 0) continue;
    std::string path;
    for (const std::string& s : walk_path_) path += "[" + s + "] > ";
    Fail("Section [" + section + "] is listed below itself (" + path + "[" + section + "])");
  }
  if (walk_path_.size() >= schema_ini::kMaxDepth) {
    Fail("Section [" + section + "] is nested deeper than " +
         std::to_string(schema_ini::kMaxDepth) + " levels");
  }
  walk_path_.push_back(section);
}

void CSchemaIni::LeaveSection() {
  if (!walk_path_.empty()) walk_path_.pop_back();
}

void CSchemaIni::CountSteps(size_t steps) {
  steps_ += steps;
  if (steps_ > schema_ini::kMaxWalkSteps) {
    Fail("The schema ini asks for more than " + std::to_string(schema_ini::kMaxWalkSteps) +
         " steps (child operations, properties, optional values, validators and their items)");
  }
}

void BuildSchema(CSchemaIni& schema_ini, VRNConnection& connection) {
  const Ini& ini = schema_ini.GetDocument();
  const std::string type = ini.GetKeyValue(vrn_ini::kRoot, vrn_ini::kSchemaType, vrn_ini::kNone, true);
  schema_ini.SetSchemaName(type);
  if (schema_ini.IsUpdate()) Log("Updating schema for " + type);
  else if (schema_ini.IsLdapMode()) Log("Building Attributes for " + type);
  else Log("Building schema for " + type);

  VRNRB_Schema schema;
  if (schema_ini.IsLdapMode()) {
    schema_ini.EnterSection(vrn_ini::kRoot);
    ProcessChildren(schema_ini, schema, vrn_ini::kRoot);
    SetSchemaProperties(schema_ini, schema, vrn_ini::kRoot);
    schema_ini.LeaveSection();
    return;
  }

  // Everything below, the deletion of the old schema type included, is one
  // transaction: an error anywhere leaves the store as it was.
  VRNRBTransaction build(connection, VRNRBTransaction::Kind::kWrite);
  schema_ini.SetTransaction(&build);
  try {
    // Each store call brackets its writes with a savepoint of its own, so
    // that a failed call leaves nothing behind; here any failure rolls back
    // the whole build anyway, so one scope around the walk stands for all
    // of them and spares a savepoint and its release per call.
    VRNRBStore::WriteScope writes(connection.Store());
    VRNRBRootKey root(kSchemaRootKey, connection);
    if (schema_ini.IsUpdate()) {
      if (!root.HasSubkey(type) || !root.GetSubkey(type).HasSubkey(type)) {
        Fail("There is no schema of type \"" + type + "\" to update");
      }
      schema = VRNRB_Schema(root.GetSubkey(type).GetSubkey(type));
    } else {
      schema_ini.CheckWritable();
      if (root.HasSubkey(type)) root.DeleteSubkey(type);
      schema_ini.CheckWritable();
      VRNRB_Schema type_schema(root.CreateSubkey(type));
      schema_ini.CheckWritable();
      type_schema.SetProperty(vrn_ini::kItemType, VRNRBValue(vrn_ini::kClass));
      schema_ini.CheckWritable();
      schema = type_schema.CreateSubSchema(VRNRB_SchemaType::DirectorySchema, type);
    }
    schema_ini.EnterSection(vrn_ini::kRoot);
    ProcessChildren(schema_ini, schema, vrn_ini::kRoot);
    SetSchemaProperties(schema_ini, schema, vrn_ini::kRoot);
    schema_ini.LeaveSection();
    schema_ini.CheckWritable();
    writes.Done();
    build.Commit();
  } catch (...) {
    schema_ini.SetTransaction(nullptr);
    throw;
  }
  schema_ini.SetTransaction(nullptr);
}

void ProcessChildren(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section) {
  static const std::pair<const char*, SchemaOperation> kLists[] = {
      {schema_ini::kChildren, Add}, {vrn_ini::kNew, Add}, {vrn_ini::kUpdate, Update},
      {vrn_ini::kDel, Delete}};
  for (const auto& [key, operation] : kLists) {
    std::vector<std::string> names;
    GetKeyValueList(schema_ini.GetDocument(), section, key, names);
    CChildOperation apply(schema_ini, schema, section, operation);
    for (const std::string& name : names) apply(name);
  }
}

CChildOperation::CChildOperation(CSchemaIni& schema_ini, VRNRB_Schema& parent,
                                 const std::string& parent_section, SchemaOperation operation)
    : schema_ini_(schema_ini),
      parent_(parent),
      parent_section_(parent_section),
      operation_(operation),
      operation_name_(GetOperationName(operation)) {}

void CChildOperation::operator()(const std::string& name) {
  schema_ini_.CountSteps(1);
  Log(operation_name_ + " child " + name + " to " + parent_section_);
  ProcessSubSchema(schema_ini_, parent_, GetChildSectionName(parent_section_, name), operation_);
}

void ProcessSubSchema(CSchemaIni& schema_ini, VRNRB_Schema& parent, const std::string& section,
                      SchemaOperation operation) {
  const Ini& ini = schema_ini.GetDocument();
  if (!ini.isGroupExist(section)) return;
  const std::string name = GetMandatoryKeyValue(ini, section, vrn_ini::kName);
  const std::string item_type = GetMandatoryKeyValue(ini, section, vrn_ini::kItemType);
  if (name.empty()) {
    Fail("\"name\" of section [" + section + "] is empty; a sub-schema needs a name");
  }

  std::string type = item_type;
  if (item_type == schema_ini::kAttributeItem) {
    schema_ini.AddAttribute(schema_ini.GetSchemaName(), name);
    type = ini.GetKeyValue(section, schema_ini::kAttributeType, VRNRB_AttributeType::FreeAttribute,
                           true);
    if (!IsAttributeType(type)) {
      Fail("\"attribute-type\" of section [" + section + "] is \"" + type +
           "\"; it must be free, list or editable-list");
    }
  } else if (!IsSchemaItemType(item_type)) {
    Fail("\"itemtype\" of section [" + section + "] is \"" + item_type +
         "\"; it must be directory-schema, class-schema, item-schema or __attribute__");
  }

  // The build tool refuses such names in the configurations it builds from
  // the schema; a delete may still remove one stored before.
  if (operation != Delete) {
    CheckStoredText(name, section, vrn_ini::kName);
    CheckBuildName(name, item_type == schema_ini::kAttributeItem ? "attribute" : "sub-schema",
                   "the \"name\" key of section [" + section + "]");
  }

  const bool server = !schema_ini.IsLdapMode();
  if (operation == Delete) {
    if (server) {
      schema_ini.CheckWritable();
      parent.DeleteSubSchema(type, name);
    }
    return;
  }

  schema_ini.EnterSection(section);
  VRNRB_Schema schema;
  if (server) {
    schema_ini.CheckWritable();
    schema = operation == Update ? parent.GetSubSchema(type, name) : parent.CreateSubSchema(type, name);
  }
  // The default and the optional values of a password or secret
  // attribute are secrets as well, whatever their own keys are called.
  const bool secret = item_type == schema_ini::kAttributeItem && IsSecretName(name);
  SetSchemaProperties(schema_ini, schema, section, secret);
  if (type == VRNRB_AttributeType::ListAttribute ||
      type == VRNRB_AttributeType::EditableListAttribute) {
    AddOptionalValues(schema_ini, schema, section, secret);
  }
  SetSchemaValidators(schema_ini, schema, section);
  ProcessChildren(schema_ini, schema, section);
  schema_ini.LeaveSection();
}

void SetSchemaProperties(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section,
                         bool secret) {
  VRNIniPropertyMap properties =
      ReadSectionProperties(schema_ini.GetDocument(), section, vrn_ini::kProperties);
  schema_ini.CountSteps(properties.size());
  for (const auto& [key, value] : properties) {
    if (value.GetType() == VRNRBValue::Type::String) CheckStoredText(value.ToString(), section, key.str());
    Log("Add property " + key.str() + "=" +
        (secret ? std::string(kMaskedValue) : ShownValue(key.str(), value.ToString())));
  }
  if (schema_ini.IsLdapMode()) {
    for (const auto& entry : properties) schema_ini.AddAttribute("schema", entry.first.str());
    return;
  }
  if (properties.empty()) return;
  schema_ini.CheckWritable();
  schema.SetProperties(properties);
}

void AddOptionalValues(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section,
                       bool secret) {
  const Ini& ini = schema_ini.GetDocument();
  // The loop ends at the first missing or empty key, so it runs at most once
  // per key of the section.
  for (unsigned n = 1;; ++n) {
    std::string text =
        ini.GetKeyValue(section, std::string(schema_ini::kOptional) + "_" + IndexToString(n), "", true);
    if (text.empty()) break;
    schema_ini.CountSteps(1);
    CheckStoredText(text, section, std::string(schema_ini::kOptional) + "_" + IndexToString(n));
    size_t eq = text.find('=');
    std::string value = eq == std::string::npos ? text : text.substr(0, eq);
    std::string label = eq == std::string::npos ? text : text.substr(eq + 1);
    if (value.empty()) {
      Fail("\"" + std::string(schema_ini::kOptional) + "_" + IndexToString(n) + "\" of section [" +
           section + "] has no value before \"=\"; an optional value needs one (\"value=label\")");
    }
    if (!value.empty() && value[0] >= '0' && value[0] <= '9') value = "op" + value;
    if (secret) {
      Log("Add optional value " + std::string(kMaskedValue) + "=" + std::string(kMaskedValue));
    } else {
      Log("Add optional value " + value + "=" + label);
    }
    if (schema_ini.IsLdapMode()) {
      schema_ini.AddAttribute("schema", value);
    } else {
      schema_ini.CheckWritable();
      schema.AddOptionalValue(VRNRBValue(value), label);
    }
  }
}

void ReadValidators(CSchemaIni& schema_ini, const std::string& section, ValidatorMap& validators) {
  const Ini& ini = schema_ini.GetDocument();
  std::vector<std::string> names;
  GetKeyValueList(ini, section, schema_ini::kValidators, names);
  schema_ini.CountSteps(names.size());
  for (const std::string& name : names) {
    Log("Add validator " + name);
    std::string spec = ini.GetKeyValue(section, name, "", true);
    if (spec.empty()) continue;
    ref_count<StringValidator> holder;
    try {
      CreateValidator(schema_ini, holder, spec);
    } catch (const VRNError& e) {
      throw VRNError(e.What() + " (validator \"" + name + "\" in section [" + section + "])",
                     e.Code(), e.Severity(), e.File(), e.Line());
    }
    validators[name] = holder;
  }
}

void SetSchemaValidators(CSchemaIni& schema_ini, VRNRB_Schema& schema, const std::string& section) {
  ValidatorMap validators;
  ReadValidators(schema_ini, section, validators);
  if (schema_ini.IsLdapMode()) return;
  for (const auto& [name, holder] : validators) {
    if (!holder) continue;
    // The stored spec is the one the validator was made from; an empty key
    // left by a stray separator carries nothing and is not stored.
    ValidatorSpec spec = holder->GetSpec();
    spec.erase("");
    schema_ini.CheckWritable();
    schema.SetValidator(name, spec);
  }
}

std::vector<std::pair<std::string, std::string>> SplitValidatorSpec(const std::string& spec) {
  std::vector<std::pair<std::string, std::string>> items;
  size_t start = 0;
  while (true) {
    size_t end = spec.find(schema_ini::kSpecSeparator, start);
    std::string item = spec.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t eq = item.find('=');
    if (eq == std::string::npos) items.emplace_back(item, item);
    else items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

ref_count<StringValidator>& CreateValidator(CSchemaIni& schema_ini,
                                            ref_count<StringValidator>& holder,
                                            const std::string& spec) {
  ValidatorSpec map;
  std::vector<std::pair<std::string, std::string>> items = SplitValidatorSpec(spec);
  schema_ini.CountSteps(items.size());
  for (auto& [key, value] : items) {
    if (schema_ini.IsLdapMode()) schema_ini.AddAttribute("validator", key);
    map[key] = value;
  }
  holder = ValidatorFactory::GetInstance()->Clone(map);
  return holder;
}
