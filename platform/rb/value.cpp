/*
 * Converts store values between their typed form and three text forms: a display text, a long
 * integer, and a stored pair of type name plus data text. Every parse goes through ParseDouble and
 * TruncateToLong, which throw VRNRBexception on bad input. StoredData and FromStored are inverses,
 * with JoinList and SplitList escaping list items so that commas inside items survive. Each
 * constructor sets the type and one member; the other members keep their defaults.
 */
#include "platform/rb/value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rb/rb_error.h"

VRNRBValue::VRNRBValue(bool value) : type_(Type::Bool), bool_(value) {}
// A null pointer becomes an empty string value, not the empty type.
VRNRBValue::VRNRBValue(const char* text) : type_(Type::String), text_(text ? text : "") {}
VRNRBValue::VRNRBValue(const std::string& text) : type_(Type::String), text_(text) {}
VRNRBValue::VRNRBValue(double value) : type_(Type::Double), double_(value) {}
VRNRBValue::VRNRBValue(const std::vector<std::string>& list) : type_(Type::List), list_(list) {}
VRNRBValue::VRNRBValue(const std::list<std::string>& list)
    : type_(Type::List), list_(list.begin(), list.end()) {}

// A false bool and 0.0 are not empty, because only the empty type, empty text and empty list
// count.
bool VRNRBValue::IsEmpty() const {
  switch (type_) {
    case Type::Empty: return true;
    case Type::String: return text_.empty();
    case Type::List: return list_.empty();
    default: return false;
  }
}

std::string VRNRBValue::DoubleToText(double value) {
  char buffer[64];
  // With no format argument, to_chars writes the shortest text that reads back the same double, so
  // 600.0 gives "600" and -0.0 gives "-0".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

double VRNRBValue::ParseDouble(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  // Only spaces and tabs are trimmed, so an all-blank text such as "  " lands here.
  if (begin == std::string::npos) VRNRB_THROW("an empty text is not a number");
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  // Only plain decimal forms: a sign, digits, a point, an exponent.
  char c = *first == '+' || *first == '-' ? (last - first > 1 ? first[1] : '\0') : *first;
  if (!((c >= '0' && c <= '9') || c == '.')) {
    VRNRB_THROW("\"" + text + "\" is not a number");
  }
  // from_chars does not take a leading '+', so it is skipped here.
  if (*first == '+') ++first;
  double value = 0;
  auto result = std::from_chars(first, last, value);
  // ptr != last rejects trailing text, as in "12abc". An overflow such as "1e400" sets ec.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
    VRNRB_THROW("\"" + text + "\" is not a number");
  }
  return value;
}

// Unlike StoredData, list items are joined without escaping, so this text cannot be split back
// reliably.
std::string VRNRBValue::ToString() const {
  switch (type_) {
    case Type::Empty: return "";
    case Type::Bool: return bool_ ? "true" : "false";
    case Type::String: return text_;
    case Type::Double: return DoubleToText(double_);
    case Type::List: {
      std::string out;
      for (size_t i = 0; i < list_.size(); ++i) {
        if (i) out += ',';
        out += list_[i];
      }
      return out;
    }
  }
  return "";
}

static int64_t TruncateToLong(double value, const std::string& shown) {
  double truncated = std::trunc(value);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
    VRNRB_THROW("\"" + shown + "\" is out of the range of a long");
  }
  return static_cast<int64_t>(truncated);
}

int64_t VRNRBValue::ToLong() const {
  // A double skips the text parse, and the error shows its shortest text.
  if (type_ == Type::Double) return TruncateToLong(double_, DoubleToText(double_));
  std::string text = ToString();
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  // An empty or blank text skips to ParseDouble, which throws.
  if (begin != std::string::npos) {
    // Whole integers are read exactly, beyond the precision of a double.
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (*first == '+') ++first;
    int64_t whole = 0;
    auto result = std::from_chars(first, last, whole);
    // "9007199254740993" is returned exactly here, although a double would hold it as ...992.
    // "2.75" stops at the point, fails this check and falls through.
    if (result.ec == std::errc() && result.ptr == last) return whole;
  }
  // Non-integer texts and integers too large for int64 reach this line. "2.75" gives 2, and
  // "99999999999999999999" parses as 1e20 and throws.
  return TruncateToLong(ParseDouble(text), text);
}

bool operator==(const VRNRBValue& a, const VRNRBValue& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case VRNRBValue::Type::Empty: return true;
    case VRNRBValue::Type::Bool: return a.bool_ == b.bool_;
    case VRNRBValue::Type::String: return a.text_ == b.text_;
    // The comparison is numeric, so -0.0 equals 0.0.
    case VRNRBValue::Type::Double: return a.double_ == b.double_;
    case VRNRBValue::Type::List: return a.list_ == b.list_;
  }
  return false;
}

const char* VRNRBValue::TypeName(Type type) {
  switch (type) {
    case Type::Empty: return "empty";
    case Type::Bool: return "bool";
    case Type::String: return "string";
    case Type::Double: return "double";
    case Type::List: return "list";
  }
  return "empty";
}

// Matching is case-sensitive, and type is left untouched when no name matches.
bool VRNRBValue::TypeFromName(const std::string& name, Type& type) {
  static const Type kTypes[] = {Type::Empty, Type::Bool, Type::String, Type::Double, Type::List};
  for (Type t : kTypes) {
    if (name == TypeName(t)) {
      type = t;
      return true;
    }
  }
  return false;
}

std::string VRNRBValue::JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    for (char c : items[i]) {
      // Each comma or backslash inside an item is preceded by a backslash, so {"a,b", "c"} becomes
      // "a\,b,c".
      if (c == ',' || c == '\\') out += '\\';
      out += c;
    }
  }
  return out;
}

std::vector<std::string> VRNRBValue::SplitList(const std::string& data) {
  std::vector<std::string> items;
  // Empty data yields an empty list, not one empty item.
  if (data.empty()) return items;
  std::string item;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    // Only "\," and "\\" are escapes. A backslash before any other character is kept as it is.
    if (c == '\\' && i + 1 < data.size() && (data[i + 1] == ',' || data[i + 1] == '\\')) {
      item += data[++i];
    } else if (c == ',') {
      // A trailing comma, as in "a,", leaves an empty last item: {"a", ""}.
      items.push_back(std::move(item));
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(std::move(item));
  return items;
}

std::string VRNRBValue::StoredData() const {
  switch (type_) {
    case Type::Empty: return "";
    case Type::Bool: return bool_ ? "true" : "false";
    case Type::String: return text_;
    case Type::Double: return DoubleToText(double_);
    case Type::List: return JoinList(list_);
  }
  return "";
}

VRNRBValue VRNRBValue::FromStored(Type type, const std::string& data) {
  switch (type) {
    case Type::Empty: return VRNRBValue();
    case Type::Bool:
      if (data == "true") return VRNRBValue(true);
      if (data == "false") return VRNRBValue(false);
      // Only the exact lowercase words are accepted, so "yes" and "True" throw.
      VRNRB_THROW("\"" + data + "\" is not a bool (true or false)");
    case Type::String: return VRNRBValue(data);
    // Surrounding spaces or tabs are allowed, but "1,5" throws because the comma is trailing text.
    case Type::Double: return VRNRBValue(ParseDouble(data));
    case Type::List: return VRNRBValue(SplitList(data));
  }
  return VRNRBValue();
}
