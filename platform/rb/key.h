// Keys of the configuration store. A key has subkeys and named values (the
// plain values, name space 0); names compare without regard to ASCII case
// and keep the spelling they were created with; walks follow creation
// order, and a replaced value keeps its place.
//
// A key object names one store node through a connection (sharing its
// session and transaction). Every node is a key, also those that the typed
// views (configurations, schemas, process configurations) use.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/rb/connection.h"
#include "platform/rb/value.h"

class VRNRBConstKeyIterator;

class VRNRBKey {
 public:
  // An empty key: every operation but IsValid throws.
  VRNRBKey() = default;
  // A key on a connection that names no node yet; ChangeKey (absolute
  // path) moves it to one.
  explicit VRNRBKey(const VRNConnection& connection);
  // The key at a full key path ("/ZTL_Software/vrnkel/Config/...").
  VRNRBKey(const VRNConnection& connection, const std::string& key_path);
  virtual ~VRNRBKey() = default;
  VRNRBKey(const VRNRBKey&) = default;
  VRNRBKey& operator=(const VRNRBKey&) = default;
  // Moves, so that the lists of keys the iterators build grow without
  // copying every key's names.
  VRNRBKey(VRNRBKey&&) noexcept = default;
  VRNRBKey& operator=(VRNRBKey&&) noexcept = default;

  bool IsValid() const { return id_ != 0; }

  // The subkey of that name; throws VRNRBexception when there is none.
  VRNRBKey GetSubkey(const std::string& name) const;
  // Creates the subkey (stored at once) or, when it exists, opens it.
  VRNRBKey CreateSubkey(const std::string& name);
  bool HasSubkey(const std::string& name) const;
  // Deletes the subkey with everything below it; nothing when it is absent.
  void DeleteSubkey(const std::string& name);
  // Moves this object to another key: a full key path, or a path relative
  // to this key ("qx" or "qx/qxmain"). Throws when it does not exist.
  void ChangeKey(const std::string& path);

  // The name as first spelled; the full key path.
  std::string GetKeyName() const;
  std::string GetKeyPath() const;
  // The node kind ("key", "folder", "item", ...). Read from the store,
  // unless it is known to be current: read or set inside the open
  // transaction (or read), with no change of kind, deletion or rollback
  // since.
  std::string GetKind() const;

  // Throws VRNRBexception when the value is absent.
  VRNRBValue GetValue(const std::string& name) const;
  bool HasValue(const std::string& name) const;
  void SetValue(const std::string& name, const VRNRBValue& value);
  // Adds or replaces every value of the map, in one call.
  void SetValues(const VRNRBValueMap& values);
  // Deletes the value of that name (the value argument is not used);
  // nothing when it is absent.
  void DeleteValue(const std::string& name, const VRNRBValue& value = VRNRBValue());
  // All plain values in store order.
  std::vector<std::pair<std::string, VRNRBValue>> GetValues() const;

  // Points the iterator at the subkeys that match the filter ("(key=*)":
  // all; "key" is the subkey's name, other attributes its values) and
  // returns their count. The flag and the attribute list are not used.
  int64_t SearchSubKey(VRNRBConstKeyIterator& iterator, const std::string& filter = "(key=*)",
                       bool flag = false,
                       const std::list<std::string>& attributes = std::list<std::string>()) const;

  const VRNConnection& GetConnection() const { return connection_; }
  int64_t GetNodeId() const { return id_; }
  // The names from the root key down to this key.
  const std::vector<std::string>& GetNames() const;
  // The names from the root key down to the parent, shared by the keys of
  // its children that were made from it; null for a key made otherwise.
  // Lets a walk see that two keys have one parent without building their
  // names.
  const std::shared_ptr<const std::vector<std::string>>& SharedParentNames() const {
    return above_;
  }

  friend bool operator==(const VRNRBKey& a, const VRNRBKey& b) {
    return a.id_ == b.id_ && a.connection_ == b.connection_;
  }

 protected:
  VRNRBKey(const VRNConnection& connection, int64_t id, std::vector<std::string> names,
           std::string kind);
  void Check() const;
  VRNRBStore& Store() const;
  static const std::vector<std::string>& NoNames();

  friend class VRNRBConstKeyIterator;
  friend class VRNRBKeyAccess;

  VRNConnection connection_;
  int64_t id_ = 0;
  // Shared by the copies of a key: lists and maps of keys copy them often.
  // A child key made from its parent holds the parent's list (shared by
  // all its siblings) and its own name, and makes its own list only when
  // it is asked for: a walk over thousands of items seldom asks.
  mutable std::shared_ptr<const std::vector<std::string>> names_;
  std::shared_ptr<const std::vector<std::string>> above_;
  std::string own_name_;
  mutable std::string kind_;
  // The store's kind epoch when kind_ was read (0: not known current).
  mutable uint64_t kind_epoch_ = 0;
};

// A key on one root key ("component-info", "configurations", ...).
class VRNRBRootKey : public VRNRBKey {
 public:
  VRNRBRootKey(const std::string& root_key_name, const VRNConnection& connection);
};

// Lets the typed views build keys from store nodes.
class VRNRBKeyAccess {
 public:
  static VRNRBKey Make(const VRNConnection& connection, int64_t id, std::vector<std::string> names,
                       std::string kind) {
    return VRNRBKey(connection, id, std::move(names), std::move(kind));
  }
  // The key of a child node of `parent`: its names and one more.
  static VRNRBKey Child(const VRNRBKey& parent, int64_t id, std::string name, std::string kind);
};
