/*
 * Implements the nodes of the settings tree. The base class gives every node no value and no
 * children, and the path and by-id helpers walk the tree only through the virtual FindChild,
 * AddLeaf, AddDirectory, DeleteChild and SetMyValue that leaves and directories override. A leaf
 * made by New holds a number or text in storage inside itself; any other leaf holds a cloned value
 * on the heap. When a leaf's value changes kind, each heap value it drops goes into one
 * program-wide side table keyed by the leaf, and stays there until that leaf is destroyed. Leaves
 * and directories are allocated from size-matched block pools when kPoolNodes is set.
 */
#include "settings/attribute.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/osl/sanitizers.h"
#include "settings/block_pool.h"
#include "settings/settings_log.h"
#include "text/query_string.h"

using vrn_settings::LogErrorWithArgs;

// ---- CAttribute: child-level defaults.

const CValueObj* CAttribute::GetMyValue() const { return GetErrorValue(); }
// A directory does not override these, so setting a value on a directory also returns false.
bool CAttribute::SetMyValue(double) { return false; }
bool CAttribute::SetMyValue(std::string_view) { return false; }
bool CAttribute::SetMyValue(const CValueObj&) { return false; }
CAttribute* CAttribute::Clone() const { return new CAttribute(*this); }

// ---- Paths.

const CAttribute* CAttribute::FindPath(const CNamePath& path) const {
  // An empty path returns this node; a leaf's FindChild returns nullptr, so any path that passes
  // through a leaf fails.
  const CAttribute* node = this;
  for (const CNameId& id : path) {
    node = node->FindChild(id);
    if (!node) return nullptr;
  }
  return node;
}

CAttribute* CAttribute::FindPath(const CNamePath& path) {
  CAttribute* node = this;
  for (const CNameId& id : path) {
    node = node->FindChild(id);
    if (!node) return nullptr;
  }
  return node;
}

bool CAttribute::HasValue(const CNamePath& path) const {
  const CAttribute* node = FindPath(path);
  return node && node->HasValue();
}

// A directory reports the error value here, so HasValue is false for every directory.
bool CAttribute::HasValue() const { return GetMyValue()->GetType() != kErrorValue; }

const CValueObj* CAttribute::GetValue(const CNamePath& path) const {
  const CAttribute* node = FindPath(path);
  if (!node) {
    // Only a missing node is logged; a directory found at the path gives the error value silently.
    LogErrorWithArgs("CAttribute::GetValue", "ZTLQXS1201E", path.ToString());
    return GetErrorValue();
  }
  return node->GetMyValue();
}

// Example: with create, path a.b.c on an empty root adds directories a and b, then a leaf c that
// holds the value, and SetMyValue is never called. If a level is a leaf, its AddDirectory returns
// nullptr and the call fails. An empty path sets this node's own value.
bool CAttribute::SetValue(const CNamePath& path, const CValueObj& value, bool create) {
  CAttribute* node = this;
  size_t level = 0;
  const size_t size = path.Size();
  for (const CNameId& id : path) {
    ++level;
    CAttribute* child = node->FindChild(id);
    if (!child) {
      if (!create) return false;
      if (level == size) return node->AddLeaf(id, value) != nullptr;
      child = node->AddDirectory(id);
      if (!child) return false;
    }
    node = child;
  }
  return node->SetMyValue(value);
}

bool CAttribute::Delete(const CNamePath& path) {
  if (path.IsEmpty()) {
    LogErrorWithArgs("CAttribute::Delete", "ZTLQXS1203E", "delete");
    return false;
  }
  // A one-id path deletes from this node directly, with no parent lookup.
  if (path.Size() == 1) return DeleteChild(path.First());
  CNamePath parent_path = path;
  parent_path.RemoveLast();
  CAttribute* parent = FindPath(parent_path);
  if (!parent) {
    LogErrorWithArgs("CAttribute::Delete", "ZTLQXS1209E", "347", path.ToString());
    return false;
  }
  return parent->DeleteChild(path.Last());
}

CAttribute* CAttribute::GetOrCreateDirectory(const CNameId& id) {
  // An append-only node skips the lookup, so a second directory of the same name is added beside
  // the first.
  if (!IsAppendOnly()) {
    if (CAttribute* child = FindChild(id)) return child->IsDirectory() ? child : nullptr;
  }
  return AddDirectory(id);
}

CAttribute* CAttribute::GetOrCreateDirectoryPath(const CNamePath& path) {
  CAttribute* node = this;
  for (const CNameId& id : path) {
    // An empty path returns this node.
    node = node->GetOrCreateDirectory(id);
    if (!node) return nullptr;
  }
  return node;
}

// ---- Children by id.

bool CAttribute::SetChildValue(const CNameId& id, const CValueObj& value) {
  if (!IsAppendOnly()) {
    // An existing directory of that name makes this false, because its SetMyValue refuses; a leaf
    // of any value kind is overwritten.
    if (CAttribute* child = FindChild(id)) return child->SetMyValue(value);
  }
  return AddLeaf(id, value) != nullptr;
}

bool CAttribute::SetChildString(const CNameId& id, std::string_view text) {
  if (!IsAppendOnly()) {
    if (CAttribute* child = FindChild(id)) return child->SetMyValue(text);
  }
  return AddLeaf(id, text) != nullptr;
}

bool CAttribute::SetChildNumber(const CNameId& id, double number) {
  if (!IsAppendOnly()) {
    if (CAttribute* child = FindChild(id)) return child->SetMyValue(number);
  }
  return AddLeaf(id, number) != nullptr;
}

bool CAttribute::GetChildString(const CNameId& id, std::string& out) const {
  const CAttribute* child = FindChild(id);
  if (!child) return false;
  // dynamic_cast also accepts classes derived from CStringValue; a number child leaves `out`
  // untouched and returns false.
  const auto* value = dynamic_cast<const CStringValue*>(child->GetMyValue());
  if (!value) return false;
  out = value->GetString();
  return true;
}

bool CAttribute::GetChildNumber(const CNameId& id, double& out) const {
  const CAttribute* child = FindChild(id);
  if (!child) return false;
  const auto* value = dynamic_cast<const CNumberValue*>(child->GetMyValue());
  if (!value) return false;
  out = value->GetNumber();
  return true;
}

bool CAttribute::GetChildInt(const CNameId& id, int32_t& out) const {
  double number;
  if (!GetChildNumber(id, number)) return false;
  // Example: 3.9 gives 3, -3.9 gives -3, and 3e9 gives 2147483647.
  out = ClampToInt32(number);
  return true;
}

int32_t ClampToInt32(double number) {
  if (std::isnan(number)) return 0;
  // Both int32 limits are exact doubles, so a value at or past either limit maps onto that limit
  // exactly.
  if (number <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (number >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(number);
}

int64_t ClampToInt64(double number) {
  if (std::isnan(number)) return 0;
  // 2^63 is exactly representable; every double below it converts safely.
  constexpr double kLimit = 9223372036854775808.0;
  // INT64_MAX (2^63 - 1) is not a double, so the test starts at 2^63; -2^63 is exactly INT64_MIN.
  if (number >= kLimit) return std::numeric_limits<int64_t>::max();
  if (number <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(number);
}

bool CAttribute::SetXmlInfo(const CNameId& tag_id, const CNameId& attr_id) {
  // The info directory is reused when present; a leaf already holding that name makes the call
  // fail.
  CAttribute* info = GetOrCreateDirectory(GetXmlInfoId());
  if (!info) return false;
  if (!info->SetChildString(GetXmlTagNameId(), tag_id.GetText())) return false;
  return info->SetChildString(GetXmlAttrNameId(), attr_id.GetText());
}

// ---- Request parameters.

void CAttribute::ImportQueryString(CNamePath& path, const CQueryString& parameters) {
  for (const auto& [name, value] : parameters) {
    CNameId id(name);
    // RemoveLast runs only after a successful Append, so `path` ends as it began; a failed
    // SetValue is ignored.
    if (id.IsEmpty() || !path.Append(id)) continue;
    SetValue(path, CStringValue(value), true);
    path.RemoveLast();
  }
}

void CAttribute::ImportQueryString(const CQueryString& parameters) {
  for (const auto& [name, value] : parameters) {
    CNameId id(name);
    if (id.IsEmpty()) continue;
    SetChildString(id, value);
  }
}

// ---- Whole trees.

bool CAttribute::Equals(const CAttribute& other) const {
  // Children are compared by position, so two trees with the same children in another order are
  // unequal.
  if (GetNameId() != other.GetNameId()) return false;
  if (!GetMyValue()->IsEqual(*other.GetMyValue())) return false;
  auto a = Children();
  auto b = other.Children();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i]->Equals(*b[i])) return false;
  }
  return true;
}

// Without a sink, the whole text stays in `out`.
void CAttribute::Dump(std::string& out, int depth) const { DumpNode(out, depth, CNameId(), nullptr); }

namespace {
constexpr size_t kDumpBlock = 64 * 1024;
}  // namespace

bool CAttribute::Dump(std::ostream& out, int depth) const {
  std::string block;
  // The margin lets the leaf line that crosses kDumpBlock be added before the block is written
  // out.
  block.reserve(kDumpBlock + 4096);
  DumpNode(block, depth, CNameId(), &out);
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  return static_cast<bool>(out);
}

void CAttribute::DumpNode(std::string& out, int depth, const CNameId& directory_name, std::ostream* sink) const {
  // A negative depth gives no tabs.
  out.append(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
  out += GetName();
  // A directory with no children falls through and prints " - " and the error value's text, like a
  // leaf.
  if (GetChildCount() != 0) {
    out += "\r\n";
    for (const CAttribute* child : Children()) child->DumpNode(out, depth + 1, GetNameId(), sink);
    return;
  }
  out += " - ";
  // The value gets the leaf's own name and its parent's name.
  GetMyValue()->AppendAsText(out, GetNameId(), directory_name);
  out += "\r\n";
  // The flush is checked only after leaf lines; the text still held at the end is written by the
  // stream overload of Dump.
  if (sink && out.size() >= kDumpBlock) {
    sink->write(out.data(), static_cast<std::streamsize>(out.size()));
    out.clear();
  }
}

void CAttribute::Dump() const {
  // The stream's failure result is dropped here.
  Dump(std::cout, 1);
  std::cout << std::flush;
}

bool AttributeNameIdLess(const CAttribute* a, const CAttribute* b) {
  // This compares ids, not the names' text.
  return a->GetNameId() < b->GetNameId();
}

// ---- CLeafAttribute.

namespace {

// Values replaced by one of another kind, per leaf, until the leaf goes.
struct RetiredValues {
  // The mutex guards by_leaf, since leaves of any tree share this one table.
  std::mutex mutex;
  // Entries are erased in the leaf's destructor, so a later leaf placed at the same pooled address
  // starts with none.
  std::unordered_map<const CLeafAttribute*, std::vector<std::unique_ptr<CValueObj>>> by_leaf;
};

RetiredValues& Retired() {
  // The table is allocated once and never deleted, so a leaf destroyed at any time before exit
  // still finds it.
  static RetiredValues* values = new RetiredValues();
  return *values;
}

}  // namespace

// Leaves and directories come from pools of blocks of their sizes (see
// settings/block_pool.h): a number leaf and a text leaf have one each.
namespace {

using vrn_settings::BlockPool;
using vrn_settings::kPoolNodes;
using DirectoryPool = BlockPool<sizeof(CDirectory), alignof(CDirectory)>;

// A leaf with room for one value of class V, constructed in place.
template <class V>
class CInPlaceLeaf final : public CLeafAttribute {
 public:
  template <class... Args>
  CInPlaceLeaf(const CNameId& id, Args&&... args) : CLeafAttribute(id, OwnValue{}) {
    // The OwnValue tag leaves the base without a value; V is then built in storage_ and marked as
    // the leaf's own.
    SetOwnValue(new (storage_) V(std::forward<Args>(args)...));
  }
  // The value in the storage stays until here, even after another value
  // replaced it (the leaf's own destructor frees that one).
  ~CInPlaceLeaf() override { std::launder(reinterpret_cast<V*>(storage_))->~V(); }

 private:
  // Sized and aligned for exactly one V.
  alignas(V) unsigned char storage_[sizeof(V)];
};

using CNumberLeaf = CInPlaceLeaf<CNumberValue>;
using CTextLeaf = CInPlaceLeaf<CStringValue>;
using NumberLeafPool = BlockPool<sizeof(CNumberLeaf), alignof(CNumberLeaf)>;
using TextLeafPool = BlockPool<sizeof(CTextLeaf), alignof(CTextLeaf)>;

}  // namespace

void* CLeafAttribute::operator new(size_t size) {
  if (kPoolNodes) {
    // new and delete choose a pool by the same sizes, so each block goes back to the pool it came
    // from; any other size uses the global heap.
    if (size == sizeof(CNumberLeaf)) return NumberLeafPool::Instance().Take();
    if (size == sizeof(CTextLeaf)) return TextLeafPool::Instance().Take();
  }
  return ::operator new(size);
}

void CLeafAttribute::operator delete(void* block, size_t size) noexcept {
  if (!block) return;
  if (kPoolNodes) {
    if (size == sizeof(CNumberLeaf)) return NumberLeafPool::Instance().Give(block);
    if (size == sizeof(CTextLeaf)) return TextLeafPool::Instance().Give(block);
  }
  ::operator delete(block);
}

void* CDirectory::operator new(size_t size) {
  // A class derived from CDirectory with a different size bypasses the pool.
  if (!kPoolNodes || size != sizeof(CDirectory)) return ::operator new(size);
  return DirectoryPool::Instance().Take();
}

void CDirectory::operator delete(void* block, size_t size) noexcept {
  if (!block) return;
  if (!kPoolNodes || size != sizeof(CDirectory)) {
    ::operator delete(block);
    return;
  }
  DirectoryPool::Instance().Give(block);
}

// Both overloads build leaves that hold their value in their own storage.
CLeafAttribute* CLeafAttribute::New(const CNameId& id, std::string_view text) { return new CTextLeaf(id, text); }

CLeafAttribute* CLeafAttribute::New(const CNameId& id, double number) { return new CNumberLeaf(id, number); }

// Only exactly these two classes go in place: a value of a class derived
// from them keeps its own class through Clone.
CLeafAttribute* CLeafAttribute::New(const CNameId& id, const CValueObj& value) {
  // typeid needs an exact class match; a derived value takes the heap path below.
  if (typeid(value) == typeid(CStringValue)) return new CTextLeaf(id, static_cast<const CStringValue&>(value));
  if (typeid(value) == typeid(CNumberValue)) return new CNumberLeaf(id, static_cast<const CNumberValue&>(value));
  // The heap leaf gets its value from Init, which clones it.
  return new CLeafAttribute(id, value);
}

CLeafAttribute::CLeafAttribute(const CNameId& id, std::string_view text)
    : CAttribute(id), value_(new CStringValue(text)) {}

CLeafAttribute::CLeafAttribute(const CNameId& id, double number)
    : CAttribute(id), value_(new CNumberValue(number)) {}

// The leaf owns the clone and deletes it in its destructor.
void CLeafAttribute::Init(const CValueObj& value) { value_ = value.Clone(); }

CLeafAttribute::~CLeafAttribute() {
  // ~CInPlaceLeaf has already run and destroyed the in-storage value, so only a heap value is
  // deleted here.
  if (!value_is_own_) delete value_;
  // A leaf that never gave up a heap value skips the lock.
  if (has_retired_) {
    RetiredValues& retired = Retired();
    std::lock_guard<std::mutex> lock(retired.mutex);
    retired.by_leaf.erase(this);
  }
}

void CLeafAttribute::Replace(CValueObj* value) {
  // A value in the leaf's own storage stays there, untouched, until the leaf goes.
  if (value_ && !value_is_own_) {
    // If the map insert or emplace_back throws, this deletes the new value and the leaf keeps its
    // old one.
    std::unique_ptr<CValueObj> fresh(value);  // released again once in place
    RetiredValues& retired = Retired();
    std::lock_guard<std::mutex> lock(retired.mutex);
    auto& kept = retired.by_leaf[this];
    has_retired_ = true;
    // Room grows in steps as the vector sees fit: one place more at every
    // change would copy all the kept values each time. A growth that
    // fails throws with nothing changed.
    kept.emplace_back(value_);
    value = fresh.release();
  }
  value_ = value;
  // From here on the current value is on the heap, whatever it was before.
  value_is_own_ = false;
}

const CValueObj* CLeafAttribute::GetMyValue() const {
  // A leaf without a value logs and answers with the shared error value, never nullptr.
  if (!value_) {
    LogErrorWithArgs("CLeafAttribute::GetMyValue", "ZTLQXS1204E", GetName());
    return GetErrorValue();
  }
  return value_;
}

// A leaf that already holds a value of the same kind is assigned in place,
// so a reference to its text that a reader holds stays valid.
bool CLeafAttribute::SetMyValue(double number) {
  // The GetType check lets a subclass that reports another type go through Replace, not in-place
  // assignment.
  if (auto* n = dynamic_cast<CNumberValue*>(value_); n && n->GetType() == kNumberValue) {
    n->SetNumber(number);
    return true;
  }
  Replace(new CNumberValue(number));
  return true;
}

bool CLeafAttribute::SetMyValue(std::string_view text) {
  if (auto* s = dynamic_cast<CStringValue*>(value_); s && s->GetType() == kStringValue) {
    // The end bound counts too, because SetString could reallocate or overwrite the buffer that
    // `text` points into.
    if (text.data() >= s->GetString().data() &&
        text.data() <= s->GetString().data() + s->GetString().size()) {
      std::string copy(text);  // the text may be this leaf's own
      s->SetString(copy);
    } else {
      s->SetString(text);
    }
    return true;
  }
  // The new value exists before the old one is retired, so a failed allocation changes nothing.
  Replace(new CStringValue(text));  // built before the old value goes
  return true;
}

bool CLeafAttribute::SetMyValue(const CValueObj& value) {
  // Assigning the leaf's own value to itself does nothing.
  if (&value == value_) return true;
  if (const auto* s = dynamic_cast<const CStringValue*>(&value); s && s->GetType() == kStringValue) {
    // Plain text and numbers go through the typed setters, so a value of the same kind is assigned
    // in place rather than replaced.
    return SetMyValue(std::string_view(s->GetString()));
  }
  if (const auto* n = dynamic_cast<const CNumberValue*>(&value); n && n->GetType() == kNumberValue) {
    return SetMyValue(n->GetNumber());
  }
  Replace(value.Clone());
  return true;
}

// The copy stores a plain text or number in its own storage, however the original held it.
CAttribute* CLeafAttribute::Clone() const { return New(GetNameId(), *GetMyValue()); }

// ---- CDirectory.

CDirectory& CDirectory::operator=(const CDirectory& other) {
  // The base copies only the name; the self check keeps CopyFrom from reading the array it is
  // writing.
  CAttribute::operator=(other);
  if (this != &other) children_.CopyFrom(other.children_);
  return *this;
}

// The copy constructor copies children_ through CAttributeArray's copy constructor.
CAttribute* CDirectory::Clone() const { return new CDirectory(*this); }
