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
  process_name_.clear();
  connection_ = connection;
  if (process_name.empty()) {
    CLogMsg log("CRBKeyConfiguration::LoadConfiguration", "", LogSeverity(1));
    log << LogSeverity(3) << Message("")["ZTLQXS1237E"].Text() << std::flush;
    return false;
  }
  process_name_ = process_name;
  // Only opened here: a process that has never written its subtree gets
  // its key with the first write (LoadToCS), so that reading writes nothing.
  FindKey();
  return true;
}

bool CRBKeyConfiguration::FindKey() {
  if (key_) return true;
  if (process_name_.empty()) return false;
  VRNRBRootKey root(RootKeyName(), connection_);
  if (!root.HasSubkey(process_name_)) return false;
  key_ = std::make_unique<VRNRBKey>(root.GetSubkey(process_name_));
  return true;
}

VRNRBKey& CRBKeyConfiguration::OpenOrCreateKey() {
  if (!FindKey()) {
    VRNRBRootKey root(RootKeyName(), connection_);
    key_ = std::make_unique<VRNRBKey>(root.CreateSubkey(process_name_));
  }
  return *key_;
}

bool CRBKeyConfiguration::LoadToAttribute(CAttribute& root) {
  if (process_name_.empty()) return false;
  if (FindKey()) {
    CAttributeVRNRBKeyConverter converter(&connection_);
    converter.KeyToAttribute(*key_, root);
  }
  cached_counter_ = GetCounter();
  return true;
}

bool CRBKeyConfiguration::LoadToCS(const CAttribute& root) {
  if (process_name_.empty()) return false;
  VRNRBKey& key = OpenOrCreateKey();
  CAttributeVRNRBKeyConverter converter(&connection_);
  converter.AttributeToKey(root, key);
  IncrementCounter();
  return true;
}

int CRBKeyConfiguration::GetCounter() {
  if (!FindKey() || !key_->HasSubkey(CounterKeyName())) return -1;
  VRNRBKey counter = key_->GetSubkey(CounterKeyName());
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
  if (process_name_.empty()) return;
  int counter = GetCounter();
  // At the top of the range the counter starts again at 0: it still
  // differs from what any reader has cached.
  int64_t next = counter == INT_MAX ? 0 : static_cast<int64_t>(counter) + 1;
  OpenOrCreateKey().CreateSubkey(CounterKeyName()).SetValue(CounterValueName(), VRNRBValue("i" + ItoA(next)));
}

bool CRBKeyConfiguration::IsChanged() { return GetCounter() != cached_counter_; }
