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
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IniView {
 public:
  explicit IniView(std::string_view text);

  size_t GroupCount() const { return groups_.size(); }
  // The group's name as first spelled.
  std::string_view GroupName(size_t group) const { return groups_[group].name; }
  // The index of a group, or npos.
  size_t FindGroup(std::string_view name) const;
  // The key's value, or nullptr when the group or key is missing.
  const std::string_view* Find(size_t group, std::string_view key) const;
  const std::string_view* Find(std::string_view group, std::string_view key) const;
  // All keys of a group in the order of first appearance.
  const std::vector<std::pair<std::string_view, std::string_view>>& Keys(size_t group) const {
    return groups_[group].keys;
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

  // True when the text holds a byte below 0x20 other than tab, or 0x7F
  // (the ini rule of platform/osl/strings.h, HasControlByte).
  static bool HasControlByte(std::string_view text);

 private:
  struct Group {
    std::string_view name;
    std::vector<std::pair<std::string_view, std::string_view>> keys;
    // Lower-case key -> position in keys, once the group has many keys.
    std::unique_ptr<std::unordered_map<std::string, size_t>> index;
  };
  size_t FindOrAdd(std::string_view name);
  void Set(Group& group, std::string_view key, std::string_view value);

  // Hashing and equality without regard to ASCII case, over the text's
  // own bytes, so group names need no lower-case copies.
  struct NoCaseHash {
    size_t operator()(std::string_view s) const noexcept;
  };
  struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

  std::vector<Group> groups_;
  size_t bad_values_ = 0;
  BadValue first_bad_;
  std::unordered_map<std::string_view, size_t, NoCaseHash, NoCaseEqual> index_;  // name -> group
};
