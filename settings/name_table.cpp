#include "settings/name_table.h"

#include <new>

#include "platform/osl/strings.h"
#include "text/text_functions.h"

const std::string& GetEmptyString() {
  static const std::string* empty = new std::string();
  return *empty;
}

CStringTable& CStringTable::Instance() {
  // Never destroyed: names stay valid for code that runs during exit.
  static CStringTable* table = new CStringTable();
  return *table;
}

CStringTable::CStringTable() {
  ids_.reserve(kGrowStep);
  AddBlock();
}

void CStringTable::AddBlock() {
  int32_t group = blocks_ / kBlocksPerGroup;
  if (group >= kGroups) throw std::bad_alloc();
  if (!groups_[group]) groups_[group] = new std::string* [kBlocksPerGroup] {};
  groups_[group][blocks_ % kBlocksPerGroup] = new std::string[kGrowStep];
  ++blocks_;
  room_ = blocks_ * kGrowStep > INT32_MAX - kGrowStep ? INT32_MAX : blocks_ * kGrowStep;
}

void CStringTable::GrowIfFull() {
  if (count_.load(std::memory_order_relaxed) >= room_) AddBlock();
}

int32_t CStringTable::GetId(std::string_view text, bool create) {
  if (text.empty()) return -1;
  std::string lower = LowerCase(text);
  int32_t id = Find(lower);
  if (id >= 0 || !create) return id;
  return Add(lower);
}

int32_t CStringTable::Find(std::string_view lower_text) {
  CReadLockGuard guard(lock_);
  auto it = ids_.find(lower_text);
  return it == ids_.end() ? -1 : it->second;
}

int32_t CStringTable::Add(std::string_view lower_text) {
  if (lower_text.empty()) return -1;
  CWriteLockGuard guard(lock_);
  auto it = ids_.find(lower_text);
  if (it != ids_.end()) return it->second;
  int32_t id = count_.load(std::memory_order_relaxed);
  if (id == INT32_MAX) return -1;
  try {
    GrowIfFull();
    std::string& slot = groups_[id / kGrowStep / kBlocksPerGroup][(id / kGrowStep) % kBlocksPerGroup][id % kGrowStep];
    slot.assign(lower_text);
    try {
      ids_.emplace(std::string(lower_text), id);
    } catch (...) {
      slot.clear();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Publishes the text: GetText reads count_ with acquire before the slot.
  count_.store(id + 1, std::memory_order_release);
  return id;
}

const std::string& CStringTable::GetText(int32_t id) const {
  if (id < 0 || id >= count_.load(std::memory_order_acquire)) return GetEmptyString();
  int32_t block = id / kGrowStep;
  return groups_[block / kBlocksPerGroup][block % kBlocksPerGroup][id % kGrowStep];
}

void CStringTable::Reserve(int32_t n) {
  CWriteLockGuard guard(lock_);
  try {
    while (room_ < n && room_ != INT32_MAX) AddBlock();
  } catch (const std::bad_alloc&) {
  }
}

void CStringTable::Dump(std::string& out, std::string_view line_end, std::string_view prefix) const {
  int32_t n = Count();
  out += "(Number of entries in string table are ";
  out += ItoA(n);
  out += ")";
  out += line_end;
  for (int32_t i = 0; i < n; ++i) {
    out += prefix;
    out += GetText(i);
    out += line_end;
  }
}

void CStringTable::Dump(std::ostream& out, std::string_view line_end, std::string_view prefix) const {
  std::string text;
  Dump(text, line_end, prefix);
  out << text;
}

namespace {
// Entry n holds the id of the decimal text of n; 0 means not cached.
std::atomic<int32_t> g_number_ids[1000];
}  // namespace

CNameId::CNameId(int32_t number) {
  bool cacheable = number >= 0 && number < 1000;
  if (cacheable) {
    int32_t cached = g_number_ids[number].load(std::memory_order_relaxed);
    if (cached != 0) {
      id_ = cached;
      return;
    }
  }
  char buffer[24];
  id_ = CStringTable::Instance().GetId(ItoA(number, buffer), true);
  if (cacheable && id_ > 0) g_number_ids[number].store(id_, std::memory_order_relaxed);
}

const std::string& GetNumberText(int32_t number) { return CNameId(number).GetText(); }

const CNameId& GetEmptyNameId() {
  static const CNameId id;
  return id;
}
VRN_NAME_ID_ACCESSOR(GetExtDefaultId, "ExtDefault")
VRN_NAME_ID_ACCESSOR(GetXmlInfoId, "xml_info")
VRN_NAME_ID_ACCESSOR(GetXmlTagNameId, "xml_tag_name")
VRN_NAME_ID_ACCESSOR(GetXmlAttrNameId, "xml_attr_name")
