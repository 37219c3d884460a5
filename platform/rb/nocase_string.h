// A name that compares and orders without regard to ASCII case (cmp_nocase)
// while keeping the spelling it was made with. Maps keyed by it hold one
// entry per name whatever its case.
#pragma once

#include <string>
#include <string_view>

#include "platform/osl/strings.h"

class VRNNoCaseString : public std::string {
 public:
  VRNNoCaseString() = default;
  VRNNoCaseString(const char* text) : std::string(text ? text : "") {}
  VRNNoCaseString(const std::string& text) : std::string(text) {}
  VRNNoCaseString(std::string&& text) : std::string(std::move(text)) {}
  explicit VRNNoCaseString(std::string_view text) : std::string(text) {}

  const std::string& str() const { return *this; }

  friend bool operator==(const VRNNoCaseString& a, const VRNNoCaseString& b) {
    return cmp_nocase(a, b) == 0;
  }
  friend bool operator==(const VRNNoCaseString& a, const std::string& b) {
    return cmp_nocase(a, b) == 0;
  }
  friend bool operator==(const VRNNoCaseString& a, const char* b) {
    return cmp_nocase(a, b ? b : "") == 0;
  }
  friend bool operator<(const VRNNoCaseString& a, const VRNNoCaseString& b) {
    return cmp_nocase(a, b) < 0;
  }
};

// For unordered sets and maps keyed by VRNNoCaseString: names equal
// without regard to case hash alike.
struct VRNNoCaseStringHash {
  size_t operator()(const VRNNoCaseString& text) const { return NoCaseHash()(text); }
};
