/*
 * Keeps a map from class name to the live prototype of that class, guarded by one mutex, and makes
 * validators from specs. To make one, it checks the spec's type and keys, finds the prototype and
 * asks it to clone itself. The factory only borrows the prototype pointers: each prototype adds
 * itself when built and removes itself when destroyed.
 */
#include "platform/validator/validator_factory.h"

#include "platform/osl/vrn_error.h"

ValidatorFactory* ValidatorFactory::GetInstance() {
  static ValidatorFactory factory;
  return &factory;
}

void ValidatorFactory::Register(const StringValidator* prototype) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto [it, added] = prototypes_.emplace(prototype->GetClassName(), prototype);
  if (!added) {
    VRN_THROW("A prototype of " + prototype->GetClassName() + " is already registered", 0, 12);
  }
}

void ValidatorFactory::Unregister(const StringValidator* prototype) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = prototypes_.find(prototype->GetClassName());
  // Erases only when the stored pointer is this very object, so another object of the same class
  // name cannot remove the registered one.
  if (it != prototypes_.end() && it->second == prototype) prototypes_.erase(it);
}

const StringValidator* ValidatorFactory::FindPrototype(const std::string& class_name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = prototypes_.find(class_name);
  return it == prototypes_.end() ? nullptr : it->second;
}

std::vector<std::string> ValidatorFactory::GetClassNames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& entry : prototypes_) names.push_back(entry.first);
  return names;
}

ref_count<StringValidator> ValidatorFactory::Clone(const ValidatorSpec& spec) const {
  auto type = spec.find(validator_spec::kType);
  if (type == spec.end() || type->second.empty()) {
    VRN_THROW(std::string("Validator spec without \"") + validator_spec::kType + "\"", 0, 12);
  }
  // The empty key may stand. Every other key must be one of the six known ones before the class is
  // looked up, so an unknown key is reported even when the type is unknown too.
  for (const auto& entry : spec) {
    if (!entry.first.empty() && !validator_spec::IsKnownKey(entry.first)) {
      VRN_THROW("Unknown validator key \"" + entry.first + "\"", 0, 12);
    }
  }
  const StringValidator* prototype = FindPrototype(type->second);
  if (!prototype) VRN_THROW("Unknown validator type \"" + type->second + "\"", 0, 12);
  return ref_count<StringValidator>(prototype->Clone(spec).release());
}
