// Values that one statement found, for the views a walk makes from them.
// Such a view answers from them for as long as a second read would find
// the same: inside a read transaction opened outside the session's
// transaction, where the session cannot write and what other sessions
// write it does not see; and inside the session's transaction, where only
// the session writes, until it writes that node's values (the store counts
// those writes, VRNRBStore::WrittenSince) or deletes, changes a kind or
// rolls back. Elsewhere the view reads the store. A walk over thousands of
// items (an extraction, the automatic update) so reads their values in
// one statement instead of one or two per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rb/store.h"

struct VRNRB_ReadSnapshot {
  // The store's snapshot epoch when it was read, which changes when the
  // transaction ends; and its write stamp then.
  uint64_t epoch = 0;
  uint64_t stamp = 0;
  // The values of several nodes, each node's together and in store order.
  std::vector<VRNRBStore::Value> values;

  // The epoch under which a snapshot may be taken and used, 0 where none
  // may (VRNRBStore::SnapshotEpoch).
  static uint64_t ReadEpoch(const VRNRBStore& store) { return store.SnapshotEpoch(); }
  // Whether what it holds of the node is what the store holds.
  bool Current(const VRNRBStore& store, int64_t node) const {
    return epoch != 0 && epoch == ReadEpoch(store) && !store.WrittenSince(node, stamp);
  }
};

// What a folder read of its children under a snapshot epoch: the
// children, where each one's values are ([first, last) by the child's
// index), and the values themselves, the items' apart from the others'.
// The folder keeps the part of the other children (the sub-folders) while
// it is current (the epoch stands and no child was added since), so that
// the walk over the sub-folders after the walk over the items reads
// nothing again; the items' part goes to the items alone and is freed
// with them.
struct VRNRB_FolderRead {
  uint64_t epoch = 0;
  uint64_t stamp = 0;
  std::vector<VRNRBStore::Node> children;
  std::vector<std::pair<size_t, size_t>> ranges;
  std::shared_ptr<const VRNRB_ReadSnapshot> values;

  // Whether the list of children is what the folder `folder` has now.
  bool Current(const VRNRBStore& store, int64_t folder) const {
    return epoch != 0 && epoch == store.SnapshotEpoch() && !store.WrittenSince(folder, stamp);
  }
};
