/*
 * Each iterator constructor reads the matching subkeys or values once into a vector held by a
 * shared pointer. Copies share that vector, and later store changes do not alter a walk.
 * Dereferencing indexes the vector and throws at the end, while incrementing past the end does
 * nothing. Any two iterators that are both at their end compare equal, so a default-built one ends
 * every walk.
 */
#include "platform/rb/iterators.h"

#include "platform/osl/strings.h"
#include "platform/rb/ldap_filter.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

const VRNRBConstKeyIterator VRNRBConstKeyIterator::EndIterator;
const VRNRBConstValueIterator VRNRBConstValueIterator::EndIterator;

VRNRBConstKeyIterator::VRNRBConstKeyIterator(const VRNRBKey& key, const std::string& filter, bool,
                                             const std::list<std::string>&) {
  if (!key.IsValid()) VRNRB_THROW("a key iterator on an empty key");
  // An empty filter takes every subkey, and a presence test on key skips the per-child matching
  // altogether.
  VRNRBFilter parsed(filter.empty() ? "(key=*)" : filter);
  bool all = parsed.IsPresence("key");
  VRNRBStore& store = key.GetConnection().Store();
  auto keys = std::make_shared<std::vector<VRNRBKey>>();
  std::vector<VRNRBStore::Node> children = store.Children(key.GetNodeId());
  keys->reserve(children.size());
  for (VRNRBStore::Node& node : children) {
    if (!all) {
      int64_t id = node.id;
      std::string name = node.name;
      // Answers the filter's attribute lookups: the child's name for key, otherwise its value of
      // that name as text, and no value when it has none.
      bool match = parsed.Matches([&](std::string_view attribute) -> std::optional<std::string> {
        if (StrCmpI(attribute, "key")) return name;
        VRNRBStore::Value value;
        if (store.GetValue(id, VRNRBNs::Values, attribute, &value)) return value.value.ToString();
        return std::nullopt;
      });
      if (!match) continue;
    }
    keys->push_back(VRNRBKeyAccess::Child(key, node.id, node.name, std::move(node.kind)));
  }
  keys_ = std::move(keys);
}

VRNRBConstKeyIterator::reference VRNRBConstKeyIterator::operator*() const {
  if (AtEnd()) VRNRB_THROW("a key iterator at its end was read");
  return (*keys_)[index_];
}

VRNRBConstKeyIterator& VRNRBConstKeyIterator::operator++() {
  if (!AtEnd()) ++index_;
  return *this;
}

bool operator==(const VRNRBConstKeyIterator& a, const VRNRBConstKeyIterator& b) {
  if (a.AtEnd() || b.AtEnd()) return a.AtEnd() == b.AtEnd();
  // Two live iterators are equal only when they share the same snapshot and stand at the same
  // index.
  return a.keys_ == b.keys_ && a.index_ == b.index_;
}

VRNRBConstValueIterator::VRNRBConstValueIterator(const VRNRBKey& key, const std::string& pattern) {
  VRNRBStore& store = key.GetConnection().Store();
  if (!key.IsValid()) VRNRB_THROW("a value iterator on an empty key");
  auto values = std::make_shared<std::vector<value_type>>();
  std::vector<VRNRBStore::Value> stored = store.Values(key.GetNodeId(), VRNRBNs::Values);
  values->reserve(stored.size());
  for (VRNRBStore::Value& value : stored) {
    if (!VRNRBWildcardMatch(pattern, value.name)) continue;
    values->emplace_back(VRNNoCaseString(std::move(value.name)), std::move(value.value));
  }
  values_ = std::move(values);
}

VRNRBConstValueIterator::reference VRNRBConstValueIterator::operator*() const {
  if (AtEnd()) VRNRB_THROW("a value iterator at its end was read");
  return (*values_)[index_];
}

VRNRBConstValueIterator& VRNRBConstValueIterator::operator++() {
  if (!AtEnd()) ++index_;
  return *this;
}

bool operator==(const VRNRBConstValueIterator& a, const VRNRBConstValueIterator& b) {
  if (a.AtEnd() || b.AtEnd()) return a.AtEnd() == b.AtEnd();
  return a.values_ == b.values_ && a.index_ == b.index_;
}
