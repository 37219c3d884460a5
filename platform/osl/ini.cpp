#include "platform/osl/ini.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/osl/file_read.h"
#include "platform/osl/file_system.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"

namespace {

std::string_view Trim(std::string_view s) { return TrimIniSpace(s); }

std::string ReadWholeFile(const std::string& path) {
  // Only a regular file is an ini file: a directory would open and read as
  // nothing, and a pipe or device could block or never end.
  std::string text;
  FileReadResult read = ReadRegularFile(path, text);
  switch (read.status) {
    case FileReadResult::Status::kOk:
      return text;
    case FileReadResult::Status::kNotFound:
      VRN_THROW("Cannot read the ini file " + path + ": it does not exist", 0, 12);
    case FileReadResult::Status::kNotRegular:
      VRN_THROW("Cannot read the ini file " + path + ": it is not a regular file", 0, 12);
    default:
      VRN_THROW("Cannot read the ini file " + path, 0, 12);
  }
}

// Calls group(name) for each "[name]" line and key(line number, key,
// value) for each key line, names and value trimmed; comment, empty and
// other lines are skipped. The one reading of an ini text's lines.
template <typename OnGroup, typename OnKey>
void ParseLines(std::string_view text, OnGroup&& group, OnKey&& key) {
  // Each file (each text) may begin with its own mark: every file of a
  // merged list is parsed on its own.
  text = SkipUtf8Bom(text);
  size_t pos = 0;
  size_t line_no = 0;
  while (pos <= text.size()) {
    ++line_no;
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        group(line_no, Trim(t.substr(1, close - 1)));
        continue;
      }
    }
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    key(line_no, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
}

// A control byte (HasControlByteExceptTab) that is not one of the allowed bytes.
bool HoldsRefusedByte(std::string_view text, std::string_view allowed) {
  if (!HasControlByteExceptTab(text)) return false;
  for (char c : text) {
    if (HasControlByteExceptTab(std::string_view(&c, 1)) && allowed.find(c) == std::string_view::npos) return true;
  }
  return false;
}

// True when a line of the text holds a control byte (the line feeds that
// end the lines are none): a file without one needs no look at its names
// and values one by one.
bool SomeLineHoldsControlByte(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (HasControlByteExceptTab(text.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

Ini::Ini(const std::string& path, bool flag) {
  if (!path.empty()) Load(path, flag);
}

Ini::Ini(const Ini& other)
    : path_(other.path_),
      groups_(other.groups_),
      refuse_control_bytes_(other.refuse_control_bytes_),
      allowed_in_values_(other.allowed_in_values_) {
  Reindex();
}

Ini& Ini::operator=(const Ini& other) {
  if (this != &other) {
    path_ = other.path_;
    groups_ = other.groups_;
    refuse_control_bytes_ = other.refuse_control_bytes_;
    allowed_in_values_ = other.allowed_in_values_;
    Reindex();
  }
  return *this;
}

Ini::Ini(Ini&& other) noexcept
    : path_(std::move(other.path_)),
      groups_(std::move(other.groups_)),
      index_(std::move(other.index_)),
      last_(other.last_),
      refuse_control_bytes_(other.refuse_control_bytes_),
      allowed_in_values_(std::move(other.allowed_in_values_)) {
  other.last_ = nullptr;
}

Ini& Ini::operator=(Ini&& other) noexcept {
  if (this != &other) {
    path_ = std::move(other.path_);
    groups_ = std::move(other.groups_);
    index_ = std::move(other.index_);
    last_ = other.last_;
    other.last_ = nullptr;
    refuse_control_bytes_ = other.refuse_control_bytes_;
    allowed_in_values_ = std::move(other.allowed_in_values_);
  }
  return *this;
}

void Ini::RefuseControlBytes(std::string_view allowed_in_values) {
  refuse_control_bytes_ = true;
  allowed_in_values_ = std::string(allowed_in_values);
}

void Ini::CheckControlBytes(std::string_view text, const std::string& source) const {
  if (!refuse_control_bytes_ || !SomeLineHoldsControlByte(text)) return;
  auto refuse = [&](size_t line_no, const std::string& what) {
    VRN_THROW("Cannot read " + source + ": line " + std::to_string(line_no) + ": " + what +
                  " (only tab is allowed)",
              0, 12);
  };
  ParseLines(
      text,
      [&](size_t line_no, std::string_view name) {
        if (HasControlByteExceptTab(name)) refuse(line_no, "a section name holds a control byte");
      },
      [&](size_t line_no, std::string_view key, std::string_view value) {
        if (HasControlByteExceptTab(key)) refuse(line_no, "a key holds a control byte");
        // The key names the place; the value may be a password and is
        // never shown.
        if (HoldsRefusedByte(value, allowed_in_values_)) {
          refuse(line_no, "the value of \"" + std::string(key) + "\" holds a control byte");
        }
      });
}

void Ini::Reindex() {
  last_ = nullptr;
  index_.clear();
  for (auto it = groups_.begin(); it != groups_.end(); ++it) {
    index_.emplace(it->name, it);
  }
}

void Ini::Load(const std::string& path, bool) {
  std::string text = ReadWholeFile(path);
  // A refused file leaves the document as it was.
  CheckControlBytes(text, "the ini file " + path);
  groups_.clear();
  index_.clear();
  last_ = nullptr;
  path_ = path;
  Parse(text);
}

void Ini::LoadAdd(const std::string& path, bool) {
  std::string text = ReadWholeFile(path);
  CheckControlBytes(text, "the ini file " + path);
  if (path_.empty()) path_ = path;
  Parse(text);
}

void Ini::LoadFromText(std::string_view text) {
  CheckControlBytes(text, "the ini text");
  Parse(text);
}

void Ini::Parse(std::string_view text) {
  IniGroup* current = nullptr;
  ParseLines(
      text,
      [&](size_t line_no, std::string_view name) {
        current = &FindOrAdd(name);
        if (current->header_line == 0) current->header_line = line_no;
      },
      [&](size_t, std::string_view key_text, std::string_view value) {
        // Keys before the first group belong to the unnamed group.
        if (!current) current = &FindOrAdd("");
        auto [it, added] = current->keys.try_emplace(std::string(key_text));
        if (added) {
          // Groups hold a few keys: room for them at once.
          if (current->key_order.empty()) current->key_order.reserve(8);
          current->key_order.emplace_back(key_text);
        }
        it->second.assign(value);
      });
}

IniGroup* Ini::Find(std::string_view group) {
  auto it = index_.find(group);
  return it == index_.end() ? nullptr : &*it->second;
}

const IniGroup* Ini::Find(std::string_view group) const {
  auto it = index_.find(group);
  return it == index_.end() ? nullptr : &*it->second;
}

IniGroup& Ini::FindOrAdd(std::string_view group) {
  // Writers set key after key of one group: the group last found or added
  // is tried before the index.
  if (last_ && cmp_nocase(last_->name, group) == 0) return *last_;
  if (IniGroup* g = Find(group)) return *(last_ = g);
  groups_.push_back(IniGroup{std::string(group), {}, {}, 0});
  auto it = std::prev(groups_.end());
  index_.emplace(it->name, it);
  last_ = &*it;
  return *it;
}

std::string Ini::GetKeyValue(std::string_view group, std::string_view key,
                             std::string_view default_value, bool) const {
  const IniGroup* g = Find(group);
  if (!g) return std::string(default_value);
  auto it = g->keys.find(key);
  return it == g->keys.end() ? std::string(default_value) : it->second;
}

void Ini::SetKeyValue(std::string_view group, std::string_view key,
                      std::string_view value) {
  IniGroup& g = FindOrAdd(group);
  // One search: where the key is, or where it goes.
  auto it = g.keys.lower_bound(key);
  if (it == g.keys.end() || cmp_nocase(it->first, key) != 0) {
    g.keys.emplace_hint(it, std::string(key), std::string(value));
    // Writers set several keys a group: room for a few at once.
    if (g.key_order.empty()) g.key_order.reserve(8);
    g.key_order.emplace_back(key);
  } else {
    it->second.assign(value);
  }
}

bool Ini::isGroupExist(std::string_view group) const { return Find(group) != nullptr; }

bool Ini::isKeyExist(std::string_view group, std::string_view key) const {
  const IniGroup* g = Find(group);
  return g && g->keys.find(key) != g->keys.end();
}

void Ini::InsertNewGroup(std::string_view group) { FindOrAdd(group); }

void Ini::EraseGroup(std::string_view group) {
  auto it = index_.find(group);
  if (it == index_.end()) return;
  if (last_ == &*it->second) last_ = nullptr;
  groups_.erase(it->second);
  index_.erase(it);
}

void Ini::EraseKey(std::string_view group, std::string_view key) {
  if (IniGroup* g = Find(group)) {
    auto it = g->keys.find(key);
    if (it != g->keys.end()) g->keys.erase(it);
    std::erase_if(g->key_order, [&](const std::string& k) { return cmp_nocase(k, key) == 0; });
  }
}

std::vector<std::string> Ini::GetGroupNames() const {
  std::vector<std::string> names;
  names.reserve(groups_.size());
  for (const auto& g : groups_) names.push_back(g.name);
  return names;
}

IniKeyMap* Ini::GetGroupProperty(std::string_view group) {
  IniGroup* g = Find(group);
  return g ? &g->keys : nullptr;
}

const IniKeyMap* Ini::GetGroupProperty(std::string_view group) const {
  const IniGroup* g = Find(group);
  return g ? &g->keys : nullptr;
}

std::string Ini::ToText() const {
  // The text's size first, so that it is written into one allocation of
  // its size instead of growing by doubling (a document of a whole
  // configuration is megabytes).
  size_t size = 0;
  for (const auto& g : groups_) {
    size += g.name.size() + 4;  // "[", "]\n" and the blank line before it
    for (const auto& [k, v] : g.keys) size += k.size() + v.size() + 4;  // " = ", "\n"
  }
  std::string out;
  out.reserve(size);
  bool first = true;
  for (const auto& g : groups_) {
    if (!first) out += '\n';
    first = false;
    out.append("[").append(g.name).append("]\n");
    for (const auto& [k, v] : g.keys) out.append(k).append(" = ").append(v).append("\n");
  }
  return out;
}

void Ini::FlushIniDataToFile(const std::string& path) const {
  const std::string& target = path.empty() ? path_ : path;
  if (target.empty()) VRN_THROW("No file to write the ini document to", 0, 12);
  // Put into place only when complete, so that a failed write never leaves a
  // half-written file in place of the old one. An existing file keeps its
  // permissions (an owner-only file stays owner-only); a new one gets the
  // default ones.
  std::string error;
  if (!SaveFileReplacing(target, ToText(), &error))
    VRN_THROW("Cannot write the ini file " + target + ": " + error, 0, 12);
}

std::vector<std::string> Ini::GetKeyNamesInOrder(std::string_view group) const {
  std::vector<std::string> names;
  const IniGroup* g = Find(group);
  if (!g) return names;
  names.reserve(g->keys.size());
  // A key is itself (its entry in the map) however it was spelt in the
  // order list, so entries are told apart by address.
  std::unordered_set<const std::string*> seen;
  seen.reserve(g->keys.size());
  for (const std::string& k : g->key_order) {
    auto it = g->keys.find(k);
    if (it != g->keys.end() && seen.insert(&it->first).second) names.push_back(it->first);
  }
  if (names.size() < g->keys.size()) {
    for (const auto& entry : g->keys) {
      if (seen.insert(&entry.first).second) names.push_back(entry.first);
    }
  }
  return names;
}

bool IniReadsBackSectionName(std::string_view name) {
  return !name.empty() && TrimIniSpace(name).size() == name.size() && !HasControlByteExceptTab(name);
}

bool IniReadsBackKeyName(std::string_view name) {
  return IniReadsBackSectionName(name) && name.find('=') == std::string_view::npos &&
         name.front() != ';' && name.front() != '[';
}
