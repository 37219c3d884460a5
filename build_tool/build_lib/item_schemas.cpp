/*
 * Reads item schemas with their attribute schemas: Of reads a folder schema's item schemas once,
 * caches them by the folder schema's node id and indexes them by name; Find hands out one entry;
 * ReadOne reads a single item schema without caching.
 */
#include "build_tool/build_lib/item_schemas.h"

std::shared_ptr<const VRNRB_SchemaRead> VRNItemSchemas::Folder::Find(
    const std::string& name) const {
  auto found = by_name.find(VRNNoCaseString(name));
  if (found == by_name.end()) return nullptr;
  // The aliasing constructor shares ownership of in_order, so the whole vector stays alive as long
  // as the returned entry does.
  return std::shared_ptr<const VRNRB_SchemaRead>(in_order, &(*in_order)[found->second]);
}

const VRNItemSchemas::Folder& VRNItemSchemas::Of(const VRNRB_Schema& folder_schema) {
  const int64_t id = folder_schema.GetKey().GetNodeId();
  auto known = folders_.find(id);
  if (known != folders_.end()) return known->second;
  Folder folder;
  folder.in_order = std::make_shared<const std::vector<VRNRB_SchemaRead>>(
      folder_schema.ReadSubSchemas(VRNRB_SchemaType::ItemSchema, VRNRB_SchemaType::AttributeSchema,
                                   attribute_properties_, item_properties_));
  folder.by_name.reserve(folder.in_order->size());
  for (size_t i = 0; i < folder.in_order->size(); ++i) {
    // emplace keeps the first of two names equal in any letter case.
    folder.by_name.emplace((*folder.in_order)[i].schema.GetName(), i);
  }
  // The reference stays valid across later calls, since unordered_map insertion never moves its
  // elements.
  return folders_.emplace(id, std::move(folder)).first->second;
}

std::shared_ptr<const VRNRB_SchemaRead> VRNItemSchemas::ReadOne(const VRNRB_Schema& item_schema) {
  auto read = std::make_shared<VRNRB_SchemaRead>();
  read->schema = item_schema;
  read->properties = item_schema.GetProperties();
  read->subs = item_schema.ReadSubSchemas(VRNRB_SchemaType::AttributeSchema, "");
  return read;
}
