/*
 * Defines the ten character validator classes, each from a predicate over code points and a
 * default constructor that hands the set and class name to CharsValidatorOf and registers the
 * object as prototype. Also defines LimitedStringValidator, which counts characters and leaves the
 * rest to an inner validator. Its spec keys are gathered one by one, and the inner validator is
 * built once, in FinishSpec.
 */
#include "platform/validator/validators.h"

#include <algorithm>
#include <string_view>

#include "platform/validator/validator_factory.h"

namespace {

bool IsAsciiAlnum(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

bool IsOneOf(char32_t c, std::u32string_view chars) {
  return chars.find(c) != std::u32string_view::npos;
}

// Not a C0 or C1 control character nor DEL.
bool IsVisual(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

bool PasswordChars(char32_t c) { return c >= 0x21 && c <= 0x7E; }
bool NamesChars(char32_t c) { return IsAsciiAlnum(c) || IsOneOf(c, U" _-."); }
bool HostChars(char32_t c) { return IsAsciiAlnum(c) || IsOneOf(c, U"-.:"); }
bool NumericChars(char32_t c) { return c >= U'0' && c <= U'9'; }
bool PathChars(char32_t c) { return IsVisual(c) && !IsOneOf(c, U"<>\"|?*"); }
bool EmailAddressChars(char32_t c) {
  return IsAsciiAlnum(c) || IsOneOf(c, U"!#$%&'*+-/=?^_`{|}~.@");
}
bool CleanupChars(char32_t c) { return IsVisual(c) && !IsOneOf(c, U"<>&\"'"); }
bool UserChars(char32_t c) { return IsAsciiAlnum(c) || IsOneOf(c, U"_-.@\\"); }

}  // namespace

// #Name makes the class name the exact text of the C++ name, which is what "validator-type" must
// match, case included.
#define VRN_DEFINE_CHARS_VALIDATOR(Name, Set) \
  Name::Name() : CharsValidatorOf<Name>(#Name, &Set) { RegisterPrototype(); }

VRN_DEFINE_CHARS_VALIDATOR(PasswordCharsValidator, PasswordChars)
VRN_DEFINE_CHARS_VALIDATOR(NamesCharsValidator, NamesChars)
VRN_DEFINE_CHARS_VALIDATOR(VisualCharsValidator, IsVisual)
VRN_DEFINE_CHARS_VALIDATOR(HostCharsValidator, HostChars)
VRN_DEFINE_CHARS_VALIDATOR(NumericCharsValidator, NumericChars)
VRN_DEFINE_CHARS_VALIDATOR(PathCharsValidator, PathChars)
VRN_DEFINE_CHARS_VALIDATOR(EmailAddressCharsValidator, EmailAddressChars)
VRN_DEFINE_CHARS_VALIDATOR(CleanupCharsValidator, CleanupChars)
VRN_DEFINE_CHARS_VALIDATOR(UserCharsValidator, UserChars)
VRN_DEFINE_CHARS_VALIDATOR(AlphaNumericCharsValidator, IsAsciiAlnum)

#undef VRN_DEFINE_CHARS_VALIDATOR

LimitedStringValidator::LimitedStringValidator(uint16_t limit, const StringValidator& inner)
    : StringValidator("LimitedStringValidator"), limit_(limit), inner_(inner.Copy()) {
  RegisterPrototype();
}

// The inner validator is copied deeply through Copy, so copies never share it. inner_class_ and
// inner_spec_ start empty, so each clone gathers only its own keys.
LimitedStringValidator::LimitedStringValidator(const LimitedStringValidator& other)
    : StringValidator(other), limit_(other.limit_), inner_(other.inner_->Copy()) {}

std::unique_ptr<StringValidator> LimitedStringValidator::Copy() const {
  return std::make_unique<LimitedStringValidator>(*this);
}

bool LimitedStringValidator::IsValid(std::string_view text) const {
  long chars = CountUtf8Chars(text);
  if (chars < 0) return false;
  // A limit of 0 skips the count check. With limit 3, "abcd" counts 4 and is refused before the
  // inner validator is asked.
  if (limit_ != 0 && chars > limit_) return false;
  return inner_->IsValid(text);
}

void LimitedStringValidator::ApplySpecKey(const std::string& key, const std::string& value) {
  if (key == validator_spec::kCharsLimit) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
      RejectValue(key, "not a number from 0 to 65535");
    }
    // Leading zeros do not change the number ("000005" is 5); what is left
    // must fit in five digits before it is converted.
    const size_t first = std::min(value.find_first_not_of('0'), value.size() - 1);
    // For "000005" the first non-zero digit is at 5, so "5" is kept. For "00000000" there is none,
    // npos is clamped to the last index, and "0" is kept.
    const std::string digits = value.substr(first);
    // Refusing more than five digits here keeps stoul from overflowing on long digit strings.
    // "0065536" passes this check as "65536" and is refused by the range check.
    if (digits.size() > 5) RejectValue(key, "not a number from 0 to 65535");
    unsigned long limit = std::stoul(digits);
    if (limit > 65535) RejectValue(key, "not a number from 0 to 65535");
    limit_ = static_cast<uint16_t>(limit);
  } else if (key == validator_spec::kValidator) {
    if (value.empty()) RejectValue(key, "empty");
    if (value == GetClassName()) RejectValue(key, "cannot wrap itself");
    inner_class_ = value;
  } else if (key == validator_spec::kPattern || key == validator_spec::kAlso ||
             key == validator_spec::kExcept) {
    inner_spec_[key] = value;
  } else {
    RejectKey(key);
  }
}

void LimitedStringValidator::FinishSpec() {
  // The inner validator is made once every key is known, from the set keys
  // alone: a clone of the current inner one (the prototype's), of the
  // default validator, or of the named class's prototype.
  if (inner_class_.empty() && inner_spec_.empty()) return;
  StringValidator plain;
  // Without "set-validator", the set keys go to a clone of the current inner validator. For the
  // prototype in ValidatorPrototypes that is the default validator, which the check below refuses.
  const StringValidator* prototype = inner_.get();
  if (inner_class_ == "StringValidator") {
    prototype = &plain;
  } else if (!inner_class_.empty()) {
    prototype = ValidatorFactory::GetInstance()->FindPrototype(inner_class_);
    if (!prototype) {
      RejectValue(validator_spec::kValidator, "unknown validator type \"" + inner_class_ + "\"");
    }
  }
  // The default inner validator accepts every text and has no character
  // set: set keys need "set-validator" to name a class that has one.
  if (!inner_spec_.empty() && prototype->GetClassName() == plain.GetClassName()) {
    // Map order puts "set-also" before "set-except" before "set-pattern", so the first of these
    // present is the key named in the error.
    RejectValue(inner_spec_.begin()->first,
                "needs \"" + std::string(validator_spec::kValidator) +
                    "\" naming the character validator it applies to");
  }
  ValidatorSpec spec = inner_spec_;
  spec[validator_spec::kType] = prototype->GetClassName();
  // The inner clone applies the set keys with its own ApplySpecKey, so a bad set value is reported
  // under the inner class's name. inner_ is replaced only once that clone succeeds.
  inner_ = prototype->Clone(spec);
}
