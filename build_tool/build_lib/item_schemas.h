// The item schemas below folder schemas, each folder schema's read once
// with their attribute schemas (VRNRB_Schema::ReadSubSchemas) and kept for
// a whole build. A build writes only below its configuration, never a
// schema, so what was read stays true while it runs; the automatic update
// and the walk that follows it share one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rb/nocase_string.h"
#include "platform/rb/schema.h"

class VRNItemSchemas {
 public:
  // A folder schema's item schemas in store order, and by name.
  struct Folder {
    std::shared_ptr<const std::vector<VRNRB_SchemaRead>> in_order;
    std::unordered_map<VRNNoCaseString, size_t, VRNNoCaseStringHash> by_name;

    // The item schema of that name, or null; the pointer shares (and keeps
    // alive) the whole read.
    std::shared_ptr<const VRNRB_SchemaRead> Find(const std::string& name) const;
  };

  // attribute_properties: the properties the attribute schemas come with
  // (an update reads some); item_properties: whether the item schemas come
  // with theirs (the automatic update copies them). Creating a
  // configuration needs neither, only the schemas' names.
  explicit VRNItemSchemas(std::vector<std::string> attribute_properties = {},
                          bool item_properties = true)
      : attribute_properties_(std::move(attribute_properties)), item_properties_(item_properties) {}

  // The item schemas of the folder schema, read at the first call for it.
  const Folder& Of(const VRNRB_Schema& folder_schema);

  // An item schema read alone, with its attribute schemas and theirs.
  static std::shared_ptr<const VRNRB_SchemaRead> ReadOne(const VRNRB_Schema& item_schema);

 private:
  std::vector<std::string> attribute_properties_;
  bool item_properties_;
  std::unordered_map<int64_t, Folder> folders_;  // by the folder schema's node id
};
