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
#include "settings/sibling_names.h"

namespace {

const char* const kWalkSource = "CAttributeVRNRBKeyConverter::AddSubAttributes";

// The step (a key or a value) at which the subtree read is made to fail
// (tests only); -1: never.
int64_t g_fail_subtree_read_at = -1;

// One error record of the walk: the message text, then the details.
void LogWalkError(const char* message_id, const std::string& key_path, const std::string& detail) {
  CLogMsg log(kWalkSource, "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[message_id].Text() << key_path << detail << std::flush;
}

void LogStoreError(const VRNError& error) { LogStoreErrorRecord(kWalkSource, 3, "ZTLQXS1233E", error); }

// Runs one step of the walk; a failure of it is one record, and the walk
// goes on with the next step.
template <class Step>
void LoggedStep(const std::vector<std::string>& names, Step&& step) {
  try {
    step();
  } catch (const VRNError& error) {
    LogStoreError(error);
  } catch (const std::exception& error) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), error.what());
  } catch (...) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), "unknown error");
  }
}

// The detail of the record of a key or value left out because a sibling
// read before it differs from it only in "-" and "_" (CSiblingNames):
// read into one node, the values of the one would replace the other's.
std::string ClashDetail(const CNameId& earlier) {
  return "differs only in \"-\" and \"_\" from \"" + earlier.GetText() +
         "\" beside it, which makes them one name in the settings; it is not read";
}

// The directory of a subkey, `names` ending in its name: made or reused in
// `parent`, whose children's names `siblings` holds. nullptr, with one
// record, when a leaf of that name stands there or a sibling clashes with
// it; the subkey is then left out. `parent_is_new`: the directory was made
// by this read and holds only children of other names (the store's names
// are unique in a key), so a name is looked up only where it could clash.
// `made` tells whether the directory was made here.
CAttribute* SubkeyDirectory(CSiblingNames& siblings, CAttribute& parent, std::string_view name,
                            const std::vector<std::string>& names, bool parent_is_new, bool* made = nullptr) {
  CAttribute* child = nullptr;
  if (made) *made = false;
  if (!name.empty()) {
    const CNameId id(name);
    CNameId clash;
    child = siblings.Find(parent, id, clash, parent_is_new);
    if (!clash.IsEmpty()) {
      LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names), ClashDetail(clash));
      return nullptr;
    }
    if (!child) {
      child = parent.AddDirectory(id);
      if (made) *made = child != nullptr;
    }
  }
  if (!child || !child->IsDirectory()) {
    // A leaf of that name already stands where the directory belongs.
    LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names), "the setting of that name is not a directory");
    return nullptr;
  }
  return child;
}

// Puts one stored value text into the directory as a leaf: "i" and a
// number, or "s" and a text; anything else is no setting. `id` gives the
// leaf's name id, asked for only when the value becomes a leaf; `siblings`
// holds the names of the directory's children. `append`: the directory
// holds no child of that name (it is new, and the store's names are unique
// in a key), so the leaf is added without a look-up unless its name could
// clash with a sibling's.
template <class NameId>
void AddValueLeaf(CSiblingNames& siblings, CAttribute& directory, const std::vector<std::string>& names,
                  std::string_view name, std::string_view text, NameId&& id, bool append = false) {
  if (text.empty() || name.empty()) return;
  std::optional<double> number;
  if (text[0] == 'i') {
    number = CAttributeVRNRBKeyConverter::ParseNumberText(text.substr(1));
    if (!number) {
      LogWalkError("ZTLQXS1226E", VRNRBJoinKeyPath(names) + " " + std::string(name), std::string(text));
      return;
    }
  } else if (text[0] != 's') {
    return;
  }
  const CNameId leaf_id = id();
  CNameId clash;
  CAttribute* leaf = siblings.Find(directory, leaf_id, clash, append);
  if (!clash.IsEmpty()) {
    LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names) + " " + std::string(name), ClashDetail(clash));
    return;
  }
  bool stored;
  if (number) {
    stored = leaf ? leaf->SetMyValue(*number) : directory.AddLeaf(leaf_id, *number) != nullptr;
  } else {
    stored = leaf ? leaf->SetMyValue(text.substr(1)) : directory.AddLeaf(leaf_id, text.substr(1)) != nullptr;
  }
  if (!stored) {
    LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names) + " " + std::string(name),
                 "the setting of that name is a directory");
  }
}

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

// Where the whole-subtree read stopped, for the key-by-key walk
// that goes on from there: one entry per key it still had open, from the
// subtree's own key down. The read had finished the first `done_children`
// subkeys of each of those keys, with everything below them; the next
// entry's key is the subkey after those.
struct OpenKey {
  int64_t id = 0;
  size_t done_children = 0;
  bool left_out = false;  // its record is written and nothing below it loads
};

// The walk of AddSubAttributes on the store's rows: one key's subkeys, then
// its values, each in store order. `names` is the path of `id` (for the
// records); the walk keeps it as it goes down and up. With `resume`
// (`resume_size` entries, the first for `id`) the walk leaves out what the
// whole-subtree read finished, so that nothing is put in or recorded twice.
void AddKeyRows(VRNRBStore& store, int64_t id, std::vector<std::string>& names, CAttribute& directory,
                const OpenKey* resume = nullptr, size_t resume_size = 0) {
  LoggedStep(names, [&] {
    CSiblingNames siblings;  // the names of the directory's children
    CNameId ignored;
    size_t index = 0;
    for (const VRNRBStore::Node& node : store.Children(id)) {
      if (resume && index++ < resume->done_children) {
        // Put in by the whole-subtree read: only its name is noted, for
        // the siblings still to come.
        if (!node.name.empty()) siblings.Find(directory, CNameId(node.name), ignored);
        continue;
      }
      const bool next_open = resume && resume_size > 1 && node.id == resume[1].id;
      if (next_open && resume[1].left_out) continue;
      // The store refuses keys deeper than its limit; one made by other
      // means is left out rather than walked as deep as it goes.
      if (names.size() + 1 > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names),
                     "a subkey is deeper than " + std::to_string(VRNRBStore::kMaxDepth) + " levels");
        continue;
      }
      names.push_back(node.name);
      struct PopOnExit {
        std::vector<std::string>& names;
        ~PopOnExit() { names.pop_back(); }
      } pop{names};
      CAttribute* child = SubkeyDirectory(siblings, directory, node.name, names, false);
      if (!child) continue;
      if (next_open) {
        AddKeyRows(store, node.id, names, *child, resume + 1, resume_size - 1);
      } else {
        AddKeyRows(store, node.id, names, *child);
      }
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
      AddValueLeaf(siblings, directory, names, name, *text, [&] { return CNameId(name); });
    }
  });
}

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

// A whole subtree read at once (VRNRBStore::ReadSubtree: its keys depth
// first in store order, each followed by its values) and put into the tree
// as it comes. A key's values are held until its subkeys are done, so the
// tree is built in the order of AddKeyRows (a key's subkeys, then its
// values) without holding the values of the whole tree. The keys down to
// one level past the depth limit are read, so that the walk can refuse
// those.
class SubtreeStream {
 public:
  SubtreeStream(std::vector<std::string>& names, ValueNameIds& value_ids) : names_(names), value_ids_(value_ids) {}

  // False when the store has no key `root` (nothing is read). Throws on a
  // store error, and when the rows do not come depth first; the tree then
  // holds what was read before.
  bool Run(VRNRBStore& store, int64_t root, int64_t root_level, CAttribute& directory) {
    const std::string_view string_type = VRNRBValue::TypeName(VRNRBValue::Type::String);
    // Each key and each value read is one step; the test seam fails one.
    int64_t step = 0;
    auto next_step = [&] {
      if (step++ == g_fail_subtree_read_at) VRNRB_THROW("the subtree query failed (test)");
    };
    const int64_t deepest = std::max<int64_t>(root_level, VRNRBStore::kMaxDepth) + 1;
    bool any = false;
    store.ReadSubtree(
        root, static_cast<int>(deepest - root_level), VRNRBNs::Values,
        [&](const VRNRBStore::TreeKey& k) {
          next_step();
          const int64_t level = root_level + k.level;
          any = true;
          while (depth_ > 0 && open_[depth_ - 1].level >= level) Close();
          if (depth_ == 0 ? k.level != 0 || k.id != root
                          : level != open_[depth_ - 1].level + 1 || k.parent != open_[depth_ - 1].id) {
            VRNRB_THROW("the subtree's keys do not come depth first");
          }
          Open(k.id, level, k.name, depth_ == 0 ? &directory : nullptr);
        },
        [&](const VRNRBStore::TreeValue& v) {
          next_step();
          Key& key = open_[depth_ - 1];
          if (!key.directory) return;
          const bool is_string = v.type == string_type;
          key.values.push_back(Value{is_string, Add(key, v.name), is_string ? Text{} : Add(key, v.type), Add(key, v.data)});
        });
    while (depth_ > 0) Close();
    return any;
  }

  // After a failure: the keys still open are left (their values unread)
  // and returned, the subtree's own key first, for the walk that goes on.
  std::vector<OpenKey> Abandon() {
    std::vector<OpenKey> open;
    for (size_t i = 0; i < depth_; ++i) {
      open.push_back(OpenKey{open_[i].id, open_[i].done_children, open_[i].directory == nullptr});
    }
    while (depth_ > 0) {
      if (open_[depth_ - 1].named) names_.pop_back();
      --depth_;
    }
    return open;
  }

 private:
  struct Text {
    uint32_t offset = 0;
    uint32_t size = 0;
  };
  struct Value {
    bool is_string = true;  // otherwise `type` names the stored type
    Text name;
    Text type;
    Text data;
  };
  // A key whose subkeys are being read. The slots are kept for the next key
  // at that depth, with their buffers.
  struct Key {
    int64_t id = 0;
    int64_t level = 0;
    CAttribute* directory = nullptr;  // nullptr: the key is left out
    bool named = false;               // its name is the last of names_
    bool fresh = false;               // its directory was made by this read
    size_t done_children = 0;         // its subkeys read and closed
    CSiblingNames children;           // the names of its directory's children
    std::string text;
    std::vector<Value> values;
  };

  static Text Add(Key& key, std::string_view text) {
    Text out{static_cast<uint32_t>(key.text.size()), static_cast<uint32_t>(text.size())};
    key.text.append(text);
    return out;
  }
  static std::string_view View(const Key& key, Text text) {
    return std::string_view(key.text.data() + text.offset, text.size);
  }

  // The key's directory: `root` for the subtree's own key, else its
  // parent's directory's child of that name.
  void Open(int64_t id, int64_t level, std::string_view name, CAttribute* root) {
    if (depth_ == open_.size()) open_.emplace_back();
    Key& key = open_[depth_];
    key.id = id;
    key.level = level;
    key.directory = root;
    key.named = false;
    key.fresh = false;
    key.done_children = 0;
    key.children.Clear();
    key.text.clear();
    key.values.clear();
    ++depth_;
    if (root) return;
    Key& parent_key = open_[depth_ - 2];
    CAttribute* parent = parent_key.directory;
    if (!parent) return;  // below a key that was left out
    // The store refuses keys deeper than its limit; one made by other
    // means is left out rather than walked as deep as it goes.
    if (names_.size() + 1 > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
      LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names_),
                   "a subkey is deeper than " + std::to_string(VRNRBStore::kMaxDepth) + " levels");
      return;
    }
    try {
      names_.emplace_back(name);
      key.named = true;
      // Below a directory this read made, no child is there yet but those
      // of earlier subkeys, whose names differ in the store.
      CAttribute* child = SubkeyDirectory(parent_key.children, *parent, name, names_, parent_key.fresh, &key.fresh);
      if (!child) return;
      key.directory = child;
    } catch (const std::exception& error) {
      LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names_), error.what());
    } catch (...) {
      LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names_), "unknown error");
    }
  }

  // The key's subkeys are done: its values go into its directory.
  void Close() {
    Key& key = open_[depth_ - 1];
    if (key.directory) LoggedStep(names_, [&] { AddValues(key); });
    if (key.named) names_.pop_back();
    --depth_;
    if (depth_ > 0) ++open_[depth_ - 1].done_children;
  }

  void AddValues(Key& key) {
    const Value* first = key.values.data();
    const Value* last = first + key.values.size();
    // Values of other types are converted first: one that does not read
    // leaves out every value of the key, as the store's reader does.
    converted_.clear();
    for (const Value* v = first; v != last; ++v) {
      if (v->is_string) continue;
      if (converted_.empty()) converted_.resize(key.values.size());
      converted_[static_cast<size_t>(v - first)] =
          VRNRBStore::DecodeValue(std::string(View(key, v->type)), std::string(View(key, v->data))).ToString();
    }
    CAttribute& directory = *key.directory;
    // A new directory without subkeys holds none of these names yet.
    const bool append = key.fresh && key.done_children == 0;
    for (const Value* v = first; v != last; ++v) {
      const size_t at = static_cast<size_t>(v - first);
      std::string_view name = View(key, v->name);
      std::string_view text = v->is_string ? View(key, v->data) : std::string_view(converted_[at]);
      AddValueLeaf(key.children, directory, names_, name, text, [&] { return value_ids_.Get(at, name); }, append);
    }
  }

  std::vector<std::string>& names_;
  ValueNameIds& value_ids_;
  std::vector<Key> open_;
  size_t depth_ = 0;
  std::vector<std::string> converted_;
};

}  // namespace

void CAttributeVRNRBKeyConverter::FailSubtreeReadAtStep(int64_t step) { g_fail_subtree_read_at = step; }

void CAttributeVRNRBKeyConverter::AddSubAttributes(const VRNRBKey& key, CAttribute& directory) {
  try {
    // Straight on the store's rows, without a key object per subkey: the
    // whole tree is read once, inside the caller's read transaction, in
    // one read of its keys and one pass over their values. Should that
    // read fail, the walk goes key by key from where it stopped, so that
    // what can be read is loaded and the failing key is the one named.
    if (!key.IsValid()) VRNRB_THROW("the walk of an empty key");
    std::vector<std::string> names = key.GetNames();
    VRNRBStore& store = key.GetConnection().Store();
    ValueNameIds value_ids;
    SubtreeStream stream(names, value_ids);
    bool read = false;
    std::vector<OpenKey> open;
    try {
      read = stream.Run(store, key.GetNodeId(), static_cast<int64_t>(names.size()), directory);
    } catch (const VRNError&) {
      open = stream.Abandon();
    } catch (const std::exception&) {
      open = stream.Abandon();
    }
    // The walk goes on where the query stopped: the keys it finished stay
    // as they are, those it had open get the rest of their subkeys and
    // then their values, in the same order.
    if (!read) {
      if (!open.empty() && open.front().id == key.GetNodeId()) {
        AddKeyRows(store, key.GetNodeId(), names, directory, open.data(), open.size());
      } else {
        AddKeyRows(store, key.GetNodeId(), names, directory);
      }
    }
  } catch (const VRNError& error) {
    LogStoreError(error);
  }
}
