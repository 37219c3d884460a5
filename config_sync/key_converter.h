// Copies a settings tree into a configuration-store key and back.
//
// A directory is a subkey of the same name, a number or string leaf a value
// on its directory's key. Value texts: "i" and the number's shortest text
// that reads back as the same double ("i600", "i2.75", "i5e-05"), or "s"
// and the string ("s" alone for the empty string). Reading turns "i" values
// back into the same number and "s" values into the same string; other
// values are skipped.
//
// Key to tree: subkeys first, then values, each in store order; existing
// leaves get the new value in place, missing ones are appended. Errors of
// the store end the walk of one key with one log record; the enclosing
// walk goes on. Tree to key: a key's values are written with one SetValues
// after all of its subkeys; nothing is ever deleted. Errors of the store
// leave to the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rb/connection.h"
#include "platform/rb/key.h"
#include "platform/rb/value.h"
#include "settings/attribute.h"

class CAttributeVRNRBKeyConverter {
 public:
  // The connection keys are opened on; it must outlive the converter.
  explicit CAttributeVRNRBKeyConverter(const VRNConnection* connection) : connection_(connection) {}

  // Both work through the converter's connection: a key opened on another
  // connection is opened again on it by its path, so that every read and
  // write joins that connection's transaction.
  void KeyToAttribute(const VRNRBKey& key, CAttribute& root);
  void AttributeToKey(const CAttribute& root, VRNRBKey& key);

  // The stored form of the node's own value: true for a number leaf with a
  // finite number and for a string leaf; false for anything else (a
  // directory, an error value, a number that is not finite).
  static bool ConvertValue(const CAttribute& node, VRNRBValue& out);

  // The number of an "i" value's text after the "i": the whole text must
  // be one decimal number that fits a double. Nothing otherwise.
  static std::optional<double> ParseNumberText(std::string_view text);
  // "i" followed by the shortest round-trip text of the number.
  static std::string NumberText(double number);

  void AddSubKeys(const CAttribute& directory, VRNRBKey& key);
  void AddSubAttributes(const VRNRBKey& key, CAttribute& directory);

  // For tests: the whole-subtree read fails, as a store error would, when
  // it is about to take step number `step` (counted from 0; each key and
  // each value read is a step); -1 (the default) never. The key-by-key
  // walk then reads what the whole-subtree read did not.
  static void FailSubtreeReadAtStep(int64_t step);

 private:
  VRNRBKey OnOwnConnection(const VRNRBKey& key) const;
  const VRNConnection* connection_;
};
