// The process-wide name table. Every name of the settings tree is interned
// once, folded to lower case, and afterwards carried as a CNameId: a 32-bit
// number given out in the order in which names were first interned. Ids
// never leave the process; only their texts are written or shown.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/toolkit/locks.h"

// The one process-wide empty string: the text of every id the table does not
// hold, and the answer of several getters for a missing text.
const std::string& GetEmptyString();

class CWriteLockGuard {
 public:
  explicit CWriteLockGuard(os_read_write_semaphore& lock) : lock_(lock) { lock_.write_lock(); }
  ~CWriteLockGuard() { lock_.write_unlock(); }
  CWriteLockGuard(const CWriteLockGuard&) = delete;
  CWriteLockGuard& operator=(const CWriteLockGuard&) = delete;

 private:
  os_read_write_semaphore& lock_;
};

class CReadLockGuard {
 public:
  explicit CReadLockGuard(os_read_write_semaphore& lock) : lock_(lock) { lock_.read_lock(); }
  ~CReadLockGuard() { lock_.read_unlock(); }
  CReadLockGuard(const CReadLockGuard&) = delete;
  CReadLockGuard& operator=(const CReadLockGuard&) = delete;

 private:
  os_read_write_semaphore& lock_;
};

class CStringTable {
 public:
  static constexpr int32_t kGrowStep = 10000;

  static CStringTable& Instance() {
    // Never destroyed: names stay valid for code that runs during exit.
    static CStringTable* table = new CStringTable();
    return *table;
  }

  // The id of the text (case folded); interned when `create` is true.
  // -1 for the empty text, and for an unknown text without `create`.
  // Looking up a known text takes no lock and makes no copy of it.
  int32_t GetId(std::string_view text, bool create);
  // The lower-case text of the id; GetEmptyString() for an id not held.
  // Lock-free; the reference stays valid for the life of the process.
  const std::string& GetText(int32_t id) const {
    if (id < 0 || id >= count_.load(std::memory_order_acquire)) return GetEmptyString();
    int32_t block = id / kGrowStep;
    return groups_[block / kBlocksPerGroup][block % kBlocksPerGroup][id % kGrowStep];
  }
  // Lookup of a text already in lower case (lock-free); -1 if absent.
  int32_t Find(std::string_view lower_text);
  // Stores a lower-case text under the write lock; its id (the existing one
  // when another thread added it meanwhile), or -1 when storing fails.
  int32_t Add(std::string_view lower_text);
  // Makes room for at least n texts.
  void Reserve(int32_t n);

  int32_t Count() const { return count_.load(std::memory_order_acquire); }
  // Number of texts that fit without growing.
  int32_t Room() const { return room_; }

  // "(Number of entries in string table are N)" + line_end, then one line
  // per id: prefix, text, line_end.
  void Dump(std::ostream& out, std::string_view line_end, std::string_view prefix) const;
  void Dump(std::string& out, std::string_view line_end, std::string_view prefix) const;

 private:
  CStringTable();
  ~CStringTable() = delete;  // lives until the process ends
  CStringTable(const CStringTable&) = delete;
  CStringTable& operator=(const CStringTable&) = delete;

  // Text -> id: an open-addressed table, at most half full, of slots that
  // hold 32 bits of the text's hash (HashNoCase) and the id + 1 (0: empty)
  // in one word, so a lookup reads one word per probe and compares texts
  // only where the hash bits match. Readers take no lock: a slot is written
  // once, after the id's text is in place, and a full table is replaced by
  // a larger copy; the old one stays, since a reader may still be probing
  // it (together they take at most the room of the current one).
  struct Slots {
    explicit Slots(size_t size) : mask(size - 1), words(new std::atomic<uint64_t>[size]) {
      for (size_t i = 0; i < size; ++i) words[i].store(0, std::memory_order_relaxed);
    }
    size_t mask;
    std::unique_ptr<std::atomic<uint64_t>[]> words;
    std::unique_ptr<Slots> older;  // the table this one replaced
  };
  static constexpr size_t kFirstSlots = 2 * 16384;

  // GetId past the recent names of the thread.
  int32_t Intern(std::string_view text, bool create);
  int32_t Lookup(std::string_view text, uint64_t hash) const;
  // Under the write lock: the id of the text, interned if new; -1 when
  // storing fails.
  int32_t Insert(std::string_view text, uint64_t hash);
  // Under the write lock: a table with room for n ids; throws std::bad_alloc
  // with nothing changed.
  void GrowSlots(size_t n);
  static void Place(Slots& slots, uint64_t word);

  void GrowIfFull();  // under the write lock
  void AddBlock();    // under the write lock

  // Texts live in blocks of kGrowStep strings that never move; a fixed
  // two-level directory of block pointers lets GetText read them without a
  // lock (a block is in place before count_ is raised past its ids).
  static constexpr int32_t kBlocksPerGroup = 1024;
  static constexpr int32_t kGroups = 256;  // 256 * 1024 * 10000 > INT32_MAX
  std::string** groups_[kGroups] = {};

  std::atomic<Slots*> slots_{nullptr};
  std::atomic<int32_t> count_{0};
  int32_t room_ = 0;
  int32_t blocks_ = 0;
  mutable os_read_write_semaphore lock_;
};

class CNameId {
 public:
  // The empty id (-1).
  CNameId() = default;
  // The id of a text; interned unless `create` is false.
  CNameId(std::string_view text, bool create = true)  // NOLINT: implicit by design
      : id_(CStringTable::Instance().GetId(text, create)) {}
  CNameId(const char* text, bool create = true)  // NOLINT
      : CNameId(std::string_view(text ? text : ""), create) {}
  CNameId(const std::string& text, bool create = true)  // NOLINT
      : CNameId(std::string_view(text), create) {}
  // The id of the number's decimal text, through the number-id cache.
  explicit CNameId(int32_t number);

  // A CNameId carrying a raw id number (no interning).
  static CNameId FromNumber(int32_t raw) {
    CNameId id;
    id.id_ = raw;
    return id;
  }

  bool operator==(const CNameId& o) const { return id_ == o.id_; }
  bool operator!=(const CNameId& o) const { return id_ != o.id_; }
  // Order of first interning, not alphabetical order.
  bool operator<(const CNameId& o) const { return id_ < o.id_; }

  const std::string& GetText() const { return CStringTable::Instance().GetText(id_); }
  bool IsEmpty() const { return id_ == -1; }
  int32_t GetNumber() const { return id_; }

 private:
  int32_t id_ = -1;
};

template <>
struct std::hash<CNameId> {
  size_t operator()(const CNameId& id) const noexcept {
    return std::hash<int32_t>{}(id.GetNumber());
  }
};

// The text of the id of a number (its decimal text as interned).
const std::string& GetNumberText(int32_t number);

// Well-known ids, interned on first use.
const CNameId& GetEmptyNameId();
const CNameId& GetExtDefaultId();
const CNameId& GetXmlInfoId();
const CNameId& GetXmlTagNameId();
const CNameId& GetXmlAttrNameId();

// Defines `const CNameId& accessor()`: a key word interned on first use.
#define VRN_NAME_ID_ACCESSOR(accessor, word) \
  const CNameId& accessor() {                \
    static const CNameId id(word);           \
    return id;                               \
  }
