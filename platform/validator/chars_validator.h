// Validators that accept a text when every character of it is in a set:
// the class's own set, or the "set-pattern" of the spec in its place, with
// "set-also" added and "set-except" taken away (the exception wins).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/validator/string_validator.h"

class CharsValidator : public StringValidator {
 public:
  using CharClass = bool (*)(char32_t);

  bool IsValid(std::string_view text) const override;
  bool Accepts(char32_t c) const;

 protected:
  CharsValidator(std::string class_name, CharClass own_set);
  CharsValidator(const CharsValidator&) = default;
  void ApplySpecKey(const std::string& key, const std::string& value) override;

 private:
  using Range = std::pair<char32_t, char32_t>;
  static bool InRanges(const std::vector<Range>& ranges, char32_t c);
  // Sorted, merged ranges from a pattern ("a-z_") or a plain list ("._").
  std::vector<Range> ParseSet(const std::string& key, const std::string& text,
                              bool ranges) const;

  CharClass own_set_;
  bool has_pattern_ = false;
  std::vector<Range> pattern_;
  std::vector<Range> also_;
  std::vector<Range> except_;
};

// Copying through the most derived class, so that a clone keeps its type.
template <typename Self>
class CharsValidatorOf : public CharsValidator {
 public:
  std::unique_ptr<StringValidator> Copy() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }

 protected:
  using CharsValidator::CharsValidator;
};
