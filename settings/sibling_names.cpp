#include "settings/sibling_names.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "settings/child_container.h"

CAttribute* CSiblingNames::Find(CAttribute& parent, const CNameId& id, CNameId& clash, bool parent_is_new) {
  clash = CNameId();
  const std::string& text = id.GetText();
  const bool underscored = text.find('_') != std::string::npos;
  CAttribute* found = parent_is_new && !underscored ? nullptr : parent.FindChild(id);
  if (found && found->GetNameId() != id) {
    // Found through the "_" to "-" retry: a sibling of another name.
    clash = found->GetNameId();
    return nullptr;
  }
  if (underscored) {
    // The lookup finds a "-" sibling by itself; two names with "_" that
    // come to the same dashed form ("a_b-c", "a-b_c") only meet here.
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const int32_t dashed = MakeDashedNameId(id).GetNumber();
    Slot& slot = SlotOf(&parent, dashed);
    if (!slot.parent) {
      slot = Slot{&parent, dashed, id};
      ++used_;
    } else if (slot.name != id) {
      clash = slot.name;
      return nullptr;
    }
  } else if (used_ > 0 && text.find('-') != std::string::npos) {
    // A name with "-" where a sibling with "_" stands.
    const Slot& slot = SlotOf(&parent, id.GetNumber());
    if (slot.parent) {
      clash = slot.name;
      return nullptr;
    }
  }
  return found;
}

CSiblingNames::Slot& CSiblingNames::SlotOf(const CAttribute* parent, int32_t dashed) {
  uint64_t h = (reinterpret_cast<uintptr_t>(parent) >> 4) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint32_t>(dashed) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (!slot.parent || (slot.parent == parent && slot.dashed == dashed)) return slot;
  }
}

void CSiblingNames::Clear() {
  if (used_ == 0) return;
  used_ = 0;
  // A small table is kept for the next directory; a large one goes, so that
  // clearing never costs more than filling did.
  if (slots_.size() <= 256) {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  } else {
    std::vector<Slot>().swap(slots_);
  }
}

void CSiblingNames::Grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  for (const Slot& slot : old) {
    if (slot.parent) SlotOf(slot.parent, slot.dashed) = slot;
  }
}
