// A connection to the configuration store. Every copy of a connection
// shares one session and its one transaction; the session closes when the
// last copy (held by keys, views and callers alike) is released, and an
// open transaction is then rolled back.
//
// Outside a transaction every call commits on its own. BeginTransaction
// opens the session's transaction (BEGIN IMMEDIATE; another writer waits up
// to 5 s); inside it every call runs in a savepoint, so a call that fails
// leaves nothing of itself behind. Commit ends it. A nested begin, or a
// commit with none open, throws VRNRBexception.
//
// Opening: VRNConnection::OpenEntry("qx") reads the store path of that
// entry from the connection file (see platform/conn_file); OpenStore(path)
// opens a store file directly (tests, vrn-cs). A missing store, or a file
// that is not one, throws VRNRBexception (a VRNError); nothing is created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class VRNRBStore;

class VRNConnection {
 public:
  // A connection that reaches no store yet; every call on it throws until a
  // connected one is assigned to it.
  explicit VRNConnection(int32_t connection_type = 0);

  static VRNConnection OpenStore(const std::string& path, int32_t connection_type = 0);
  // The store and connection type of a connection-file entry. The file is
  // the one VRNRBConnectionFile names (VRN_CONNECTION_FILE), or the one
  // given.
  static VRNConnection OpenEntry(const std::string& entry);
  static VRNConnection OpenEntry(const std::string& entry, const std::string& connection_file);

  int32_t GetConnectionType() const { return type_; }
  bool IsConnected() const { return store_ != nullptr; }
  // The store file's path, "" when not connected.
  std::string GetStorePath() const;

  // Releases this copy's hold on the session; the connection then reaches
  // no store. When it was the last copy, the write-ahead log is first
  // checkpointed into the store file (VRNRBStore::Checkpoint) and the
  // session closes, so that the file alone holds every committed change.
  // Never throws.
  void Close() noexcept;

  void BeginTransaction();
  void Commit();
  // Undoes the open transaction (the store tool and tests use it; the
  // programs let the release of the last copy do this).
  void Rollback();
  bool InTransaction() const;

  // The shared session; throws VRNRBexception when not connected.
  VRNRBStore& Store() const;

  friend bool operator==(const VRNConnection& a, const VRNConnection& b) {
    return a.store_ == b.store_;
  }

 private:
  int32_t type_;
  std::shared_ptr<VRNRBStore> store_;
};

// One transaction on the connection's session for as long as the scope
// lives; every program brackets its store work with one.
//
// kRead: the store's read transaction. Every read through the connection
// (and its keys) inside it sees the one committed state of its start,
// however many statements the walk takes; it takes no write lock, so
// writers of other processes go on, and it waits for none. Inside the
// session's transaction it joins that; nested ones join the outermost.
// Writes outside the session's transaction throw while it is open. On a
// connection that is not connected it does nothing.
//
// kWrite: opens the session's transaction (BEGIN IMMEDIATE); one already
// open throws. CheckOpen throws while the transaction is no longer open,
// whether it was ended through the connection or by SQLite after an error,
// so that no write of the operation lands outside it; Commit checks the
// same and commits. Leaving the scope without Commit rolls back, without
// letting a second failure hide the first.
class VRNRBTransaction {
 public:
  enum class Kind { kRead, kWrite };

  // The connection's session, kept alive while the scope lives.
  VRNRBTransaction(const VRNConnection& connection, Kind kind);
  // A session held by the caller (the store tool works on the store itself).
  VRNRBTransaction(VRNRBStore& store, Kind kind);
  ~VRNRBTransaction();
  VRNRBTransaction(const VRNRBTransaction&) = delete;
  VRNRBTransaction& operator=(const VRNRBTransaction&) = delete;

  // kWrite only: throws VRNRBexception unless the transaction is still
  // open and intact. A read scope has nothing to check.
  void CheckOpen() const;
  // kWrite only: CheckOpen, then commit. The scope then holds nothing.
  void Commit();

 private:
  void Begin();

  VRNConnection connection_;
  VRNRBStore* store_;  // null when the connection reaches no store
  Kind kind_;
  bool opened_ = false;
};
