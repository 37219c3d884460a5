#include "platform/rb/connection.h"

#include "platform/conn_file/connection_file.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

VRNConnection::VRNConnection(int32_t connection_type) : type_(connection_type) {}

VRNConnection VRNConnection::OpenStore(const std::string& path, int32_t connection_type) {
  VRNConnection connection(connection_type);
  connection.store_ = VRNRBStore::Open(path);
  return connection;
}

VRNConnection VRNConnection::OpenEntry(const std::string& entry) {
  return OpenEntry(entry, VRNRBConnectionFile::DefaultPath());
}

VRNConnection VRNConnection::OpenEntry(const std::string& entry,
                                       const std::string& connection_file) {
  VRNRBConnectionFile file(connection_file);
  std::string store = file.GetProperty(entry, VRNConnFileProperties::GetSTORE());
  int32_t type = file.GetConnectionType(entry);
  return OpenStore(store, type);
}

std::string VRNConnection::GetStorePath() const { return store_ ? store_->Path() : ""; }

VRNRBStore& VRNConnection::Store() const {
  if (!store_) VRNRB_THROW("the connection is not connected to a configuration store");
  return *store_;
}

void VRNConnection::BeginTransaction() { Store().BeginTransaction(); }
void VRNConnection::Commit() { Store().Commit(); }
void VRNConnection::Rollback() { Store().Rollback(); }
bool VRNConnection::InTransaction() const { return store_ && store_->InTransaction(); }

VRNRBReadTransaction::VRNRBReadTransaction(const VRNConnection& connection) : connection_(connection) {
  if (connection_.IsConnected()) opened_ = connection_.Store().BeginRead();
}

VRNRBReadTransaction::~VRNRBReadTransaction() {
  if (connection_.IsConnected()) connection_.Store().EndRead(opened_);
}
