/*
 * Implements the CNamePath operations that can fail or take more than one line: guarded growth,
 * ordering, the text form and dotted-text parsing. Each growing operation checks kMaxSize before
 * it touches ids_, so a refused call leaves the path unchanged and writes one error record naming
 * its caller.
 */
#include "settings/name_path.h"

#include <algorithm>

#include "settings/settings_log.h"

namespace {

void LogTooLong(const char* source) {
  vrn_settings::LogErrorWithArgs(source, "ZTLQXS1226E", "path longer than 65535 names");
}

}  // namespace

bool CNamePath::operator<(const CNamePath& o) const {
  // Ids compare by their own operator<. A proper prefix sorts before any longer path.
  return std::lexicographical_compare(ids_.begin(), ids_.end(), o.ids_.begin(), o.ids_.end());
}

bool CNamePath::Append(const CNameId& id) {
  if (ids_.size() >= kMaxSize) {
    LogTooLong("CNamePath::Append");
    return false;
  }
  ids_.push_back(id);
  return true;
}

bool CNamePath::Append(const CNamePath& other) {
  if (ids_.size() + other.ids_.size() > kMaxSize) {
    LogTooLong("CNamePath::Append");
    return false;
  }
  // Inserting a vector's own range into itself is not allowed because the insert may reallocate,
  // so a self-append copies the ids first.
  if (&other == this) {
    std::vector<CNameId> copy = other.ids_;
    ids_.insert(ids_.end(), copy.begin(), copy.end());
  } else {
    ids_.insert(ids_.end(), other.ids_.begin(), other.ids_.end());
  }
  return true;
}

bool CNamePath::Prepend(const CNameId& id) {
  if (ids_.size() >= kMaxSize) {
    LogTooLong("CNamePath::Prepend");
    return false;
  }
  ids_.insert(ids_.begin(), id);
  return true;
}

std::string CNamePath::ToString() const {
  std::string out;
  for (size_t i = 0; i < ids_.size(); ++i) {
    if (i) out += '.';
    out += ids_[i].GetText();
  }
  return out;
}

bool CNamePath::Parse(std::string_view dotted) {
  // One part more than the dots: "a..b" has two dots and three parts, and "" has one empty part.
  size_t parts = static_cast<size_t>(std::count(dotted.begin(), dotted.end(), '.')) + 1;
  if (ids_.size() + parts > kMaxSize) {
    LogTooLong("CNamePath::Parse");
    return false;
  }
  ids_.reserve(ids_.size() + parts);
  size_t pos = 0;
  for (;;) {
    size_t dot = dotted.find('.', pos);
    // The part may be empty, between two dots or at either end, and is still added as an id.
    std::string_view part = dotted.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    ids_.push_back(CNameId(part));
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return true;
}
