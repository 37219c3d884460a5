// A read-only view of an ini text, for reading large attribute files. Groups
// and names follow the portability layer's Ini (groups in order of first
// appearance, a later duplicate group merges into the first, a later key
// replaces, group and key names match without regard to ASCII case and are
// trimmed of blanks and tabs, lines beginning with ";" skipped), but values
// follow the attribute file's rule, so that every value its writer puts out
// reads back byte for byte:
//   - a line ends at LF; one CR right before it belongs to the line end;
//   - a key line is split at its first "=", and the key is trimmed (as for
//     Ini, so both see the same keys);
//   - when that "=" stands between two blanks (the writer's "key = value"),
//     the value is everything after " = ", blanks and tabs included;
//   - otherwise ("key=value", "key =value", written by hand) the value is
//     trimmed of blanks and tabs.
// So a value reads as Ini reads it once blanks, tabs and final CRs are
// trimmed from it (TrimIniSpace).
// A value that holds a control byte other than tab (a CR inside the line,
// a NUL, an escape) is kept but counted: BadValueCount and FirstBadValue
// let the reader refuse the file.
// Names and values point into the text instead of being copied into maps,
// so a file of 100,000 records costs a fraction of the memory. The text
// must outlive the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/osl/strings.h"
#include "platform/toolkit/large_buffer.h"

class IniView {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;  // key, value

  explicit IniView(std::string_view text);

  size_t GroupCount() const { return groups_.size(); }
  // The group's name as first spelled.
  std::string_view GroupName(size_t group) const { return groups_[group].name; }
  // The index of a group, or npos.
  size_t FindGroup(std::string_view name) const;
  // The key's value, or nullptr when the group or key is missing.
  const std::string_view* Find(size_t group, std::string_view key) const;
  const std::string_view* Find(std::string_view group, std::string_view key) const;
  // The same, looking first at the group's key at `place` (where it is
  // expected), then at all.
  const std::string_view* Find(size_t group, std::string_view key, size_t place) const {
    if (group < groups_.size() && place < groups_[group].count) {
      const Entry& entry = entries_[groups_[group].begin + place];
      if (entry.first.size() == key.size() && StrCmpI(entry.first, key)) return &entry.second;
    }
    return Find(group, key);
  }
  // All keys of a group in the order of first appearance.
  std::span<const Entry> Keys(size_t group) const {
    return {entries_.data() + groups_[group].begin, groups_[group].count};
  }

  static constexpr size_t npos = static_cast<size_t>(-1);

  // A value holding a control byte other than tab: where it stands.
  struct BadValue {
    size_t line = 0;  // 1-based line number
    std::string_view group;
    std::string_view key;
  };
  size_t BadValueCount() const { return bad_values_; }
  const BadValue& FirstBadValue() const { return first_bad_; }

 private:
  // Hashing and equality without regard to ASCII case, over the text's
  // own bytes, so names need no lower-case copies.
  struct NoCaseHash {
    size_t operator()(std::string_view s) const noexcept;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  using KeyIndex = std::unordered_map<std::string_view, size_t, NoCaseHash, NoCaseEqual>;

  // A group's keys are entries_[begin, begin + count), one per key name.
  // While the text is read, a group's lines are appended to entries_ as
  // they come (a later line of a key name kept beside the earlier one), and
  // the group is made one entry per key when the next group starts. A group
  // whose lines are not all in one run (its name comes back after another
  // group) is gathered once at the end.
  struct Group {
    std::string_view name;
    size_t begin = 0;
    size_t count = 0;
    // Key -> position in the group, once the group has many keys.
    std::unique_ptr<KeyIndex> index;
  };
  size_t FindOrAdd(std::string_view name);
  // The slot of the group of that name (HashNoCase `hash`), or the empty
  // slot where it would go.
  size_t Probe(std::string_view name, uint64_t hash) const;
  void GrowGroupSlots();
  void Add(size_t group, std::string_view key, std::string_view value);
  // Makes the group's entries one per key: a later value replaces the
  // earlier, which keeps its place.
  void Merge(Group& group);
  // The same for a group's run that starts at `keys` (group.count entries).
  void MergeRun(Group& group, Entry* keys);
  // Puts every group's entries into one run, in order, and merges them.
  void Gather();

  std::vector<Group> groups_;
  // Room for entries made once for the most there can be (one a line),
  // so that it never moves; a large one is offered for huge pages.
  class Entries {
   public:
    void Allocate(size_t capacity) {
      block_ = os_allocate_large(capacity * sizeof(Entry));
      data_ = reinterpret_cast<Entry*>(block_.get());
      size_ = 0;
    }
    size_t size() const { return size_; }
    Entry* data() { return data_; }
    const Entry* data() const { return data_; }
    Entry& operator[](size_t i) { return data_[i]; }
    const Entry& operator[](size_t i) const { return data_[i]; }
    // Within the room allocated.
    void emplace_back(std::string_view key, std::string_view value) { new (data_ + size_++) Entry(key, value); }
    void Construct(size_t i, const Entry& entry) { new (data_ + i) Entry(entry); }
    void Shrink(size_t n) { size_ = n; }
    void SetSize(size_t n) { size_ = n; }
    void swap(Entries& other) noexcept {
      block_.swap(other.block_);
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
    }

   private:
    os_large_block block_;
    Entry* data_ = nullptr;
    size_t size_ = 0;
  };
  Entries entries_;
  std::vector<size_t> owners_;  // the group of each entry, once scattered
  bool scattered_ = false;      // a group's lines are in more than one run
  size_t bad_values_ = 0;
  BadValue first_bad_;
  // Name -> group: an open-addressed table, at most half full, of slots
  // that hold 32 bits of the name's hash and the group's position + 1 (0:
  // empty), so that a probe reads a group only where the hash bits match.
  std::vector<uint64_t> group_slots_;
};
