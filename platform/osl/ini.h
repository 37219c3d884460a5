// Ini documents: "[group]" lines, "key = value" lines, comment lines that
// begin with ";". Groups are kept in the order they first appear; keys
// match without regard to case and are listed in case-insensitive order.
// A later duplicate group merges into the first, a later key replaces.
#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/osl/strings.h"

using IniKeyMap = std::map<std::string, std::string, NoCaseLess>;

struct IniGroup {
  std::string name;
  IniKeyMap keys;
  // Key names in the order they first appeared (read or set through Ini);
  // Ini::GetKeyNamesInOrder reconciles it with the live map.
  std::vector<std::string> key_order;
  // The line of the first "[name]" line that opened the group in the text
  // it was read from; 0 when none did (keys before the first group line,
  // which belong to the unnamed group, or a group a program added).
  size_t header_line = 0;
};

using IniGroupIterator = std::list<IniGroup>::iterator;
using IniConstGroupIterator = std::list<IniGroup>::const_iterator;

class Ini {
 public:
  using Group = IniGroup;

  Ini() = default;
  // An empty path gives an empty document; a named file that cannot be
  // read throws VRNError. The flag is accepted for callers and unused.
  explicit Ini(const std::string& path, bool flag = false);
  Ini(const Ini& other);
  Ini& operator=(const Ini& other);
  Ini(Ini&&) noexcept;
  Ini& operator=(Ini&&) noexcept;

  // Replaces the document by the file's contents.
  void Load(const std::string& path, bool flag = false);
  // Merges a further file: its keys are added or override.
  void LoadAdd(const std::string& path, bool flag = false);
  // Parses text as if it were a file's contents, merging into the document.
  void LoadFromText(std::string_view text);

  // From now on every load of this document (Load, LoadAdd, LoadFromText)
  // refuses a text in which a section name, a key or a value holds a
  // control byte (HasControlByteExceptTab: below 0x20 but tab, or 0x7F) other than
  // the bytes of allowed_in_values: it throws VRNError naming the file,
  // the line and the key, never the value, and merges nothing of that
  // text. Readers of the configuration utilities' own inputs use it, so
  // that what they store can be read and written again; other readers
  // keep such bytes as they are. Copies keep the mode.
  void RefuseControlBytes(std::string_view allowed_in_values = "");

  std::string GetKeyValue(std::string_view group, std::string_view key,
                          std::string_view default_value = "",
                          bool flag = false) const;
  void SetKeyValue(std::string_view group, std::string_view key,
                   std::string_view value);
  bool isGroupExist(std::string_view group) const;
  bool isKeyExist(std::string_view group, std::string_view key) const;
  void InsertNewGroup(std::string_view group);
  void EraseGroup(std::string_view group);
  void EraseKey(std::string_view group, std::string_view key);
  std::vector<std::string> GetGroupNames() const;
  // The group's key names in the order they first appeared in the file (a
  // later duplicate keeps the first place), then keys added later in the
  // order they were added; keys put into the live map directly come last,
  // in map order. Each name once, spelled as in the map; none for a
  // missing group.
  std::vector<std::string> GetKeyNamesInOrder(std::string_view group) const;
  // The group's live key map, or nullptr.
  IniKeyMap* GetGroupProperty(std::string_view group);
  const IniKeyMap* GetGroupProperty(std::string_view group) const;

  IniGroupIterator begin() { return groups_.begin(); }
  IniGroupIterator end() { return groups_.end(); }
  IniConstGroupIterator begin() const { return groups_.begin(); }
  IniConstGroupIterator end() const { return groups_.end(); }
  size_t GroupCount() const { return groups_.size(); }

  // Writes the document; an empty path writes back to the loaded file.
  // Throws VRNError when the file cannot be written.
  void FlushIniDataToFile(const std::string& path = "") const;
  std::string ToText() const;
  const std::string& Path() const { return path_; }

 private:
  void Parse(std::string_view text);
  void CheckControlBytes(std::string_view text, const std::string& source) const;

  IniGroup* Find(std::string_view group);
  const IniGroup* Find(std::string_view group) const;
  IniGroup& FindOrAdd(std::string_view group);
  void Reindex();

  std::string path_;
  std::list<IniGroup> groups_;
  // Each group by its name (a view of the name the group holds), so that
  // a lookup costs the same in a document of ten groups and of a million.
  std::unordered_map<std::string_view, IniGroupIterator, NoCaseHash, NoCaseEqual> index_;
  // The group FindOrAdd found or added last (nullptr: none); cleared
  // whenever groups are dropped, copied or moved.
  IniGroup* last_ = nullptr;
  bool refuse_control_bytes_ = false;
  std::string allowed_in_values_;
};

// What a written ini reads back as written. The reader trims every line
// and the names and values on it, takes a line that begins with ";" for a
// comment and one that begins with "[" (and holds a later "]") for a
// section, and ends a key at its first "=".
//
// True when a section written as "[name]" is read back with that name: not
// empty, no blank or tab at either end, no control byte (HasControlByteExceptTab).
bool IniReadsBackSectionName(std::string_view name);
// True when a key written as "name = value" is read back with that name:
// as a section name, and neither "=" in it nor ";" or "[" at its start.
bool IniReadsBackKeyName(std::string_view name);
