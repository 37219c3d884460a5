/*
 * Implements the base validator that accepts every text, its prototype bookkeeping with
 * ValidatorFactory, and the clone path that subclasses hook into. Clone copies the object through
 * the virtual Copy, hands each spec key to ApplySpecKey in the map's byte order, calls FinishSpec
 * once, and then stores the whole spec. The two UTF-8 helpers at the end decode and count
 * characters for the subclasses.
 */
#include "platform/validator/string_validator.h"

#include "platform/osl/utf8.h"
#include "platform/osl/vrn_error.h"
#include "platform/validator/validator_factory.h"

namespace validator_spec {
bool IsKnownKey(const std::string& key) {
  return key == kType || key == kAlso || key == kExcept || key == kPattern || key == kValidator ||
         key == kCharsLimit;
}
}  // namespace validator_spec

StringValidator::StringValidator() : class_name_("StringValidator") {}

StringValidator::StringValidator(std::string class_name) : class_name_(std::move(class_name)) {}

// The copy sets prototype_ to false, so destroying a copy or a clone never unregisters the
// prototype it came from.
StringValidator::StringValidator(const StringValidator& other)
    : class_name_(other.class_name_), spec_(other.spec_), prototype_(false) {}

StringValidator::~StringValidator() {
  if (prototype_) ValidatorFactory::GetInstance()->Unregister(this);
}

// Register runs first and throws on a class name that is already taken. In that case prototype_
// stays false, and the destructor leaves the existing registration alone.
void StringValidator::RegisterPrototype() {
  ValidatorFactory::GetInstance()->Register(this);
  prototype_ = true;
}

bool StringValidator::IsValid(std::string_view) const { return true; }

std::unique_ptr<StringValidator> StringValidator::Copy() const {
  return std::make_unique<StringValidator>(*this);
}

// The spec is stored only after every key and FinishSpec have succeeded. If anything throws, the
// unique_ptr frees the half set up copy. The stored spec keeps the empty key and "validator-type"
// even though neither was applied.
std::unique_ptr<StringValidator> StringValidator::Clone(const ValidatorSpec& spec) const {
  std::unique_ptr<StringValidator> made = Copy();
  for (const auto& [key, value] : spec) {
    if (key.empty() || key == validator_spec::kType) continue;
    made->ApplySpecKey(key, value);
  }
  made->FinishSpec();
  made->spec_ = spec;
  return made;
}

void StringValidator::ApplySpecKey(const std::string& key, const std::string&) { RejectKey(key); }

void StringValidator::RejectKey(const std::string& key) const {
  VRN_THROW("Validator key \"" + key + "\" does not apply to " + class_name_, 0, 12);
}

void StringValidator::RejectValue(const std::string& key, const std::string& why) const {
  VRN_THROW("Validator key \"" + key + "\" of " + class_name_ + ": " + why, 0, 12);
}

bool DecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    // The three-argument overload returns how many bytes the character at i used, or 0 when they
    // are not valid UTF-8, which ends the loop with false.
    const size_t length = ::DecodeUtf8(text, i, c);
    if (length == 0) return false;
    out.push_back(c);
    i += length;
  }
  return true;
}

long CountUtf8Chars(std::string_view text) {
  std::u32string chars;
  if (!DecodeUtf8(text, chars)) return -1;
  return static_cast<long>(chars.size());
}
