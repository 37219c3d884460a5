#include "settings/ini_view.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/osl/strings.h"

namespace {

constexpr size_t kLinearKeys = 16;

// TrimIniSpace, with no call for the common text that needs no trimming.
inline std::string_view Trim(std::string_view s) {
  if (!s.empty() && s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t' &&
      s.back() != '\r') {
    return s;
  }
  return TrimIniSpace(s);
}

inline bool SameKey(std::string_view a, std::string_view b) { return a.size() == b.size() && StrCmpI(a, b); }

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
  return static_cast<size_t>(HashNoCase(s));
}

bool IniView::NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return StrCmpI(a, b);
}

IniView::IniView(std::string_view text) {
  // A file saved with a byte-order mark: its first line starts after it.
  text = SkipUtf8Bom(text);
  // One group per "[" that starts a line, roughly, and one entry per line
  // at most: room for all of them.
  // (One pass without branches, which the compiler makes word-wide.)
  size_t headers = 1;
  size_t lines = 1;
  const char* bytes = text.data();
  const size_t size = text.size();
  for (size_t i = 0; i + 1 < size; ++i) {
    size_t line_end = bytes[i] == '\n';
    lines += line_end;
    headers += line_end & static_cast<size_t>(bytes[i + 1] == '[');
  }
  if (size > 0 && bytes[size - 1] == '\n') ++lines;
  groups_.reserve(headers);
  entries_.Allocate(lines);
  size_t slots = 16;
  while (slots < 2 * headers) slots *= 2;
  group_slots_.assign(slots, 0);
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
        size_t next = FindOrAdd(Trim(t.substr(1, close - 1)));
        if (current != npos && next != current) Merge(groups_[current]);
        current = next;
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
    if (HasControlByteExceptTab(value) && bad_values_++ == 0) first_bad_ = BadValue{line_no, groups_[current].name, key};
    Add(current, key, value);
  }
  if (current != npos) Merge(groups_[current]);
  if (scattered_) Gather();
  std::vector<size_t>().swap(owners_);
}

void IniView::Add(size_t g, std::string_view key, std::string_view value) {
  Group& group = groups_[g];
  if (group.count == 0) {
    group.begin = entries_.size();
  } else if (group.begin + group.count != entries_.size() && !scattered_) {
    // Until now every group's entries were one run: their owners follow
    // from the runs. From here on each entry notes its group.
    scattered_ = true;
    owners_.resize(entries_.size());
    for (size_t o = 0; o < groups_.size(); ++o) {
      std::fill_n(owners_.begin() + static_cast<std::ptrdiff_t>(groups_[o].begin), groups_[o].count, o);
    }
  }
  entries_.emplace_back(key, value);
  if (scattered_) owners_.push_back(g);
  ++group.count;
}

void IniView::Merge(Group& group) {
  // Only a group whose entries are the last run of entries_; the others
  // wait for Gather.
  if (group.count == 0 || group.begin + group.count != entries_.size()) return;
  MergeRun(group, entries_.data() + group.begin);
  entries_.Shrink(group.begin + group.count);
  if (scattered_) owners_.resize(entries_.size());
}

void IniView::MergeRun(Group& group, Entry* keys) {
  size_t kept = 0;
  if (group.count <= kLinearKeys) {
    for (size_t i = 0; i < group.count; ++i) {
      size_t j = 0;
      while (j < kept && !SameKey(keys[j].first, keys[i].first)) ++j;
      if (j < kept) {
        keys[j].second = keys[i].second;
      } else {
        keys[kept++] = keys[i];
      }
    }
    group.index.reset();
  } else {
    auto index = std::make_unique<KeyIndex>();
    index->reserve(group.count);
    for (size_t i = 0; i < group.count; ++i) {
      auto [it, added] = index->emplace(keys[i].first, kept);
      if (added) {
        keys[kept++] = keys[i];
      } else {
        keys[it->second].second = keys[i].second;
      }
    }
    // Positions within the group: they stay right when its run moves.
    group.index = kept > kLinearKeys ? std::move(index) : nullptr;
  }
  group.count = kept;
}

void IniView::Gather() {
  // A stable sort of the entries by group, then each group's run merged
  // and moved up behind the previous one.
  std::vector<size_t> next(groups_.size() + 1, 0);
  for (size_t owner : owners_) ++next[owner + 1];
  for (size_t g = 0; g < groups_.size(); ++g) next[g + 1] += next[g];
  Entries gathered;
  gathered.Allocate(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) gathered.Construct(next[owners_[i]]++, entries_[i]);
  gathered.SetSize(entries_.size());
  // next[g] is now the end of group g's run, the begin of group g + 1's.
  size_t begin = 0;
  size_t end = 0;
  for (size_t g = 0; g < groups_.size(); ++g) {
    Group& group = groups_[g];
    size_t run = next[g] - begin;
    group.count = run;
    MergeRun(group, gathered.data() + begin);
    std::copy(gathered.data() + begin, gathered.data() + begin + group.count, gathered.data() + end);
    group.begin = end;
    end += group.count;
    begin = next[g];
  }
  gathered.Shrink(end);
  entries_.swap(gathered);
}

namespace {
// A group slot: the high 32 bits of the name's hash, then the group + 1.
constexpr uint64_t Tag(uint64_t hash) { return hash & 0xFFFFFFFF00000000ull; }
constexpr size_t Home(uint64_t hash, size_t mask) { return static_cast<size_t>(hash >> 32) & mask; }
}  // namespace

size_t IniView::Probe(std::string_view name, uint64_t hash) const {
  const size_t mask = group_slots_.size() - 1;
  size_t i = Home(hash, mask);
  for (;; i = (i + 1) & mask) {
    uint64_t slot = group_slots_[i];
    if (slot == 0) return i;
    if (Tag(slot) == Tag(hash) && StrCmpI(groups_[static_cast<uint32_t>(slot) - 1].name, name)) return i;
  }
}

size_t IniView::FindGroup(std::string_view name) const {
  uint64_t slot = group_slots_[Probe(name, HashNoCase(name))];
  return slot == 0 ? npos : static_cast<uint32_t>(slot) - 1;
}

void IniView::GrowGroupSlots() {
  std::vector<uint64_t> grown(2 * group_slots_.size(), 0);
  const size_t mask = grown.size() - 1;
  for (uint64_t slot : group_slots_) {
    if (slot == 0) continue;
    size_t i = Home(slot, mask);
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = slot;
  }
  group_slots_.swap(grown);
}

size_t IniView::FindOrAdd(std::string_view name) {
  const uint64_t hash = HashNoCase(name);
  size_t i = Probe(name, hash);
  if (group_slots_[i] != 0) return static_cast<uint32_t>(group_slots_[i]) - 1;
  if (groups_.size() >= UINT32_MAX - 1) throw std::length_error("too many groups");
  groups_.push_back(Group{name, 0, 0, nullptr});
  group_slots_[i] = Tag(hash) | groups_.size();
  if (2 * groups_.size() > group_slots_.size()) GrowGroupSlots();
  return groups_.size() - 1;
}

const std::string_view* IniView::Find(size_t g, std::string_view key) const {
  if (g >= groups_.size()) return nullptr;
  const Group& group = groups_[g];
  const Entry* keys = entries_.data() + group.begin;
  if (group.index) {
    auto it = group.index->find(key);
    return it == group.index->end() ? nullptr : &keys[it->second].second;
  }
  for (size_t i = 0; i < group.count; ++i) {
    if (SameKey(keys[i].first, key)) return &keys[i].second;
  }
  return nullptr;
}

const std::string_view* IniView::Find(std::string_view group, std::string_view key) const {
  return Find(FindGroup(group), key);
}
