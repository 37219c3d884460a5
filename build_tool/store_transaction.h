// One transaction of the build tool on its store connection.
//
// A write step opens its own (kWrite): a transaction already open is an
// error, and Commit checks that it is still open before it commits, so
// that no write of the step ever lands outside it. A read step (kRead)
// joins an open transaction or opens one that it only ever rolls back, so
// that every read of the step sees one state of the store. Leaving the
// scope without Commit rolls back what the scope opened.
#pragma once

#include "platform/osl/vrn_error.h"
#include "platform/rb/connection.h"

class VrnStoreTransaction {
 public:
  enum class Mode { kWrite, kRead };

  VrnStoreTransaction(VRNConnection& connection, Mode mode) : connection_(connection) {
    if (mode == Mode::kRead && connection_.InTransaction()) return;
    connection_.BeginTransaction();
    owner_ = true;
  }

  ~VrnStoreTransaction() {
    if (!owner_) return;
    try {
      if (connection_.InTransaction()) connection_.Rollback();
    } catch (...) {
      // The release of the connection rolls back as well.
    }
  }

  VrnStoreTransaction(const VrnStoreTransaction&) = delete;
  VrnStoreTransaction& operator=(const VrnStoreTransaction&) = delete;

  // Throws VRNError when the transaction is no longer open.
  void CheckOpen() const {
    if (owner_ && !connection_.InTransaction()) {
      throw VRNError("The store transaction was closed before the step completed", 0, 12,
                     "src\\vrn_build", 0);
    }
  }

  void Commit() {
    if (!owner_) return;
    CheckOpen();
    connection_.Commit();
    owner_ = false;
  }

 private:
  VRNConnection& connection_;
  bool owner_ = false;
};
