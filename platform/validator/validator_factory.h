// The registry of validator prototypes, one per class name, and the maker
// of validators from specs. Prototypes register and deregister themselves
// (StringValidator); the factory never owns them.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/validator/ref_count.h"
#include "platform/validator/string_validator.h"

class ValidatorFactory {
 public:
  static ValidatorFactory* GetInstance();

  // A validator of the class the spec's "validator-type" names, cloned
  // from that class's prototype and set up from the spec. A missing or
  // unknown type, an unknown key, a key the class does not read or a bad
  // value throws VRNError (code 0, severity 12).
  ref_count<StringValidator> Clone(const ValidatorSpec& spec) const;

  // The registered prototype of the class, or null.
  const StringValidator* FindPrototype(const std::string& class_name) const;
  // The registered class names in byte order.
  std::vector<std::string> GetClassNames() const;

 private:
  friend class StringValidator;
  ValidatorFactory() = default;
  void Register(const StringValidator* prototype);
  void Unregister(const StringValidator* prototype);

  mutable std::mutex mutex_;
  std::map<std::string, const StringValidator*> prototypes_;
};
