// A read-only view of an ini text, for reading large attribute files: the
// same line rules as the portability layer's Ini (groups in order of first
// appearance, a later duplicate group merges into the first, a later key
// replaces, group and key names match without regard to ASCII case, blanks
// and tabs around names and values trimmed, lines beginning with ";"
// skipped), but names and values point into the text instead of being
// copied into maps, so a file of 100,000 records costs a fraction of the
// memory. The text must outlive the view.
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
  std::unordered_map<std::string_view, size_t, NoCaseHash, NoCaseEqual> index_;  // name -> group
};
