// Values that one statement of a read transaction found, for the views a
// walk makes from them. Such a view answers from them for as long as that
// read transaction lasts: the session cannot write inside it, and what
// other sessions write it does not see, so a second read would find the
// same. Outside it (and inside any write) the view reads the store. A
// walk over thousands of items (an extraction) so reads their values in
// one statement instead of two per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rb/store.h"

struct VRNRB_ReadSnapshot {
  // The store's kind epoch of the read transaction, which changes when
  // the transaction ends.
  uint64_t epoch = 0;
  // The values of several nodes, each node's together and in store order.
  std::vector<VRNRBStore::Value> values;

  // The epoch under which a snapshot may be taken and used: that of the
  // session's read transaction, or 0 when the session may write.
  static uint64_t ReadEpoch(const VRNRBStore& store) {
    return store.InReadOnlyRead() ? store.KindEpoch() : 0;
  }
  bool Current(const VRNRBStore& store) const {
    return epoch != 0 && epoch == ReadEpoch(store);
  }
};

// What a folder read of its children inside a read transaction: the
// children, where each one's values are ([first, last) by the child's
// index), and the values themselves, the items' apart from the others'.
// The folder keeps the part of the other children (the sub-folders) while
// the transaction lasts, so that the walk over the sub-folders after the
// walk over the items reads nothing again; the items' part goes to the
// items alone and is freed with them.
struct VRNRB_FolderRead {
  uint64_t epoch = 0;
  std::vector<VRNRBStore::Node> children;
  std::vector<std::pair<size_t, size_t>> ranges;
  std::shared_ptr<const VRNRB_ReadSnapshot> values;
};
