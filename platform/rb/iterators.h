// Walks over a key's direct subkeys and over its plain values, each in
// creation order and each element once. The elements are read when the
// iterator is made, so changing the key while walking is safe. A
// default-built iterator (or VRNRBConstKeyIterator::EndIterator) is the
// end.
#pragma once

#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rb/key.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/value.h"

class VRNRBConstKeyIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = VRNRBKey;
  using difference_type = std::ptrdiff_t;
  using pointer = const VRNRBKey*;
  using reference = const VRNRBKey&;

  VRNRBConstKeyIterator() = default;
  // The subkeys that match the LDAP filter: "key" is a subkey's name, any
  // other attribute one of its values. "(key=*)" (or "") takes all. The
  // flag and the attribute list are not used. A bad filter throws.
  VRNRBConstKeyIterator(const VRNRBKey& key, const std::string& filter = "(key=*)",
                        bool flag = false,
                        const std::list<std::string>& attributes = std::list<std::string>());

  static const VRNRBConstKeyIterator EndIterator;

  reference operator*() const;
  pointer operator->() const { return &**this; }
  VRNRBConstKeyIterator& operator++();
  VRNRBConstKeyIterator operator++(int) {
    VRNRBConstKeyIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const VRNRBConstKeyIterator& a, const VRNRBConstKeyIterator& b);
  friend bool operator!=(const VRNRBConstKeyIterator& a, const VRNRBConstKeyIterator& b) {
    return !(a == b);
  }
  // The number of subkeys the walk takes.
  int64_t Count() const { return keys_ ? static_cast<int64_t>(keys_->size()) : 0; }

 private:
  bool AtEnd() const { return !keys_ || index_ >= keys_->size(); }
  std::shared_ptr<const std::vector<VRNRBKey>> keys_;
  size_t index_ = 0;
};

class VRNRBConstValueIterator {
 public:
  using value_type = std::pair<VRNNoCaseString, VRNRBValue>;
  using iterator_category = std::input_iterator_tag;
  using difference_type = std::ptrdiff_t;
  using pointer = const value_type*;
  using reference = const value_type&;

  VRNRBConstValueIterator() = default;
  // The plain values whose names match the pattern ("*" stands for any
  // run of characters; case does not matter).
  VRNRBConstValueIterator(const VRNRBKey& key, const std::string& pattern = "*");

  static const VRNRBConstValueIterator EndIterator;

  reference operator*() const;
  pointer operator->() const { return &**this; }
  VRNRBConstValueIterator& operator++();
  VRNRBConstValueIterator operator++(int) {
    VRNRBConstValueIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const VRNRBConstValueIterator& a, const VRNRBConstValueIterator& b);
  friend bool operator!=(const VRNRBConstValueIterator& a, const VRNRBConstValueIterator& b) {
    return !(a == b);
  }

 private:
  bool AtEnd() const { return !values_ || index_ >= values_->size(); }
  std::shared_ptr<const std::vector<value_type>> values_;
  size_t index_ = 0;
};
