// The validator classes. Each default-constructed object (and the
// LimitedStringValidator built from a limit and an inner validator) is the
// prototype of its class and registered with ValidatorFactory while it
// lives. What each accepts (every one accepts the empty text):
//
//   PasswordCharsValidator      visible ASCII, "!" to "~" (no blank)
//   NamesCharsValidator         ASCII letters and digits, blank, "_", "-", "."
//   VisualCharsValidator        every character but control characters
//   HostCharsValidator          ASCII letters and digits, "-", ".", ":"
//   NumericCharsValidator       the digits 0 to 9
//   PathCharsValidator          visual characters but < > " | ? *
//   LimitedStringValidator      at most "chars-limit" characters (0: no
//                               limit) that its inner validator accepts
//   EmailAddressCharsValidator  ASCII letters and digits and
//                               ! # $ % & ' * + - / = ? ^ _ ` { | } ~ . @
//   CleanupCharsValidator       visual characters but < > & " '
//   UserCharsValidator          ASCII letters and digits, "_", "-", ".", "@", "\"
//   AlphaNumericCharsValidator  ASCII letters and digits
//
// The character validators take "set-pattern", "set-also" and
// "set-except"; LimitedStringValidator takes "chars-limit" and
// "set-validator" and hands the three set keys to its inner validator.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/validator/chars_validator.h"

#define VRN_CHARS_VALIDATOR(Name)                        \
  class Name final : public CharsValidatorOf<Name> {     \
   public:                                               \
    Name();                                              \
    Name(const Name&) = default;                         \
  }

VRN_CHARS_VALIDATOR(PasswordCharsValidator);
VRN_CHARS_VALIDATOR(NamesCharsValidator);
VRN_CHARS_VALIDATOR(VisualCharsValidator);
VRN_CHARS_VALIDATOR(HostCharsValidator);
VRN_CHARS_VALIDATOR(NumericCharsValidator);
VRN_CHARS_VALIDATOR(PathCharsValidator);
VRN_CHARS_VALIDATOR(EmailAddressCharsValidator);
VRN_CHARS_VALIDATOR(CleanupCharsValidator);
VRN_CHARS_VALIDATOR(UserCharsValidator);
VRN_CHARS_VALIDATOR(AlphaNumericCharsValidator);

#undef VRN_CHARS_VALIDATOR

class LimitedStringValidator final : public StringValidator {
 public:
  // The prototype: the limit and a copy of the inner validator.
  LimitedStringValidator(uint16_t limit, const StringValidator& inner);
  LimitedStringValidator(const LimitedStringValidator& other);

  bool IsValid(std::string_view text) const override;
  std::unique_ptr<StringValidator> Copy() const override;

  uint16_t GetLimit() const { return limit_; }
  const StringValidator& GetInner() const { return *inner_; }

 protected:
  void ApplySpecKey(const std::string& key, const std::string& value) override;
  void FinishSpec() override;

 private:
  uint16_t limit_;
  std::unique_ptr<StringValidator> inner_;
  std::string inner_class_;
  ValidatorSpec inner_spec_;
};

// One prototype of each of the eleven classes, built in this order and
// destroyed in the reverse order: what a program keeps alive while it
// clones validators. The LimitedStringValidator is built from the limit 0
// and a temporary default StringValidator.
struct ValidatorPrototypes {
  PasswordCharsValidator password;
  NamesCharsValidator names;
  VisualCharsValidator visual;
  HostCharsValidator host;
  NumericCharsValidator numeric;
  PathCharsValidator path;
  LimitedStringValidator limited{0, StringValidator()};
  EmailAddressCharsValidator email;
  CleanupCharsValidator cleanup;
  UserCharsValidator user;
  AlphaNumericCharsValidator alphanumeric;
};
