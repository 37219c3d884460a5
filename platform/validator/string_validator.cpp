#include "platform/validator/string_validator.h"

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

StringValidator::StringValidator(const StringValidator& other)
    : class_name_(other.class_name_), spec_(other.spec_), prototype_(false) {}

StringValidator::~StringValidator() {
  if (prototype_) ValidatorFactory::GetInstance()->Unregister(this);
}

void StringValidator::RegisterPrototype() {
  ValidatorFactory::GetInstance()->Register(this);
  prototype_ = true;
}

bool StringValidator::IsValid(std::string_view) const { return true; }

std::unique_ptr<StringValidator> StringValidator::Copy() const {
  return std::make_unique<StringValidator>(*this);
}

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
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t c;
    int extra;
    char32_t min;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F; extra = 1; min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F; extra = 2; min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07; extra = 3; min = 0x10000;
    } else {
      return false;
    }
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += extra + 1;
  }
  return true;
}

long CountUtf8Chars(std::string_view text) {
  std::u32string chars;
  if (!DecodeUtf8(text, chars)) return -1;
  return static_cast<long>(chars.size());
}
