// Variable substitution in a pattern text.
//
// A variable is written "$(name)" inside the pattern. Resolve replaces each
// such reference to a defined variable by the variable's value; a reference
// to an undefined variable, a "$(" without its ")" and "$()" stay as
// written. Names compare exactly, letter case included.
//
// Resolve(false) makes one pass: inserted values are not searched again, so
// a value that holds "$(x)" comes out as it is. Resolve(true) also resolves
// references inside inserted values, up to kMaxDepth levels, which stops a
// variable that refers to itself.
#pragma once

#include <map>
#include <string>
#include <string_view>

class VRNAutoEditString {
 public:
  explicit VRNAutoEditString(std::string pattern = "") : pattern_(std::move(pattern)) {}
  virtual ~VRNAutoEditString() = default;
  VRNAutoEditString(const VRNAutoEditString&) = default;
  VRNAutoEditString& operator=(const VRNAutoEditString&) = default;

  // Defines a variable or replaces its value.
  void AddVariable(const std::string& name, const std::string& value);
  std::string Resolve(bool recursive = false) const;

  const std::string& Pattern() const { return pattern_; }
  const std::map<std::string, std::string>& Variables() const { return variables_; }

  static constexpr int kMaxDepth = 16;

 protected:
  // Derived classes may replace the pattern that Resolve works on.
  std::string pattern_;

 private:
  std::string ResolveText(std::string_view text, int depth) const;
  std::map<std::string, std::string> variables_;
};
