#include "config_sync/key_converter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>
#include <string_view>
#include <vector>

#include "config_sync/config_log.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key_path.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

namespace {

const char* const kWalkSource = "CAttributeVRNRBKeyConverter::AddSubAttributes";

// One error record of the walk: the message text, then the details.
void LogWalkError(const char* message_id, const std::string& key_path, const std::string& detail) {
  CLogMsg log(kWalkSource, "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[message_id].Text() << key_path << detail << std::flush;
}

void LogStoreError(const VRNError& error) { LogStoreErrorRecord(kWalkSource, 3, "ZTLQXS1233E", error); }

}  // namespace

VRNRBKey CAttributeVRNRBKeyConverter::OnOwnConnection(const VRNRBKey& key) const {
  if (!connection_ || !connection_->IsConnected() || !key.IsValid() || key.GetConnection() == *connection_) {
    return key;
  }
  return VRNRBKey(*connection_, key.GetKeyPath());
}

void CAttributeVRNRBKeyConverter::KeyToAttribute(const VRNRBKey& key, CAttribute& root) {
  VRNRBKey own;
  try {
    own = OnOwnConnection(key);
  } catch (const VRNError& error) {
    LogStoreError(error);
    return;
  }
  AddSubAttributes(own, root);
}

void CAttributeVRNRBKeyConverter::AttributeToKey(const CAttribute& root, VRNRBKey& key) {
  VRNRBKey own = OnOwnConnection(key);
  AddSubKeys(root, own);
}

std::string CAttributeVRNRBKeyConverter::NumberText(double number) {
  char buffer[64];
  buffer[0] = 'i';
  auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::optional<double> CAttributeVRNRBKeyConverter::ParseNumberText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool CAttributeVRNRBKeyConverter::ConvertValue(const CAttribute& node, VRNRBValue& out) {
  const CValueObj* value = node.GetMyValue();
  if (const auto* number = dynamic_cast<const CNumberValue*>(value)) {
    if (!std::isfinite(number->GetNumber())) return false;
    out = VRNRBValue(NumberText(number->GetNumber()));
    return true;
  }
  if (const auto* text = dynamic_cast<const CStringValue*>(value)) {
    std::string stored;
    stored.reserve(text->GetString().size() + 1);
    stored += 's';
    stored += text->GetString();
    out = VRNRBValue(stored);
    return true;
  }
  return false;
}

void CAttributeVRNRBKeyConverter::AddSubKeys(const CAttribute& directory, VRNRBKey& key) {
  VRNRBValueMap values;
  for (const CAttribute* child : directory.Children()) {
    if (!child) continue;
    const std::string& name = child->GetName();
    VRNRBValue value;
    if (ConvertValue(*child, value)) {
      // A later child whose name differs only in case replaces the earlier.
      values.insert_or_assign(VRNNoCaseString(name), std::move(value));
    } else if (child->IsDirectory()) {
      VRNRBKey subkey = key.CreateSubkey(name);
      AddSubKeys(*child, subkey);
    } else {
      // A leaf without a storable value (an error value, a number that is
      // not finite): writing it as a subkey would turn a setting into an
      // empty directory, so it is left out.
      CLogMsg log("CAttributeVRNRBKeyConverter::AddSubKeys", "", LogSeverity(1));
      log << LogSeverity(1) << Message("")["ZTLQXS1226E"].Text() << key.GetKeyPath() << name
          << std::flush;
    }
  }
  if (!values.empty()) key.SetValues(values);
}

namespace {

// The walk of AddSubAttributes on the store's rows: one key's subkeys, then
// its values, each in store order. `names` is the path of `id` (for the
// records); the walk keeps it as it goes down and up.
void AddKeyRows(VRNRBStore& store, int64_t id, std::vector<std::string>& names, CAttribute& directory) {
  try {
    for (const VRNRBStore::Node& node : store.Children(id)) {
      // The store refuses keys deeper than its limit; one made by other
      // means is left out rather than walked as deep as it goes.
      if (names.size() + 1 > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names),
                     "a subkey is deeper than " + std::to_string(VRNRBStore::kMaxDepth) + " levels");
        continue;
      }
      CAttribute* child = node.name.empty() ? nullptr : directory.GetOrCreateDirectory(CNameId(node.name));
      names.push_back(node.name);
      if (!child) {
        // A leaf of that name already stands where the directory belongs.
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names), "the setting of that name is not a directory");
      } else {
        AddKeyRows(store, node.id, names, *child);
      }
      names.pop_back();
    }
    for (const VRNRBStore::Value& value : store.Values(id, VRNRBNs::Values)) {
      const std::string& name = value.name;
      std::string converted;
      const std::string* text = &converted;
      if (value.value.GetType() == VRNRBValue::Type::String) {
        text = &value.value.GetString();
      } else {
        converted = value.value.ToString();
      }
      if (text->empty() || name.empty()) continue;
      bool stored = true;
      if ((*text)[0] == 'i') {
        std::optional<double> number =
            CAttributeVRNRBKeyConverter::ParseNumberText(std::string_view(*text).substr(1));
        if (!number) {
          LogWalkError("ZTLQXS1226E", VRNRBJoinKeyPath(names) + " " + name, *text);
          continue;
        }
        stored = directory.SetChildNumber(CNameId(name), *number);
      } else if ((*text)[0] == 's') {
        stored = directory.SetChildString(CNameId(name), std::string_view(*text).substr(1));
      } else {
        continue;
      }
      if (!stored) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names) + " " + name, "the setting of that name is a directory");
      }
    }
  } catch (const VRNError& error) {
    LogStoreError(error);
  } catch (const std::exception& error) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), error.what());
  } catch (...) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), "unknown error");
  }
}

// The rows of a whole subtree, read in one query: every key down to one
// level past the depth limit (so that the walk can refuse those), each
// with its values. Texts live in one buffer; rows refer to them by offset.
class SubtreeRows {
 public:
  struct Text {
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  struct Node {
    int64_t id = 0;
    int64_t parent = 0;
    int64_t seq = 0;
    Text name;
    size_t first_value = 0;
    size_t end_value = 0;
  };
  struct Value {
    int64_t seq = 0;
    bool is_string = true;  // otherwise `type` names the stored type
    Text name;
    Text type;
    Text data;
  };

  // False for a looped tree (a key met twice); throws on any store error.
  // Either way the caller walks key by key instead.
  bool Read(VRNRBStore& store, int64_t root, int64_t root_level) {
    VRNRBStore::Statement s(store,
                            "WITH RECURSIVE sub(id, level) AS (SELECT ?1, ?2 UNION ALL "
                            "SELECT n.id, sub.level + 1 FROM node n JOIN sub ON n.parent = sub.id "
                            "WHERE sub.level <= ?3) "
                            "SELECT sub.id, sub.level, k.parent, k.seq, k.name, v.seq, v.name, v.type, v.data "
                            "FROM sub JOIN node k ON k.id = sub.id LEFT JOIN value v ON v.node = sub.id "
                            "AND v.ns = 0");
    s.Bind(1, root).Bind(2, root_level);
    s.Bind(3, std::max<int64_t>(root_level, VRNRBStore::kMaxDepth));
    int64_t group_id = 0;
    int64_t group_level = -1;
    const std::string_view string_type = VRNRBValue::TypeName(VRNRBValue::Type::String);
    while (s.Step()) {
      int64_t id = s.Int(0);
      int64_t level = s.Int(1);
      if (id != group_id || level != group_level) {
        // The rows of one key (at one level) come together.
        group_id = id;
        group_level = level;
        nodes_.push_back(Node{id, s.Int(2), s.Int(3), Add(s.TextView(4)), values_.size(), values_.size()});
      }
      if (s.IsNull(5)) continue;
      std::string_view type = s.TextView(7);
      bool is_string = type == string_type;
      values_.push_back(Value{s.Int(5), is_string, Add(s.TextView(6)), is_string ? Text{} : Add(type),
                              Add(s.TextView(8))});
      nodes_.back().end_value = values_.size();
    }
    for (const Node& node : nodes_) {
      auto first = values_.begin() + static_cast<std::ptrdiff_t>(node.first_value);
      auto last = values_.begin() + static_cast<std::ptrdiff_t>(node.end_value);
      auto by_seq = [](const Value& a, const Value& b) { return a.seq < b.seq; };
      if (!std::is_sorted(first, last, by_seq)) std::stable_sort(first, last, by_seq);
    }
    by_parent_.resize(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) by_parent_[i] = i;
    std::stable_sort(by_parent_.begin(), by_parent_.end(), [this](size_t a, size_t b) {
      const Node& x = nodes_[a];
      const Node& y = nodes_[b];
      return x.parent != y.parent ? x.parent < y.parent : x.seq < y.seq;
    });
    // A key met twice sorts next to itself.
    for (size_t i = 1; i < by_parent_.size(); ++i) {
      if (nodes_[by_parent_[i]].id == nodes_[by_parent_[i - 1]].id) return false;
    }
    return true;
  }

  bool Empty() const { return nodes_.empty(); }
  const Node& Root() const { return nodes_.front(); }

  // The keys whose parent is `id`, in store order.
  template <typename Fn>
  void ForEachChild(int64_t id, Fn fn) const {
    auto first = std::lower_bound(by_parent_.begin(), by_parent_.end(), id,
                                  [this](size_t i, int64_t parent) { return nodes_[i].parent < parent; });
    for (auto it = first; it != by_parent_.end() && nodes_[*it].parent == id; ++it) fn(nodes_[*it]);
  }

  const Value* ValuesBegin(const Node& node) const { return values_.data() + node.first_value; }
  const Value* ValuesEnd(const Node& node) const { return values_.data() + node.end_value; }
  std::string_view View(Text text) const { return std::string_view(text_.data() + text.offset, text.size); }

 private:
  Text Add(std::string_view text) {
    Text out{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(text.size())};
    text_.append(text);
    return out;
  }

  std::string text_;
  std::vector<Node> nodes_;
  std::vector<Value> values_;
  std::vector<size_t> by_parent_;
};

// The name ids of the values last met at each place in a key: records of
// one type name their values alike, so most names are found here without
// going to the name table.
class ValueNameIds {
 public:
  CNameId Get(size_t place, std::string_view name) {
    if (place >= names_.size()) names_.resize(place + 1);
    auto& [text, id] = names_[place];
    if (id.IsEmpty() || text != name) {
      id = CNameId(name);
      text.assign(name);
    }
    return id;
  }

 private:
  std::vector<std::pair<std::string, CNameId>> names_;
};

// AddKeyRows on the rows read in one query: the same walk, the same order
// and the same records.
void AddSubtreeRows(const SubtreeRows& rows, const SubtreeRows::Node& key, std::vector<std::string>& names,
                    CAttribute& directory, ValueNameIds& value_ids) {
  try {
    rows.ForEachChild(key.id, [&](const SubtreeRows::Node& node) {
      if (names.size() + 1 > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names),
                     "a subkey is deeper than " + std::to_string(VRNRBStore::kMaxDepth) + " levels");
        return;
      }
      std::string_view node_name = rows.View(node.name);
      CAttribute* child = node_name.empty() ? nullptr : directory.GetOrCreateDirectory(CNameId(node_name));
      names.emplace_back(node_name);
      if (!child) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names), "the setting of that name is not a directory");
      } else {
        AddSubtreeRows(rows, node, names, *child, value_ids);
      }
      names.pop_back();
    });
    const SubtreeRows::Value* first = rows.ValuesBegin(key);
    const SubtreeRows::Value* last = rows.ValuesEnd(key);
    // Values of other types are converted first: one that does not read
    // leaves out every value of the key, as the store's reader does.
    std::vector<std::string> converted;
    for (const SubtreeRows::Value* v = first; v != last; ++v) {
      if (v->is_string) continue;
      if (converted.empty()) converted.resize(static_cast<size_t>(last - first));
      converted[static_cast<size_t>(v - first)] =
          VRNRBStore::DecodeValue(std::string(rows.View(v->type)), std::string(rows.View(v->data))).ToString();
    }
    for (const SubtreeRows::Value* v = first; v != last; ++v) {
      std::string_view name = rows.View(v->name);
      std::string_view text =
          v->is_string ? rows.View(v->data) : std::string_view(converted[static_cast<size_t>(v - first)]);
      if (text.empty() || name.empty()) continue;
      bool stored = true;
      if (text[0] == 'i') {
        std::optional<double> number = CAttributeVRNRBKeyConverter::ParseNumberText(text.substr(1));
        if (!number) {
          LogWalkError("ZTLQXS1226E", VRNRBJoinKeyPath(names) + " " + std::string(name), std::string(text));
          continue;
        }
        stored = directory.SetChildNumber(value_ids.Get(static_cast<size_t>(v - first), name), *number);
      } else if (text[0] == 's') {
        stored = directory.SetChildString(value_ids.Get(static_cast<size_t>(v - first), name), text.substr(1));
      } else {
        continue;
      }
      if (!stored) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names) + " " + std::string(name),
                     "the setting of that name is a directory");
      }
    }
  } catch (const VRNError& error) {
    LogStoreError(error);
  } catch (const std::exception& error) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), error.what());
  } catch (...) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), "unknown error");
  }
}

}  // namespace

void CAttributeVRNRBKeyConverter::AddSubAttributes(const VRNRBKey& key, CAttribute& directory) {
  try {
    // Straight on the store's rows, without a key object per subkey: the
    // whole tree is read once, inside the caller's read transaction, in
    // one query. Should that query fail, the walk goes key by key, so that
    // what can be read is loaded and the failing key is the one named.
    if (!key.IsValid()) VRNRB_THROW("the walk of an empty key");
    std::vector<std::string> names = key.GetNames();
    VRNRBStore& store = key.GetConnection().Store();
    SubtreeRows rows;
    bool read = false;
    try {
      read = rows.Read(store, key.GetNodeId(), static_cast<int64_t>(names.size())) && !rows.Empty() &&
             rows.Root().id == key.GetNodeId();
    } catch (const VRNError&) {
    } catch (const std::exception&) {
    }
    if (read) {
      ValueNameIds value_ids;
      AddSubtreeRows(rows, rows.Root(), names, directory, value_ids);
    } else {
      AddKeyRows(store, key.GetNodeId(), names, directory);
    }
  } catch (const VRNError& error) {
    LogStoreError(error);
  }
}
