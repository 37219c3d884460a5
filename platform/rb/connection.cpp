/*
 * Implements the connection and the transaction scope. VRNConnection holds a shared pointer to the
 * store session, so every copy shares one session and its transaction, and Store() throws when
 * there is none. VRNRBTransaction begins in its constructor and ends in its destructor. A read
 * scope records what BeginRead returned and hands it back to EndRead. A write scope begins the
 * session's transaction and rolls it back on destruction unless Commit has cleared opened_.
 */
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
  // Uses the connection file that VRNRBConnectionFile names by default.
  return OpenEntry(entry, VRNRBConnectionFile::DefaultPath());
}

VRNConnection VRNConnection::OpenEntry(const std::string& entry,
                                       const std::string& connection_file) {
  VRNRBConnectionFile file(connection_file);
  // The entry supplies both the store path and the connection type passed on to OpenStore.
  std::string store = file.GetProperty(entry, VRNConnFileProperties::GetSTORE());
  int32_t type = file.GetConnectionType(entry);
  return OpenStore(store, type);
}

std::string VRNConnection::GetStorePath() const { return store_ ? store_->Path() : ""; }

VRNRBStore& VRNConnection::Store() const {
  if (!store_) VRNRB_THROW("the connection is not connected to a configuration store");
  return *store_;
}

void VRNConnection::Close() noexcept {
  // Only the last holder checkpoints, so closing one copy leaves the session of the others
  // untouched; reset then drops this copy's hold.
  if (store_ && store_.use_count() == 1) store_->Checkpoint();
  store_.reset();
}

void VRNConnection::BeginTransaction() { Store().BeginTransaction(); }
void VRNConnection::Commit() { Store().Commit(); }
void VRNConnection::Rollback() { Store().Rollback(); }
// Answers false on an unconnected connection instead of throwing through Store().
bool VRNConnection::InTransaction() const { return store_ && store_->InTransaction(); }

// The copy in connection_ keeps the session alive for the scope. store_ stays null when
// unconnected: a read scope then does nothing, and a write scope throws in Begin.
VRNRBTransaction::VRNRBTransaction(const VRNConnection& connection, Kind kind)
    : connection_(connection),
      store_(connection.IsConnected() ? &connection.Store() : nullptr),
      kind_(kind) {
  Begin();
}

// connection_ stays unconnected here; the caller keeps the store alive.
VRNRBTransaction::VRNRBTransaction(VRNRBStore& store, Kind kind) : store_(&store), kind_(kind) {
  Begin();
}

void VRNRBTransaction::Begin() {
  if (kind_ == Kind::kRead) {
    // The result of BeginRead is kept and passed back unchanged to EndRead in the destructor.
    if (store_) opened_ = store_->BeginRead();
    return;
  }
  if (!store_) VRNRB_THROW("the connection is not connected to a configuration store");
  store_->BeginTransaction();
  // Set only once BeginTransaction has returned, so the destructor rolls back only a transaction
  // this scope opened.
  opened_ = true;
}

VRNRBTransaction::~VRNRBTransaction() {
  if (kind_ == Kind::kRead) {
    if (store_) store_->EndRead(opened_);
    return;
  }
  // After Commit, opened_ is false and there is nothing to undo.
  if (!opened_) return;
  try {
    // The transaction may already have been ended through the connection or by the store after an
    // error, so rollback runs only while one is still open.
    if (store_->InTransaction()) store_->Rollback();
  } catch (...) {
    // Closing the session rolls back as well; the error that ended the
    // scope is the one to report.
  }
}

void VRNRBTransaction::CheckOpen() const {
  if (kind_ == Kind::kRead) return;
  if (!opened_ || !store_->InTransaction()) {
    VRNRB_THROW("the store transaction was closed before the operation completed");
  }
  // Passing the open check is not enough; the store's own writability check must also pass.
  store_->CheckWritable();
}

void VRNRBTransaction::Commit() {
  if (kind_ == Kind::kRead) VRNRB_THROW("a read transaction has nothing to commit");
  CheckOpen();
  store_->Commit();
  // Clearing opened_ keeps the destructor from rolling back the committed work.
  opened_ = false;
}
