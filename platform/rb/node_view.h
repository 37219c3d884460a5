// The common part of the typed views (configuration folders and items,
// schemas): one store node with its properties, the plain values of the
// node (name space 0).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rb/key.h"
#include "platform/rb/value.h"

struct VRNRB_ReadSnapshot;

class VRNRB_NodeView {
 public:
  VRNRB_NodeView() = default;
  explicit VRNRB_NodeView(VRNRBKey key) : key_(std::move(key)) {}
  virtual ~VRNRB_NodeView() = default;
  VRNRB_NodeView(const VRNRB_NodeView&) = default;
  VRNRB_NodeView& operator=(const VRNRB_NodeView&) = default;
  // Moves, so that the lists of folders, items and schemas the walks build
  // grow without copying every element.
  VRNRB_NodeView(VRNRB_NodeView&&) noexcept = default;
  VRNRB_NodeView& operator=(VRNRB_NodeView&&) noexcept = default;

  bool IsValid() const { return key_.IsValid(); }
  std::string GetName() const { return key_.GetKeyName(); }

  // All properties in case-insensitive name order.
  VRNRBValueMap GetProperties() const;
  // Adds or replaces every property of the map.
  void SetProperties(const VRNRBValueMap& properties);
  // Throws VRNRBexception when the property is absent.
  virtual VRNRBValue GetProperty(const std::string& name) const;
  // The property in one lookup, for callers that take a default when it
  // is absent: true with *value set when the node has it, false (and
  // *value unchanged) when not.
  bool FindProperty(const std::string& name, VRNRBValue* value) const;
  void SetProperty(const std::string& name, const VRNRBValue& value);
  bool HasProperty(const std::string& name) const;
  void DeleteProperty(const std::string& name);

  // The node as a plain key.
  const VRNRBKey& GetKey() const { return key_; }

 protected:
  // Values of another name space of the node, in store order.
  std::vector<std::pair<std::string, VRNRBValue>> NsValues(int ns) const;
  void SetNsValue(int ns, const std::string& name, const VRNRBValue& value);
  // The value of that name space and name: true with *stored_name (its
  // first spelling) and *value set when the node has it; either may be
  // null.
  bool FindNsValue(int ns, const std::string& name, std::string* stored_name,
                   VRNRBValue* value) const;

  // A view made by a folder's walk inside a read transaction answers from
  // what that walk read, while the read transaction lasts
  // (read_snapshot.h): its node's values are snapshot_->values[first,
  // last).
  void SetSnapshot(std::shared_ptr<const VRNRB_ReadSnapshot> snapshot, size_t first, size_t last);
  // True when the view answers from its snapshot.
  bool FromSnapshot() const;

  VRNRBKey key_;
  std::shared_ptr<const VRNRB_ReadSnapshot> snapshot_;
  size_t snapshot_first_ = 0;
  size_t snapshot_last_ = 0;
};
