/*
 * Turns setting names into dense 32-bit ids, folded to lower case. GetId first checks a small
 * per-thread cache of recent short texts, then probes a lock-free open-addressed table of
 * hash-and-id words. On a miss with create it takes the write lock to store the lower-cased text
 * in a block that never moves, then publishes count_ and finally the slot. Number ids 0 to 999 are
 * also cached in a global array, and the well-known key words are interned on first use.
 */
#include "settings/name_table.h"

#include <cstring>
#include <new>

#include "platform/osl/strings.h"
#include "text/text_functions.h"

const std::string& GetEmptyString() {
  // Allocated and never freed, so the reference stays valid during static destruction.
  static const std::string* empty = new std::string();
  return *empty;
}

CStringTable::CStringTable() {
  // The table starts with kFirstSlots slots and one block, so room_ begins at kGrowStep.
  slots_.store(new Slots(kFirstSlots), std::memory_order_release);
  AddBlock();
}

void CStringTable::AddBlock() {
  // Block b lives in group b / 1024 at position b % 1024, e.g. block 1500 is group 1, position
  // 476; a group's directory is allocated, zeroed, on first use.
  int32_t group = blocks_ / kBlocksPerGroup;
  if (group >= kGroups) throw std::bad_alloc();
  if (!groups_[group]) groups_[group] = new std::string* [kBlocksPerGroup] {};
  groups_[group][blocks_ % kBlocksPerGroup] = new std::string[kGrowStep];
  ++blocks_;
  // room_ is capped at INT32_MAX, the most ids the table hands out.
  room_ = blocks_ * kGrowStep > INT32_MAX - kGrowStep ? INT32_MAX : blocks_ * kGrowStep;
}

void CStringTable::GrowIfFull() {
  // A new block is added only once count_ reaches room_, e.g. at id 10000 with one block.
  if (count_.load(std::memory_order_relaxed) >= room_) AddBlock();
}

namespace {
// A slot's word: the high 32 bits of the hash, then the id + 1.
constexpr uint64_t Tag(uint64_t hash) { return hash & 0xFFFFFFFF00000000ull; }
// Place and Lookup both start probing at the high 32 bits masked to the table size, so a word is
// found from the slot where it was placed.
constexpr size_t Home(uint64_t word, size_t mask) { return static_cast<size_t>(word >> 32) & mask; }

// Whether the text, lower-cased, is the (lower-case) stored text: StrCmpI
// with only one side to fold, inline.
inline bool IsStoredText(const std::string& stored, std::string_view text) {
  size_t n = text.size();
  // Texts of different lengths can never match, so the word loop may read 8 bytes of both sides.
  if (stored.size() != n) return false;
  const char* p = stored.data();
  const char* q = text.data();
  for (; n >= 8; p += 8, q += 8, n -= 8) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != AsciiLowerWord(y)) return false;
  }
  // Leftover bytes (fewer than 8) are loaded into a word and compared folded the same way.
  return n == 0 || LoadTailBytes(p, n) == AsciiLowerWord(LoadTailBytes(q, n));
}

// The ids of the short texts a thread looked up last, by their exact bytes:
// code that names the same few settings again and again (a key word for
// every record) finds them without hashing and probing the table. An id
// never changes once given, so an entry never goes stale.
struct RecentName {
  // Zero padding would make "abc" and "abc\0" alike; size tells them apart.
  uint64_t words[2];  // the text's bytes, zero after its end
  uint32_t size = 0;  // 0: empty slot
  int32_t id;
};
constexpr size_t kRecentNames = 64;
// Each thread has its own 64 entries, so reads and writes need no synchronisation.
thread_local RecentName t_recent[kRecentNames];

}  // namespace

int32_t CStringTable::GetId(std::string_view text, bool create) {
  // The empty text never reaches the table.
  if (text.empty()) return -1;
  RecentName* recent = nullptr;
  uint64_t words[2] = {0, 0};
  // Only texts of up to 16 bytes fit the two words; longer ones skip the cache.
  if (text.size() <= 16) {
    if (text.size() < 8) {
      words[0] = LoadTailBytes(text.data(), text.size());
    } else {
      std::memcpy(&words[0], text.data(), 8);
      if (text.size() == 16) {
        std::memcpy(&words[1], text.data() + 8, 8);
      } else {
        words[1] = LoadTailBytes(text.data() + 8, text.size() - 8);
      }
    }
    uint64_t mix = (words[0] * 0x9E3779B97F4A7C15ull) ^ (words[1] * 0xC2B2AE3D27D4EB4Full) ^ text.size();
    // The top 6 bits of the mixed value choose one of the 64 entries.
    recent = &t_recent[(mix * 0x9E3779B97F4A7C15ull) >> 58];
    // A hit needs the exact bytes, so case variants take separate entries holding the same id.
    if (recent->size == text.size() && recent->words[0] == words[0] && recent->words[1] == words[1]) return recent->id;
  }
  int32_t id = Intern(text, create);
  // Only found ids are cached, so a miss without create cannot hide a later insert; a colliding
  // entry is simply overwritten.
  if (id >= 0 && recent) *recent = RecentName{{words[0], words[1]}, static_cast<uint32_t>(text.size()), id};
  return id;
}

int32_t CStringTable::Intern(std::string_view text, bool create) {
  uint64_t hash = HashNoCase(text);
  int32_t id = Lookup(text, hash);
  // Known texts return after the lock-free probe; only a miss with create takes the write lock.
  if (id >= 0 || !create) return id;
  CWriteLockGuard guard(lock_);
  return Insert(text, hash);
}

int32_t CStringTable::Lookup(std::string_view text, uint64_t hash) const {
  // The acquire pairs with the release store in GrowSlots, so a new table is seen fully filled.
  const Slots* slots = slots_.load(std::memory_order_acquire);
  const uint64_t tag = Tag(hash);
  for (size_t i = Home(tag, slots->mask);; i = (i + 1) & slots->mask) {
    uint64_t word = slots->words[i].load(std::memory_order_acquire);
    // The table is kept at most half full, so an empty word always ends a miss.
    if (word == 0) return -1;
    if (Tag(word) != tag) continue;
    // The low 32 bits hold id + 1.
    int32_t id = static_cast<int32_t>(static_cast<uint32_t>(word) - 1);
    if (IsStoredText(GetText(id), text)) return id;
  }
}

void CStringTable::Place(Slots& slots, uint64_t word) {
  size_t i = Home(word, slots.mask);
  while (slots.words[i].load(std::memory_order_relaxed) != 0) i = (i + 1) & slots.mask;
  slots.words[i].store(word, std::memory_order_release);
}

void CStringTable::GrowSlots(size_t n) {
  Slots* old = slots_.load(std::memory_order_relaxed);
  size_t size = old->mask + 1;
  // Slots stay at most half full: the size doubles until 2n fits, e.g. 32768 slots and n = 16385
  // give 65536.
  if (2 * n <= size) return;
  while (2 * n > size) size *= 2;
  auto grown = std::make_unique<Slots>(size);
  for (size_t i = 0; i <= old->mask; ++i) {
    uint64_t word = old->words[i].load(std::memory_order_relaxed);
    if (word != 0) Place(*grown, word);
  }
  // The old table is kept, since a reader may still be probing it.
  grown->older.reset(old);
  slots_.store(grown.release(), std::memory_order_release);
}

int32_t CStringTable::Insert(std::string_view text, uint64_t hash) {
  int32_t id = Lookup(text, hash);  // another thread may have added it
  if (id >= 0) return id;
  id = count_.load(std::memory_order_relaxed);
  // At INT32_MAX texts no further id exists.
  if (id == INT32_MAX) return -1;
  try {
    // Both allocations come before the text is stored, so a bad_alloc returns -1 with count_ and
    // the slots unchanged.
    GrowSlots(static_cast<size_t>(id) + 1);
    GrowIfFull();
    // E.g. id 12345678 is block 1234, i.e. group 1, position 210, string 5678.
    std::string& slot = groups_[id / kGrowStep / kBlocksPerGroup][(id / kGrowStep) % kBlocksPerGroup][id % kGrowStep];
    slot.assign(text);
    ToLower2(slot);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Publishes the text (GetText reads count_ with acquire before the slot),
  // then the slot that leads to it.
  count_.store(id + 1, std::memory_order_release);
  Place(*slots_.load(std::memory_order_relaxed), Tag(hash) | (static_cast<uint64_t>(id) + 1));
  return id;
}

// HashNoCase and the folded compare also match mixed-case input.
int32_t CStringTable::Find(std::string_view lower_text) {
  if (lower_text.empty()) return -1;
  return Lookup(lower_text, HashNoCase(lower_text));
}

int32_t CStringTable::Add(std::string_view lower_text) {
  if (lower_text.empty()) return -1;
  CWriteLockGuard guard(lock_);
  // No recent-name cache and no lock-free pre-check here; Insert looks the text up again under the
  // lock.
  return Insert(lower_text, HashNoCase(lower_text));
}

void CStringTable::Reserve(int32_t n) {
  CWriteLockGuard guard(lock_);
  try {
    if (n > 0) GrowSlots(static_cast<size_t>(n));
    while (room_ < n && room_ != INT32_MAX) AddBlock();
  } catch (const std::bad_alloc&) {
  }
}

void CStringTable::Dump(std::string& out, std::string_view line_end, std::string_view prefix) const {
  // Ids are listed in interning order up to the count taken here; texts added meanwhile are left
  // out.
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
    // Zero marks an entry not yet cached, so id 0 is never cached (see the store below) and is
    // looked up each time.
    int32_t cached = g_number_ids[number].load(std::memory_order_relaxed);
    if (cached != 0) {
      id_ = cached;
      return;
    }
  }
  char buffer[24];
  // Negative numbers and numbers from 1000 up always go through the table, e.g. -1 as "-1".
  id_ = CStringTable::Instance().GetId(ItoA(number, buffer), true);
  if (cacheable && id_ > 0) g_number_ids[number].store(id_, std::memory_order_relaxed);
}

const std::string& GetNumberText(int32_t number) { return CNameId(number).GetText(); }

const CNameId& GetEmptyNameId() {
  static const CNameId id;
  return id;
}
// Each accessor's word is stored in lower case, e.g. "ExtDefault" as "extdefault".
VRN_NAME_ID_ACCESSOR(GetExtDefaultId, "ExtDefault")
VRN_NAME_ID_ACCESSOR(GetXmlInfoId, "xml_info")
VRN_NAME_ID_ACCESSOR(GetXmlTagNameId, "xml_tag_name")
VRN_NAME_ID_ACCESSOR(GetXmlAttrNameId, "xml_attr_name")
