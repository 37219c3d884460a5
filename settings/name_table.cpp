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
  // Room for the first block's names at most half full.
  slot_mask_ = 32768 - 1;
  slots_.reset(new Slot[slot_mask_ + 1]);
  AddBlock();
}

size_t CStringTable::Probe(std::string_view lower_text, uint32_t hash) const {
  size_t i = hash & slot_mask_;
  for (;;) {
    const Slot& slot = slots_[i];
    if (slot.id < 0) return i;
    if (slot.hash == hash && GetText(slot.id) == lower_text) return i;
    i = (i + 1) & slot_mask_;
  }
}

void CStringTable::GrowSlots() {
  const size_t size = (slot_mask_ + 1) * 2;
  std::unique_ptr<Slot[]> slots(new Slot[size]);
  const size_t mask = size - 1;
  for (size_t old = 0; old <= slot_mask_; ++old) {
    const Slot& slot = slots_[old];
    if (slot.id < 0) continue;
    size_t i = slot.hash & mask;
    while (slots[i].id >= 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  slots_ = std::move(slots);
  slot_mask_ = mask;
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
  const uint32_t hash = HashOf(lower);
  int32_t id = FindHashed(lower, hash);
  if (id >= 0 || !create) return id;
  return AddHashed(lower, hash);
}

int32_t CStringTable::Find(std::string_view lower_text) { return FindHashed(lower_text, HashOf(lower_text)); }

int32_t CStringTable::FindHashed(std::string_view lower_text, uint32_t hash) {
  CReadLockGuard guard(lock_);
  return slots_[Probe(lower_text, hash)].id;
}

int32_t CStringTable::Add(std::string_view lower_text) { return AddHashed(lower_text, HashOf(lower_text)); }

int32_t CStringTable::AddHashed(std::string_view lower_text, uint32_t hash) {
  if (lower_text.empty()) return -1;
  CWriteLockGuard guard(lock_);
  size_t at = Probe(lower_text, hash);
  if (slots_[at].id >= 0) return slots_[at].id;
  int32_t id = count_.load(std::memory_order_relaxed);
  if (id == INT32_MAX) return -1;
  try {
    // The table stays at most half full: grown before the text is stored,
    // so that a failure to grow leaves nothing behind.
    if (static_cast<size_t>(id) + 1 > (slot_mask_ + 1) / 2) {
      GrowSlots();
      at = Probe(lower_text, hash);
    }
    GrowIfFull();
    std::string& slot = groups_[id / kGrowStep / kBlocksPerGroup][(id / kGrowStep) % kBlocksPerGroup][id % kGrowStep];
    slot.assign(lower_text);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  slots_[at] = Slot{hash, id};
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
