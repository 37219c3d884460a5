/*
 * Implements the value classes and the masking test used when a string value is printed. Each
 * subclass's Assign and IsEqual first downcast the other value and then check its type code, so a
 * mismatch in either leaves the target unchanged or compares unequal. String printing asks
 * IsMaskedName, which checks three fixed leaf names and then a per-thread cache of IsSecretName
 * results for the leaf's id and the directory's id.
 */
#include "settings/value.h"

#include "platform/osl/strings.h"
#include "text/secret_name.h"
#include "text/text_functions.h"

namespace {

// IsSecretName of the id's text, remembered per thread for the ids met
// last (an id's text never changes). A dump asks it for every text leaf and
// for that leaf's directory: the leaves of a record share the directory's
// id, and records of one type name their leaves alike.
bool IsSecretId(const CNameId& id) {
  struct Entry {
    int32_t id = -1;
    bool secret = false;
  };
  // A direct-mapped cache of 256 entries per thread: an id lands at its number modulo 256 and
  // overwrites whatever sat there, so ids 5 and 261 share one entry and asking for them in turn
  // recomputes each time.
  thread_local Entry memo[256];
  const int32_t number = id.GetNumber();
  if (number < 0) return false;  // the empty name
  Entry& entry = memo[static_cast<uint32_t>(number) % 256];
  // The initial id of -1 never equals a non-negative number, so a fresh entry is always filled on
  // its first use.
  if (entry.id != number) {
    entry.secret = IsSecretName(id.GetText());
    entry.id = number;
  }
  return entry.secret;
}

}  // namespace

bool IsMaskedName(const CNameId& leaf_name, const CNameId& directory_name) {
  static const CNameId password("Password");
  static const CNameId new_password("NewPassword");
  static const CNameId confirm("Confirm");
  // The fixed names need no cache lookup; the directory's name is tested only when the leaf's own
  // name is not secret.
  if (leaf_name == password || leaf_name == new_password || leaf_name == confirm) return true;
  return IsSecretId(leaf_name) || IsSecretId(directory_name);
}

CValueObj& CValueObj::Assign(const CValueObj& other) {
  type_ = other.type_;
  return *this;
}
CValueObj* CValueObj::Clone() const { return new CValueObj(type_); }
void CValueObj::AppendAsText(std::string& out, const CNameId&, const CNameId&) const {
  out += "Type(";
  out += ItoA(type_);
  out += ")";
}
// The base class compares type codes only.
bool CValueObj::IsEqual(const CValueObj& other) const { return type_ == other.type_; }

CValueObj& CNumberValue::Assign(const CValueObj& other) {
  const auto* o = dynamic_cast<const CNumberValue*>(&other);
  // Skips self-assignment and any other value whose class or type code differs; the target then
  // keeps its value.
  if (o && o != this && o->GetType() == kNumberValue) {
    number_ = o->number_;
    type_ = kNumberValue;
  }
  return *this;
}
CValueObj* CNumberValue::Clone() const { return new CNumberValue(number_); }
void CNumberValue::AppendAsText(std::string& out, const CNameId&, const CNameId&) const {
  out += DoubleToString(number_);
}
bool CNumberValue::IsEqual(const CValueObj& other) const {
  const auto* o = dynamic_cast<const CNumberValue*>(&other);
  // Plain ==: 0.0 equals -0.0, and NaN equals nothing, not even itself.
  return o && other.GetType() == kNumberValue && number_ == o->number_;
}

CValueObj& CStringValue::Assign(const CValueObj& other) {
  const auto* o = dynamic_cast<const CStringValue*>(&other);
  if (o && o != this && o->GetType() == kStringValue) {
    text_ = o->text_;
    type_ = kStringValue;
  }
  return *this;
}
CValueObj* CStringValue::Clone() const { return new CStringValue(text_); }
void CStringValue::AppendAsText(std::string& out, const CNameId& name,
                                const CNameId& directory_name) const {
  out += '"';
  // A masked name prints kMaskedValue in place of the text; the quotes are added either way.
  out += IsMaskedName(name, directory_name) ? kMaskedValue : std::string_view(text_);
  out += '"';
}
bool CStringValue::IsEqual(const CValueObj& other) const {
  const auto* o = dynamic_cast<const CStringValue*>(&other);
  // StrCmpI yields true for texts that are equal apart from letter case.
  return o && other.GetType() == kStringValue && StrCmpI(text_, o->text_);
}

CValueObj& CErrorValue::Assign(const CValueObj& other) {
  const auto* o = dynamic_cast<const CErrorValue*>(&other);
  if (o && o != this && o->GetType() == kErrorValue) {
    code_ = o->code_;
    type_ = kErrorValue;
  }
  return *this;
}
CValueObj* CErrorValue::Clone() const { return new CErrorValue(code_); }
void CErrorValue::AppendAsText(std::string& out, const CNameId&, const CNameId&) const {
  out += "Error(";
  out += ItoA(code_);
  out += ")";
}
bool CErrorValue::IsEqual(const CValueObj& other) const {
  const auto* o = dynamic_cast<const CErrorValue*>(&other);
  return o && other.GetType() == kErrorValue && code_ == o->code_;
}

const CErrorValue& CErrorValue::GetInstance() {
  // Never deleted, so every reference handed out stays valid until the process exits.
  static const CErrorValue* shared = new CErrorValue(0);  // lives to the end
  return *shared;
}
