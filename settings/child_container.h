// The children of a directory of the settings tree, in insertion order (the
// order of every iteration, dump, comparison and file write), with an index
// by name id for fast lookups once a directory has more than 10 children.
// Lookups also accept a name written with "_" where the child uses "-".
// With two children of one id, the one added first is always found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "settings/name_table.h"

class CAttribute;
class CValueObj;

// The id of the id's text with every "_" made "-", interned.
CNameId MakeDashedNameId(const CNameId& id);

class CAttributeArray {
 public:
  static constexpr size_t kLinearLimit = 10;

  CAttributeArray() = default;
  CAttributeArray(const CAttributeArray& other) { CopyFrom(other); }
  CAttributeArray(CAttributeArray&&) = delete;
  CAttributeArray& operator=(const CAttributeArray& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~CAttributeArray();

  // Each builds a node and pushes it: the new child, or nullptr.
  CAttribute* AddDirectory(const CNameId& id);
  CAttribute* AddLeaf(const CNameId& id, std::string_view text);
  CAttribute* AddLeaf(const CNameId& id, double number);
  CAttribute* AddLeaf(const CNameId& id, const CValueObj& value);
  CAttribute* AddCopy(const CAttribute& node);

  // Appends a child and takes ownership of it; false for nullptr (or when
  // no memory is left, in which case the caller still owns it).
  bool Push(CAttribute* child);
  // The first child of that id (then the dashed form of the id), or nullptr.
  CAttribute* Find(const CNameId& id) const;
  // Deletes the first child of that id (no "_" retry); false when none.
  bool Delete(const CNameId& id);
  // Replaces the children by clones of the other's, in order.
  bool CopyFrom(const CAttributeArray& other);
  CAttribute* At(size_t position) const { return position < count_ ? items_[position] : nullptr; }
  void Clear();

  bool IsEmpty() const { return count_ == 0; }
  size_t Count() const { return count_; }
  size_t Capacity() const { return capacity_; }
  bool HasIndex() const { return index_ != nullptr; }

  CAttribute* const* begin() const { return items_; }
  CAttribute* const* end() const { return items_ + count_; }

 private:
  bool Grow();
  struct IndexSlot {
    int32_t id = 0;
    uint32_t place = 0;  // the child's position + 1; 0 for an empty slot
  };
  // Builds the index of the first `count_` children, in a table of at least
  // `slots` slots; throws std::bad_alloc.
  void BuildIndex(size_t slots = 0);
  // Doubles the index, keeping what it holds; throws std::bad_alloc.
  void GrowIndex();
  void DropIndex();
  // Adds the child at `position` unless an earlier one has its id.
  void IndexAdd(int32_t id, size_t position);
  CAttribute* FindOnce(int32_t id) const;
  // Deletes the first n children and the array of that capacity.
  static void DeleteArray(CAttribute**& array, size_t n, size_t capacity);

  CAttribute** items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  // Id -> the first child of that id, in an open-addressed table at most
  // half full (one block, 16 bytes a child at most). Built when the array
  // passes 10 children (or is copied), kept up to date by every push and
  // rebuilt by a delete, so a lookup never changes the array (readers share
  // trees without a lock) and costs O(1) whatever the order in which ids
  // arrive.
  std::unique_ptr<IndexSlot[]> index_;
  size_t index_mask_ = 0;  // the table's size - 1 (a power of two)
};
