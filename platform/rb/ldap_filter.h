// Search filters in the RFC 4515 text form: "(&...)", "(|...)", "(!...)",
// equality "(a=v)", presence "(a=*)" and substrings "(a=x*y*z)", with
// "\XX" escapes in values. Attribute names and values match without regard
// to ASCII case. Parsing a malformed filter throws VRNRBexception.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VRNRBFilter {
 public:
  // Gives an attribute's value, or nullopt when the attribute is absent.
  using Lookup = std::function<std::optional<std::string>(std::string_view attribute)>;

  explicit VRNRBFilter(std::string_view text);
  bool Matches(const Lookup& lookup) const;
  // True for a filter that matches everything that has the attribute.
  bool IsPresence(std::string_view attribute) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
};

// Glob match with "*" standing for any run of characters, without regard
// to ASCII case.
bool VRNRBWildcardMatch(std::string_view pattern, std::string_view text);
