#include "settings/child_container.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "settings/attribute.h"
#include "settings/block_pool.h"

CNameId MakeDashedNameId(const CNameId& id) {
  std::string text = id.GetText();
  std::replace(text.begin(), text.end(), '_', '-');
  return CNameId(text);
}

namespace {

// The arrays of the first two sizes (every small directory has one) come
// from block pools; all arrays start zeroed. nullptr when out of memory.
using FiveItems = vrn_settings::BlockPool<5 * sizeof(CAttribute*), alignof(CAttribute*)>;
using TenItems = vrn_settings::BlockPool<10 * sizeof(CAttribute*), alignof(CAttribute*)>;

CAttribute** NewItems(size_t capacity) {
  if (vrn_settings::kPoolNodes && (capacity == 5 || capacity == 10)) {
    try {
      void* block = capacity == 5 ? FiveItems::Instance().Take() : TenItems::Instance().Take();
      std::memset(block, 0, capacity * sizeof(CAttribute*));
      return static_cast<CAttribute**>(block);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return new (std::nothrow) CAttribute* [capacity] {};
}

void FreeItems(CAttribute** items, size_t capacity) {
  if (!items) return;
  if (vrn_settings::kPoolNodes && capacity == 5) {
    FiveItems::Instance().Give(items);
  } else if (vrn_settings::kPoolNodes && capacity == 10) {
    TenItems::Instance().Give(items);
  } else {
    delete[] items;
  }
}

}  // namespace

CAttributeArray::~CAttributeArray() { DeleteArray(items_, count_, capacity_); }

void CAttributeArray::DeleteArray(CAttribute**& array, size_t n, size_t capacity) {
  if (!array) return;
  for (size_t i = 0; i < n && array[i]; ++i) delete array[i];
  FreeItems(array, capacity);
  array = nullptr;
}

bool CAttributeArray::Grow() {
  // 5, 10, 100, then 500 at a time; beyond 1000 by half the capacity, so
  // very large directories grow in amortised linear time.
  size_t next;
  if (count_ == 0) next = 5;
  else if (count_ == 5) next = 10;
  else if (count_ == 10) next = 100;
  else next = capacity_ + std::max<size_t>(500, capacity_ / 2);
  if (next <= capacity_) next = capacity_ + 500;
  CAttribute** grown = NewItems(next);
  if (!grown) return false;
  if (count_) std::memcpy(grown, items_, count_ * sizeof(CAttribute*));
  FreeItems(items_, capacity_);
  items_ = grown;
  capacity_ = next;
  return true;
}

namespace {

// Ids that follow one another (the names of new children are most often
// interned one after another) share a run of 8 slots, one cache line, so
// that filling or searching a large directory in that order touches a new
// line only every 8 children; the runs are spread by a multiplicative hash.
size_t SlotOf(int32_t id, size_t mask) {
  uint32_t u = static_cast<uint32_t>(id);
  size_t run = static_cast<size_t>((static_cast<uint64_t>(u >> 3) * 0x9E3779B97F4A7C15ull) >> 24);
  return ((run << 3) | (u & 7)) & mask;
}

}  // namespace

void CAttributeArray::BuildIndex(size_t slots) {
  DropIndex();
  if (count_ >= UINT32_MAX) return;  // lookups scan
  size_t size = 32;
  while (size < 2 * count_ || size < slots) size *= 2;
  index_ = std::make_unique<IndexSlot[]>(size);
  index_mask_ = size - 1;
  for (size_t i = 0; i < count_; ++i) IndexAdd(items_[i]->GetNameId().GetNumber(), i);
}

void CAttributeArray::GrowIndex() {
  const size_t size = 2 * (index_mask_ + 1);
  auto grown = std::make_unique<IndexSlot[]>(size);
  const size_t mask = size - 1;
  // Each slot holds its child's id: the slots move without the children
  // being read again (in a large directory each read would be a cache miss).
  for (size_t old = 0; old <= index_mask_; ++old) {
    const IndexSlot& s = index_[old];
    if (s.place == 0) continue;
    size_t slot = SlotOf(s.id, mask);
    while (grown[slot].place != 0) slot = (slot + 1) & mask;
    grown[slot] = s;
  }
  index_ = std::move(grown);
  index_mask_ = mask;
}

void CAttributeArray::DropIndex() {
  index_.reset();
  index_mask_ = 0;
}

void CAttributeArray::IndexAdd(int32_t id, size_t position) {
  for (size_t slot = SlotOf(id, index_mask_);; slot = (slot + 1) & index_mask_) {
    IndexSlot& s = index_[slot];
    if (s.place == 0) {
      s.id = id;
      s.place = static_cast<uint32_t>(position + 1);
      return;
    }
    if (s.id == id) return;  // an earlier child keeps its place
  }
}

bool CAttributeArray::Push(CAttribute* child) {
  if (!child) return false;
  if (!items_ || count_ >= capacity_) {
    if (!Grow()) return false;
  }
  items_[count_++] = child;
  try {
    if (index_ && 2 * count_ <= index_mask_ + 1 && count_ < UINT32_MAX) {
      IndexAdd(child->GetNameId().GetNumber(), count_ - 1);
    } else if (index_ && count_ < UINT32_MAX) {
      GrowIndex();
      IndexAdd(child->GetNameId().GetNumber(), count_ - 1);
    } else if (index_ || count_ > kLinearLimit) {
      BuildIndex(2 * (index_mask_ + 1));
    }
  } catch (const std::bad_alloc&) {
    DropIndex();  // lookups fall back to a linear scan until the next push
  }
  return true;
}

CAttribute* CAttributeArray::FindOnce(int32_t id) const {
  if (count_ > kLinearLimit && index_) {
    for (size_t slot = SlotOf(id, index_mask_);; slot = (slot + 1) & index_mask_) {
      const IndexSlot& s = index_[slot];
      if (s.place == 0) return nullptr;
      if (s.id == id) return items_[s.place - 1];
    }
  }
  for (size_t i = 0; i < count_; ++i) {
    if (items_[i]->GetNameId().GetNumber() == id) return items_[i];
  }
  return nullptr;
}

CAttribute* CAttributeArray::Find(const CNameId& id) const {
  if (count_ == 0 || !items_) return nullptr;
  if (CAttribute* found = FindOnce(id.GetNumber())) return found;
  if (id.GetText().find('_') == std::string::npos) return nullptr;
  return FindOnce(MakeDashedNameId(id).GetNumber());
}

bool CAttributeArray::Delete(const CNameId& id) {
  size_t i = 0;
  while (i < count_ && items_[i]->GetNameId() != id) ++i;
  if (i == count_) return false;
  delete items_[i];
  std::memmove(items_ + i, items_ + i + 1, (count_ - i - 1) * sizeof(CAttribute*));
  items_[--count_] = nullptr;
  DropIndex();
  if (count_ > kLinearLimit) {
    try {
      BuildIndex();
    } catch (const std::bad_alloc&) {
      DropIndex();  // lookups fall back to a linear scan
    }
  }
  return true;
}

bool CAttributeArray::CopyFrom(const CAttributeArray& other) {
  if (&other == this) return true;
  DeleteArray(items_, count_, capacity_);
  count_ = 0;
  capacity_ = 0;
  DropIndex();
  if (other.count_ == 0) return true;
  items_ = NewItems(other.capacity_);
  if (!items_) return false;
  capacity_ = other.capacity_;
  for (size_t i = 0; i < other.count_; ++i) {
    CAttribute* copy = other.items_[i]->Clone();
    if (!copy) return false;
    items_[count_++] = copy;
  }
  try {
    BuildIndex();
  } catch (const std::bad_alloc&) {
    DropIndex();
  }
  return true;
}

void CAttributeArray::Clear() {
  DeleteArray(items_, count_, capacity_);
  count_ = 0;
  capacity_ = 0;
  DropIndex();
}

namespace {
CAttribute* PushOrDelete(CAttributeArray& array, CAttribute* node) {
  if (array.Push(node)) return node;
  delete node;
  return nullptr;
}
}  // namespace

CAttribute* CAttributeArray::AddDirectory(const CNameId& id) {
  return PushOrDelete(*this, new CDirectory(id));
}
CAttribute* CAttributeArray::AddLeaf(const CNameId& id, std::string_view text) {
  return PushOrDelete(*this, CLeafAttribute::New(id, text));
}
CAttribute* CAttributeArray::AddLeaf(const CNameId& id, double number) {
  return PushOrDelete(*this, CLeafAttribute::New(id, number));
}
CAttribute* CAttributeArray::AddLeaf(const CNameId& id, const CValueObj& value) {
  return PushOrDelete(*this, CLeafAttribute::New(id, value));
}
CAttribute* CAttributeArray::AddCopy(const CAttribute& node) {
  return PushOrDelete(*this, node.Clone());
}
