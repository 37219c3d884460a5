// String validators: each accepts or refuses a text. A validator is made
// from a spec, a map of keys to values:
//
//   "validator-type"  the class to make (its class name, exact case)
//   "set-also"        characters accepted besides the class's own set
//   "set-except"      characters refused even when the set holds them
//   "set-pattern"     replaces the class's own set: characters and ranges
//                     such as "a-z0-9_" ("\" takes the next character as it
//                     is, a "-" first or last is itself)
//   "set-validator"   LimitedStringValidator: the class of the validator it
//                     wraps (default: one that accepts every text)
//   "chars-limit"     LimitedStringValidator: at most this many characters,
//                     0 to 65535, 0 for no limit
//
// An empty key (left by a stray separator in a stored spec) means nothing.
// Any other key, a key the class does not read, or a bad value makes
// cloning fail with a VRNError that says which. Texts are UTF-8; a text that
// is not valid UTF-8 is refused by every validator but the default one.
//
// One object of each validator class, its prototype, is registered with
// ValidatorFactory while it lives; the factory clones validators from it.
// Copies and clones are never prototypes.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

using ValidatorSpec = std::map<std::string, std::string>;

namespace validator_spec {
inline constexpr const char* kType = "validator-type";
inline constexpr const char* kAlso = "set-also";
inline constexpr const char* kExcept = "set-except";
inline constexpr const char* kPattern = "set-pattern";
inline constexpr const char* kValidator = "set-validator";
inline constexpr const char* kCharsLimit = "chars-limit";
// True for the six keys above.
bool IsKnownKey(const std::string& key);
}  // namespace validator_spec

class StringValidator {
 public:
  // The default validator: accepts every text. Not a prototype.
  StringValidator();
  // A copy is never a prototype and keeps the spec it was cloned from.
  StringValidator(const StringValidator& other);
  StringValidator& operator=(const StringValidator&) = delete;
  // A prototype leaves the factory here.
  virtual ~StringValidator();

  const std::string& GetClassName() const { return class_name_; }
  virtual bool IsValid(std::string_view text) const;

  // The spec this validator was cloned from; empty for prototypes and
  // plain copies of them.
  const ValidatorSpec& GetSpec() const { return spec_; }
  bool IsPrototype() const { return prototype_; }

  // A new validator of this class set up from the spec ("validator-type",
  // when present, is not checked here: the factory chose the class by it).
  // Throws VRNError on a key that does not apply or a bad value.
  std::unique_ptr<StringValidator> Clone(const ValidatorSpec& spec) const;
  // A plain copy of the same class.
  virtual std::unique_ptr<StringValidator> Copy() const;

 protected:
  explicit StringValidator(std::string class_name);
  // Registers this object as the prototype of its class. Throws VRNError
  // when the class already has one.
  void RegisterPrototype();
  // Applies the spec's keys (the empty key and "validator-type" are
  // skipped before). The default reads none: every key is refused.
  virtual void ApplySpecKey(const std::string& key, const std::string& value);
  // Called once after every key was applied.
  virtual void FinishSpec() {}
  [[noreturn]] void RejectKey(const std::string& key) const;
  [[noreturn]] void RejectValue(const std::string& key, const std::string& why) const;

 private:
  std::string class_name_;
  ValidatorSpec spec_;
  bool prototype_ = false;
};

// Number of characters of a UTF-8 text, or -1 when it is not valid UTF-8
// (overlong forms, surrogates and values above U+10FFFF are invalid).
long CountUtf8Chars(std::string_view text);
// Decodes a UTF-8 text into code points; false when it is not valid.
bool DecodeUtf8(std::string_view text, std::u32string& out);
