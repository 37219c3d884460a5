/*
 * Reads a process's component id from its connection-file entry, then opens the store that entry
 * names. The one-argument form uses the default connection file.
 */
#include "platform/rb/process_connector.h"

#include "platform/conn_file/connection_file.h"

VRNRBProcessConnector::VRNRBProcessConnector(const std::string& connection_entry)
    : VRNRBProcessConnector(connection_entry, VRNRBConnectionFile::DefaultPath()) {}

VRNRBProcessConnector::VRNRBProcessConnector(const std::string& connection_entry,
                                             const std::string& connection_file) {
  VRNRBConnectionFile file(connection_file);
  component_id_ = VRNRB_ComponentID(
      file.GetProperty(connection_entry, VRNConnFileProperties::GetCOMPONENT_ID()));
  connection_ = VRNConnection::OpenEntry(connection_entry, connection_file);
}
