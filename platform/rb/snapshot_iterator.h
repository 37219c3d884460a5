// An input iterator over elements read at once into a shared list. A
// default-built iterator is the end; every iterator that has walked past
// its last element equals it.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/rb/rb_error.h"

template <typename T>
class VRNRBSnapshotIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = const T&;

  VRNRBSnapshotIterator() = default;
  explicit VRNRBSnapshotIterator(std::vector<T> elements)
      : elements_(std::make_shared<const std::vector<T>>(std::move(elements))) {}

  reference operator*() const {
    if (AtEnd()) VRNRB_THROW("an iterator at its end was read");
    return (*elements_)[index_];
  }
  pointer operator->() const { return &**this; }
  VRNRBSnapshotIterator& operator++() {
    if (!AtEnd()) ++index_;
    return *this;
  }
  VRNRBSnapshotIterator operator++(int) {
    VRNRBSnapshotIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const VRNRBSnapshotIterator& a, const VRNRBSnapshotIterator& b) {
    if (a.AtEnd() || b.AtEnd()) return a.AtEnd() == b.AtEnd();
    return a.elements_ == b.elements_ && a.index_ == b.index_;
  }
  friend bool operator!=(const VRNRBSnapshotIterator& a, const VRNRBSnapshotIterator& b) {
    return !(a == b);
  }

 private:
  bool AtEnd() const { return !elements_ || index_ >= elements_->size(); }
  std::shared_ptr<const std::vector<T>> elements_;
  size_t index_ = 0;
};
