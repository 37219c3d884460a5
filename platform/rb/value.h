// A typed value of the configuration store: empty, bool, string, double or
// list of strings.
//
// Text form: "true"/"false", the shortest text that reads back the same
// double ("600", "2.75"), a list joined with ",". Long form: a trimmed
// integer or decimal text, truncated toward zero; an empty or non-numeric
// text throws VRNRBexception. IsEmpty holds for the empty type, an empty
// string and an empty list.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/rb/nocase_string.h"

class VRNRBValue {
 public:
  enum class Type { Empty, Bool, String, Double, List };

  VRNRBValue() = default;
  VRNRBValue(bool value);
  VRNRBValue(const char* text);
  VRNRBValue(const std::string& text);
  VRNRBValue(double value);
  // Integers are held as doubles; these keep VRNRBValue(5) from being
  // ambiguous between bool and double.
  VRNRBValue(int value) : VRNRBValue(static_cast<double>(value)) {}
  VRNRBValue(int64_t value) : VRNRBValue(static_cast<double>(value)) {}
  VRNRBValue(const std::vector<std::string>& list);
  VRNRBValue(const std::list<std::string>& list);

  Type GetType() const { return type_; }
  bool IsEmpty() const;

  // The text form (see above).
  std::string ToString() const;
  operator std::string() const { return ToString(); }
  // The long form (see above); throws VRNRBexception.
  int64_t ToLong() const;
  explicit operator int64_t() const { return ToLong(); }

  bool GetBool() const { return bool_; }
  double GetDouble() const { return double_; }
  const std::string& GetString() const { return text_; }
  const std::vector<std::string>& GetList() const { return list_; }

  // Equal type and equal content.
  friend bool operator==(const VRNRBValue& a, const VRNRBValue& b);
  friend bool operator!=(const VRNRBValue& a, const VRNRBValue& b) { return !(a == b); }

  // Stored form: a type name ("empty", "bool", "string", "double", "list")
  // and a data text. List items are joined with ","; "\," and "\\" stand for
  // a comma and a backslash inside an item.
  static const char* TypeName(Type type);
  static bool TypeFromName(const std::string& name, Type& type);
  std::string StoredData() const;
  // Throws VRNRBexception on data that does not fit the type.
  static VRNRBValue FromStored(Type type, const std::string& data);

  // Helpers shared with the store tool's text format.
  static std::string DoubleToText(double value);
  // A whole finite decimal number, or throws VRNRBexception.
  static double ParseDouble(const std::string& text);
  static std::string JoinList(const std::vector<std::string>& items);
  static std::vector<std::string> SplitList(const std::string& data);

 private:
  Type type_ = Type::Empty;
  bool bool_ = false;
  double double_ = 0;
  std::string text_;
  std::vector<std::string> list_;
};

// Values of one key or object by name, one entry per name whatever its case.
using VRNRBValueMap = std::map<VRNNoCaseString, VRNRBValue>;
