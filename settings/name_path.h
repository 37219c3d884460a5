// A path of names relative to a starting node of the settings tree: one
// CNameId per level. Paths compare by id, so they ignore letter case, and
// their text form ("user.generalsettings.qxport") is lower case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/name_table.h"

class CNamePath {
 public:
  // The most ids a path holds (its size is an unsigned 16-bit count).
  static constexpr size_t kMaxSize = 65535;

  using const_iterator = std::vector<CNameId>::const_iterator;

  CNamePath() = default;
  // Parses a dotted text; an empty text gives one empty id.
  explicit CNamePath(std::string_view dotted) { Parse(dotted); }
  explicit CNamePath(const char* dotted) : CNamePath(std::string_view(dotted ? dotted : "")) {}
  explicit CNamePath(const std::string& dotted) : CNamePath(std::string_view(dotted)) {}
  explicit CNamePath(const CNameId& id) { ids_.push_back(id); }

  bool operator==(const CNamePath& o) const { return ids_ == o.ids_; }
  bool operator!=(const CNamePath& o) const { return !(*this == o); }
  // First differing id decides by id number; a proper prefix is less.
  bool operator<(const CNamePath& o) const;

  // Each adds at the end; false (and an error record) when the path is full.
  bool Append(const CNameId& id);
  bool Append(std::string_view text) { return Append(CNameId(text)); }
  bool Append(const char* text) { return Append(CNameId(text)); }
  bool Append(const std::string& text) { return Append(CNameId(text)); }
  bool Append(int32_t number) { return Append(CNameId(number)); }
  bool Append(const CNamePath& other);

  CNamePath& Add(const CNameId& id) { Append(id); return *this; }
  CNamePath& Add(std::string_view text) { Append(text); return *this; }
  CNamePath& Add(const char* text) { Append(text); return *this; }
  CNamePath& Add(const std::string& text) { Append(text); return *this; }
  CNamePath& Add(int32_t number) { Append(number); return *this; }

  bool Prepend(const CNameId& id);
  void RemoveLast() {
    if (!ids_.empty()) ids_.pop_back();
  }

  // The first id, or the empty id for the empty path.
  const CNameId& First() const { return ids_.empty() ? GetEmptyNameId() : ids_.front(); }
  const CNameId& Last() const { return ids_.empty() ? GetEmptyNameId() : ids_.back(); }
  bool IsEmpty() const { return ids_.empty(); }
  uint16_t Size() const { return static_cast<uint16_t>(ids_.size()); }
  const CNameId& operator[](size_t i) const { return ids_[i]; }

  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }

  // Texts of the ids joined with "."; the empty path gives "".
  std::string ToString() const;

  // Appends the parts of a dotted text ("a..b" gives a, the empty id, b).
  // A text that would make the path longer than kMaxSize is refused: the
  // path is left as it was, one error record is written and false returned.
  bool Parse(std::string_view dotted);

 private:
  std::vector<CNameId> ids_;
};
