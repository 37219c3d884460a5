// The private key tree of one process: the key "qx-private-data/<process>"
// of the configuration store, mirrored into and out of a settings tree, and
// its change counter (the value "value" of the subkey "counter", "i"
// followed by a decimal integer; -1 while it is missing, "i0" after the
// first write).
//
// Reading never writes: a process that has never written its subtree
// reads as an empty one with the counter -1, and its key and counter key
// are created by the first LoadToCS.
//
//   CRBKeyConfiguration keys;
//   keys.LoadConfiguration("qx", connection);  // opens the key if it exists
//   keys.LoadToAttribute(tree);                // lays the subtree over tree
//   ...
//   if (keys.IsChanged()) ...                  // someone wrote since
//   keys.LoadToCS(tree);                       // writes tree, raises counter
//
// Errors of the store while opening the key or writing leave as exceptions
// (VRNRBexception, a VRNError), so the caller's transaction is not
// committed; errors while reading are logged per key (the rest loads).
#pragma once

#include <memory>
#include <string>

#include "platform/rb/connection.h"
#include "platform/rb/key.h"
#include "settings/attribute.h"

class CRBKeyConfiguration {
 public:
  CRBKeyConfiguration() = default;
  ~CRBKeyConfiguration() = default;
  CRBKeyConfiguration(const CRBKeyConfiguration&) = delete;
  CRBKeyConfiguration& operator=(const CRBKeyConfiguration&) = delete;

  // Forgets the key held so far and keeps a copy of the connection and the
  // process name; then opens the process's key below "qx-private-data"
  // when it exists (nothing is created). An empty process name: one
  // ZTLQXS1237E record, false, no key. Store errors throw.
  bool LoadConfiguration(const std::string& process_name, const VRNConnection& connection);

  // Lays the subtree over the tree (see CAttributeVRNRBKeyConverter; a
  // subtree not yet written lays nothing) and caches the counter. False
  // without a process name.
  bool LoadToAttribute(CAttribute& root);
  // Writes the tree into the subtree, creating the process key when it is
  // missing (nothing is deleted), and raises the counter. False without a
  // process name; store errors throw.
  bool LoadToCS(const CAttribute& root);

  // The counter: -1 without a key or while the "counter" subkey or its
  // value is missing or not an integer. Reading creates nothing.
  int GetCounter();
  // Writes "i" and the counter plus 1 (from -1: "i0"), creating the keys
  // it needs. The cached counter stays, so the next IsChanged is true.
  // Nothing without a process name.
  void IncrementCounter();
  // The counter differs from the one the last LoadToAttribute read.
  bool IsChanged();

  // The process key exists and is open (after a load found it or a write
  // made it).
  bool HasKey() const { return key_ != nullptr; }
  // The process's key; only while HasKey.
  const VRNRBKey& GetKey() const { return *key_; }
  const VRNConnection& GetConnection() const { return connection_; }
  int GetCachedCounter() const { return cached_counter_; }

  static const std::string& RootKeyName();     // "qx-private-data"
  static const std::string& CounterKeyName();  // "counter"
  static const std::string& CounterValueName();  // "value"

 private:
  // Opens the process key when the store has it; false otherwise.
  bool FindKey();
  VRNRBKey& OpenOrCreateKey();

  std::string process_name_;
  std::unique_ptr<VRNRBKey> key_;
  VRNConnection connection_{0};
  int cached_counter_ = -1;
};
