// The settings tree: directories hold named children, leaves hold one typed
// value. Names are CNameIds, so lookups ignore letter case and names read
// back in lower case. Nothing here throws: failures come back as false,
// nullptr or the shared error value, with one log record where it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "settings/child_container.h"
#include "settings/name_path.h"
#include "settings/name_table.h"
#include "settings/value.h"

class CQueryString;

class CAttribute {
 public:
  CAttribute() = default;
  explicit CAttribute(std::string_view name) : name_(name) {}
  explicit CAttribute(const char* name) : name_(name) {}
  explicit CAttribute(const std::string& name) : name_(name) {}
  explicit CAttribute(const CNameId& name) : name_(name) {}
  CAttribute(const CAttribute& other) : name_(other.name_) {}
  virtual ~CAttribute() = default;

  // ---- Child-level operations (overridden by leaves and directories).

  // The node's own value: a leaf's value, otherwise the shared error value.
  virtual const CValueObj* GetMyValue() const;
  // Replace a leaf's value (false on anything but a leaf).
  virtual bool SetMyValue(double number);
  virtual bool SetMyValue(std::string_view text);
  bool SetMyValue(const char* text) { return SetMyValue(std::string_view(text ? text : "")); }
  bool SetMyValue(const std::string& text) { return SetMyValue(std::string_view(text)); }
  virtual bool SetMyValue(const CValueObj& value);

  virtual CAttribute* const* ChildrenBegin() const { return nullptr; }
  virtual CAttribute* const* ChildrenEnd() const { return nullptr; }
  std::span<CAttribute* const> Children() const {
    return {ChildrenBegin(), static_cast<size_t>(ChildrenEnd() - ChildrenBegin())};
  }
  virtual size_t GetChildCount() const { return 0; }
  virtual bool IsDirectory() const { return false; }
  // A deep copy; the caller owns it.
  virtual CAttribute* Clone() const;
  virtual void SetAppendOnly(int) {}
  virtual bool IsAppendOnly() const { return false; }

  virtual const CAttribute* FindChild(const CNameId& id) const { return nullptr; }
  virtual CAttribute* FindChild(const CNameId& id) { return nullptr; }
  // Appends without looking for an existing child of the same name.
  virtual CAttribute* AddLeaf(const CNameId& id, const CValueObj& value) { return nullptr; }
  virtual CAttribute* AddLeaf(const CNameId& id, double number) { return nullptr; }
  virtual CAttribute* AddLeaf(const CNameId& id, std::string_view text) { return nullptr; }
  CAttribute* AddLeaf(const CNameId& id, const char* text) { return AddLeaf(id, std::string_view(text ? text : "")); }
  CAttribute* AddLeaf(const CNameId& id, const std::string& text) { return AddLeaf(id, std::string_view(text)); }
  virtual CAttribute* AddDirectory(const CNameId& id) { return nullptr; }
  virtual CAttribute* AddCopy(const CAttribute& node) { return nullptr; }
  // Deletes the first child of that id; true when there was one.
  virtual bool DeleteChild(const CNameId& id) { return false; }

  // ---- Names.
  const std::string& GetName() const { return name_.GetText(); }
  const CNameId& GetNameId() const { return name_; }
  void SetName(std::string_view name) { name_ = CNameId(name); }
  void SetName(const CNameId& id) { name_ = id; }

  // ---- Paths (an empty path means this node).

  const CAttribute* FindPath(const CNamePath& path) const;
  CAttribute* FindPath(const CNamePath& path);
  // The node exists and its value is not an error value.
  bool HasValue(const CNamePath& path) const;
  bool HasValue() const;
  // The value at the path; never nullptr. A missing node gives the shared
  // error value and one ZTLQXS1201E record with the dotted path.
  const CValueObj* GetValue(const CNamePath& path) const;
  // Sets the value of the leaf at the path; with `create`, missing levels
  // are added (directories, then a leaf at the end).
  bool SetValue(const CNamePath& path, const CValueObj& value, bool create);
  bool Delete(const CNamePath& path);
  // An existing directory child, or a new one; nullptr when a leaf has the name.
  CAttribute* GetOrCreateDirectory(const CNameId& id);
  CAttribute* GetOrCreateDirectoryPath(const CNamePath& path);

  // ---- Children by id.

  bool SetChildValue(const CNameId& id, const CValueObj& value);
  bool SetChildString(const CNameId& id, std::string_view text);
  bool SetChildNumber(const CNameId& id, double number);
  // True when the child exists with a value of the asked type; `out` is
  // written only then.
  bool GetChildString(const CNameId& id, std::string& out) const;
  // Truncates toward zero; NaN gives 0, values beyond the int range clamp.
  bool GetChildInt(const CNameId& id, int32_t& out) const;
  bool GetChildNumber(const CNameId& id, double& out) const;
  bool DeleteChildNamed(std::string_view name) { return DeleteChild(CNameId(name)); }
  bool SetXmlInfo(const CNameId& tag_id, const CNameId& attr_id);

  // ---- Request parameters.

  // Stores every parameter (in name order) as a string leaf at path + name,
  // creating missing levels; the path is extended and restored, so it is
  // as it was after the call. Parameters that cannot be stored (an empty
  // name, a full path) are skipped.
  void ImportQueryString(CNamePath& path, const CQueryString& parameters);
  // The same with SetChildString on this node.
  void ImportQueryString(const CQueryString& parameters);

  // ---- Whole trees.

  // Same names, equal values (strings ignore case), equal children in order.
  bool Equals(const CAttribute& other) const;
  bool NotEquals(const CAttribute& other) const { return !Equals(other); }
  // Appends one line per node ("\r\n" line ends), tabs for depth; string
  // values of password and secret names print as "*****".
  void Dump(std::string& out, int depth) const;
  // The same lines written to `out` as they are made, a block at a time, so
  // that a large tree's text is never held whole; false when `out` fails.
  bool Dump(std::ostream& out, int depth) const;
  // Dumps from depth 1 to standard output.
  void Dump() const;

  static const CValueObj* GetErrorValue() { return &CErrorValue::GetInstance(); }

 protected:
  CAttribute& operator=(const CAttribute& other) {
    name_ = other.name_;
    return *this;
  }

 private:
  // With `sink`, `out` is written to it (and emptied) whenever it passes a block.
  void DumpNode(std::string& out, int depth, const CNameId& directory_name, std::ostream* sink) const;
  CNameId name_;
};

// Orders nodes by name id (interning order).
bool AttributeNameIdLess(const CAttribute* a, const CAttribute* b);

// Clamps a number to the int32 range, truncating toward zero; NaN gives 0.
int32_t ClampToInt32(double number);
// The same for int64.
int64_t ClampToInt64(double number);

class CLeafAttribute : public CAttribute {
 public:
  explicit CLeafAttribute(const CValueObj& value) { Init(value); }
  CLeafAttribute(std::string_view name, const CValueObj& value) : CAttribute(name) { Init(value); }
  CLeafAttribute(const CNameId& id, const CValueObj& value) : CAttribute(id) { Init(value); }
  CLeafAttribute(const CNameId& id, std::string_view text);
  CLeafAttribute(const CNameId& id, const char* text)
      : CLeafAttribute(id, std::string_view(text ? text : "")) {}
  CLeafAttribute(const CNameId& id, const std::string& text) : CLeafAttribute(id, std::string_view(text)) {}
  CLeafAttribute(const CNameId& id, double number);
  CLeafAttribute(const CLeafAttribute& other) : CAttribute(other) { Init(*other.GetMyValue()); }
  CLeafAttribute& operator=(const CLeafAttribute&) = delete;
  ~CLeafAttribute() override;

  // New leaves that hold a number or a text in their own storage, sized for
  // that kind: one allocation (and one free) a leaf, not two, and a number
  // leaf takes little more than half the room of a text leaf. A tree holds
  // far more leaves than anything else, so its builders make them here. A
  // leaf constructed directly holds its value on the heap; both behave
  // alike in every other way.
  static CLeafAttribute* New(const CNameId& id, std::string_view text);
  static CLeafAttribute* New(const CNameId& id, double number);
  // A number or a text of exactly those classes goes into the leaf;
  // another value is cloned onto the heap, keeping its own class.
  static CLeafAttribute* New(const CNameId& id, const CValueObj& value);

  const CValueObj* GetMyValue() const override;
  bool SetMyValue(double number) override;
  bool SetMyValue(std::string_view text) override;
  bool SetMyValue(const CValueObj& value) override;
  using CAttribute::SetMyValue;
  CAttribute* Clone() const override;

  // Leaves come from pools of blocks of their sizes (see attribute.cpp).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

 protected:
  // For a leaf whose value lives in its own storage: `own` is that value,
  // already constructed there; the leaf never deletes it.
  struct OwnValue {};
  CLeafAttribute(const CNameId& id, OwnValue) : CAttribute(id) {}
  void SetOwnValue(CValueObj* own) {
    value_ = own;
    value_is_own_ = true;
  }

 private:
  void Init(const CValueObj& value);
  // A value of another kind takes the place of the old one. The old one is
  // kept until the leaf goes, so that a text reference or value pointer a
  // reader fetched earlier stays valid while the tree lives. A value in the
  // leaf's own storage simply stays there (the new one goes on the heap);
  // kind changes are rare (a setting that was a text becomes a number), so
  // values replaced after that live in a side table and a leaf pays only
  // for the flag, which fits in the base class's padding.
  void Replace(CValueObj* value);
  bool has_retired_ = false;
  // `value_` lives in the leaf's own storage (see New), not on the heap.
  bool value_is_own_ = false;
  CValueObj* value_ = nullptr;
};

class CDirectory : public CAttribute {
 public:
  CDirectory() = default;
  explicit CDirectory(std::string_view name) : CAttribute(name) {}
  explicit CDirectory(const char* name) : CAttribute(name) {}
  explicit CDirectory(const std::string& name) : CAttribute(name) {}
  explicit CDirectory(const CNameId& id) : CAttribute(id) {}
  CDirectory(const CDirectory& other) : CAttribute(other), children_(other.children_) {}
  CDirectory& operator=(const CDirectory& other);
  ~CDirectory() override = default;

  CAttribute* const* ChildrenBegin() const override { return children_.begin(); }
  CAttribute* const* ChildrenEnd() const override { return children_.end(); }
  size_t GetChildCount() const override { return children_.Count(); }
  bool IsDirectory() const override { return true; }
  CAttribute* Clone() const override;

  const CAttribute* FindChild(const CNameId& id) const override { return children_.Find(id); }
  CAttribute* FindChild(const CNameId& id) override { return children_.Find(id); }
  CAttribute* AddLeaf(const CNameId& id, const CValueObj& value) override { return children_.AddLeaf(id, value); }
  CAttribute* AddLeaf(const CNameId& id, double number) override { return children_.AddLeaf(id, number); }
  CAttribute* AddLeaf(const CNameId& id, std::string_view text) override { return children_.AddLeaf(id, text); }
  using CAttribute::AddLeaf;
  CAttribute* AddDirectory(const CNameId& id) override { return children_.AddDirectory(id); }
  CAttribute* AddCopy(const CAttribute& node) override { return children_.AddCopy(node); }
  bool DeleteChild(const CNameId& id) override { return children_.Delete(id); }

  bool IsEmpty() const { return children_.IsEmpty(); }
  const CAttributeArray& GetChildren() const { return children_; }

  // Directories come from a pool of blocks of their size, as leaves do.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

 private:
  CAttributeArray children_;
};
