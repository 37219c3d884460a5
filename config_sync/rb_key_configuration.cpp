#include "config_sync/rb_key_configuration.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <ostream>

#include "config_sync/key_converter.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/strings.h"
#include "platform/rb/key.h"

const std::string& CRBKeyConfiguration::RootKeyName() {
  static const std::string name = "qx-private-data";
  return name;
}

const std::string& CRBKeyConfiguration::CounterKeyName() {
  static const std::string name = "counter";
  return name;
}

const std::string& CRBKeyConfiguration::CounterValueName() {
  static const std::string name = "value";
  return name;
}

bool CRBKeyConfiguration::LoadConfiguration(const std::string& process_name, const VRNConnection& connection) {
  key_.reset();
  connection_ = connection;
  if (process_name.empty()) {
    CLogMsg log("CRBKeyConfiguration::LoadConfiguration", "", LogSeverity(1));
    log << LogSeverity(3) << Message("")["ZTLQXS1237E"].Text() << std::flush;
    return false;
  }
  VRNRBRootKey root(RootKeyName(), connection_);
  // CreateSubkey opens the key when it exists and creates it otherwise.
  key_ = std::make_unique<VRNRBKey>(root.HasSubkey(process_name) ? root.GetSubkey(process_name)
                                                                 : root.CreateSubkey(process_name));
  return true;
}

bool CRBKeyConfiguration::LoadToAttribute(CAttribute& root) {
  if (!key_) return false;
  CAttributeVRNRBKeyConverter converter(&connection_);
  converter.KeyToAttribute(*key_, root);
  cached_counter_ = GetCounter();
  return true;
}

bool CRBKeyConfiguration::LoadToCS(const CAttribute& root) {
  if (!key_) return false;
  CAttributeVRNRBKeyConverter converter(&connection_);
  converter.AttributeToKey(root, *key_);
  IncrementCounter();
  return true;
}

VRNRBKey CRBKeyConfiguration::CounterKey() {
  return key_->HasSubkey(CounterKeyName()) ? key_->GetSubkey(CounterKeyName())
                                           : key_->CreateSubkey(CounterKeyName());
}

int CRBKeyConfiguration::GetCounter() {
  if (!key_) return -1;
  VRNRBKey counter = CounterKey();
  if (!counter.HasValue(CounterValueName())) return -1;
  std::string text = counter.GetValue(CounterValueName()).ToString();
  // The first character is the type letter ("i"); the rest must be a whole
  // integer in the int range.
  if (text.size() < 2) return -1;
  int value = -1;
  const char* first = text.data() + 1;
  const char* last = text.data() + text.size();
  auto result = std::from_chars(first, last, value);
  if (result.ec != std::errc() || result.ptr != last) return -1;
  return value;
}

void CRBKeyConfiguration::IncrementCounter() {
  if (!key_) return;
  int counter = GetCounter();
  // At the top of the range the counter starts again at 0: it still
  // differs from what any reader has cached.
  int64_t next = counter == INT_MAX ? 0 : static_cast<int64_t>(counter) + 1;
  CounterKey().SetValue(CounterValueName(), VRNRBValue("i" + ItoA(next)));
}

bool CRBKeyConfiguration::IsChanged() { return GetCounter() != cached_counter_; }
