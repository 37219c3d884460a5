#include "settings/ini_view.h"

#include <cstdint>

#include "platform/osl/strings.h"

namespace {

constexpr size_t kLinearKeys = 16;

std::string_view Trim(std::string_view s) { return TrimIniSpace(s); }

// Blanks and tabs only: a CR left in a value is a control byte to report.
std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

size_t IniView::NoCaseHash::operator()(std::string_view s) const noexcept {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over lower-cased bytes
  for (char c : s) {
    h ^= static_cast<unsigned char>(AsciiLower(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

bool IniView::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return StrCmpI(a, b);
}

bool IniView::HasControlByte(std::string_view text) { return ::HasControlByte(text); }

IniView::IniView(std::string_view text) {
  // One group per "[" that starts a line, roughly: room for all of them.
  size_t headers = 1;
  for (size_t p = text.find("\n["); p != std::string_view::npos; p = text.find("\n[", p + 2)) ++headers;
  groups_.reserve(headers);
  index_.reserve(headers);
  size_t current = npos;
  size_t pos = 0;
  size_t line_no = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a CRLF line end
    std::string_view t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        current = FindOrAdd(Trim(t.substr(1, close - 1)));
        continue;
      }
    }
    // The key is everything before the first "=", as for Ini; the value is
    // verbatim when that "=" is the writer's " = ", trimmed otherwise.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value;
    if (eq > 0 && line[eq - 1] == ' ' && eq + 1 < line.size() && line[eq + 1] == ' ') {
      value = line.substr(eq + 2);
    } else {
      value = TrimBlanks(line.substr(eq + 1));
    }
    if (current == npos) current = FindOrAdd("");  // keys before the first group
    if (HasControlByte(value) && bad_values_++ == 0) first_bad_ = BadValue{line_no, groups_[current].name, key};
    Set(groups_[current], key, value);
  }
}

size_t IniView::FindGroup(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? npos : it->second;
}

size_t IniView::FindOrAdd(std::string_view name) {
  auto [it, added] = index_.emplace(name, groups_.size());
  if (added) {
    groups_.push_back(Group{name, {}, nullptr});
    groups_.back().keys.reserve(8);
  }
  return it->second;
}

void IniView::Set(Group& group, std::string_view key, std::string_view value) {
  if (group.index) {
    auto [it, added] = group.index->emplace(ToLower(key), group.keys.size());
    if (added) {
      group.keys.emplace_back(key, value);
    } else {
      group.keys[it->second].second = value;
    }
    return;
  }
  for (auto& entry : group.keys) {
    if (StrCmpI(entry.first, key)) {
      entry.second = value;
      return;
    }
  }
  group.keys.emplace_back(key, value);
  if (group.keys.size() > kLinearKeys) {
    group.index = std::make_unique<std::unordered_map<std::string, size_t>>();
    for (size_t i = 0; i < group.keys.size(); ++i) group.index->emplace(ToLower(group.keys[i].first), i);
  }
}

const std::string_view* IniView::Find(size_t g, std::string_view key) const {
  if (g >= groups_.size()) return nullptr;
  const Group& group = groups_[g];
  if (group.index) {
    auto it = group.index->find(ToLower(key));
    return it == group.index->end() ? nullptr : &group.keys[it->second].second;
  }
  for (const auto& entry : group.keys) {
    if (StrCmpI(entry.first, key)) return &entry.second;
  }
  return nullptr;
}

const std::string_view* IniView::Find(std::string_view group, std::string_view key) const {
  return Find(FindGroup(group), key);
}
