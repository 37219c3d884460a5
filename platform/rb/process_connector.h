// Connects a process to the configuration store through its entry in the
// connection file: the entry's "store" names the store file, its
// "component-id" the process's component id, its "connection-type" the
// connection type. Throws VRNError when the file, the entry, a key or the
// store is missing.
#pragma once

#include <string>

#include "platform/rb/component_id.h"
#include "platform/rb/connection.h"

class VRNRBProcessConnector {
 public:
  explicit VRNRBProcessConnector(const std::string& connection_entry);
  // The same with a named connection file instead of VRN_CONNECTION_FILE.
  VRNRBProcessConnector(const std::string& connection_entry, const std::string& connection_file);

  const VRNConnection& GetConnection() const { return connection_; }
  const VRNRB_ComponentID& GetComponentID() const { return component_id_; }

 private:
  VRNConnection connection_;
  VRNRB_ComponentID component_id_;
};
