#include "config_sync/key_converter.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <ostream>

#include "config_sync/config_log.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/key_path.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/rb_error.h"
#include "platform/rb/store.h"

namespace {

const char* const kWalkSource = "CAttributeVRNRBKeyConverter::AddSubAttributes";

// One error record of the walk: the message text, then the details.
void LogWalkError(const char* message_id, const std::string& key_path, const std::string& detail) {
  CLogMsg log(kWalkSource, "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[message_id].Text() << key_path << detail << std::flush;
}

void LogStoreError(const VRNError& error) { LogStoreErrorRecord(kWalkSource, 3, "ZTLQXS1233E", error); }

}  // namespace

VRNRBKey CAttributeVRNRBKeyConverter::OnOwnConnection(const VRNRBKey& key) const {
  if (!connection_ || !connection_->IsConnected() || !key.IsValid() || key.GetConnection() == *connection_) {
    return key;
  }
  return VRNRBKey(*connection_, key.GetKeyPath());
}

void CAttributeVRNRBKeyConverter::KeyToAttribute(const VRNRBKey& key, CAttribute& root) {
  VRNRBKey own;
  try {
    own = OnOwnConnection(key);
  } catch (const VRNError& error) {
    LogStoreError(error);
    return;
  }
  AddSubAttributes(own, root);
}

void CAttributeVRNRBKeyConverter::AttributeToKey(const CAttribute& root, VRNRBKey& key) {
  VRNRBKey own = OnOwnConnection(key);
  AddSubKeys(root, own);
}

std::string CAttributeVRNRBKeyConverter::NumberText(double number) {
  char buffer[64];
  buffer[0] = 'i';
  auto result = std::to_chars(buffer + 1, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::optional<double> CAttributeVRNRBKeyConverter::ParseNumberText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char* first = text.data();
  const char* last = first + text.size();
  double value = 0;
  auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool CAttributeVRNRBKeyConverter::ConvertValue(const CAttribute& node, VRNRBValue& out) {
  const CValueObj* value = node.GetMyValue();
  if (const auto* number = dynamic_cast<const CNumberValue*>(value)) {
    if (!std::isfinite(number->GetNumber())) return false;
    out = VRNRBValue(NumberText(number->GetNumber()));
    return true;
  }
  if (const auto* text = dynamic_cast<const CStringValue*>(value)) {
    std::string stored;
    stored.reserve(text->GetString().size() + 1);
    stored += 's';
    stored += text->GetString();
    out = VRNRBValue(stored);
    return true;
  }
  return false;
}

void CAttributeVRNRBKeyConverter::AddSubKeys(const CAttribute& directory, VRNRBKey& key) {
  VRNRBValueMap values;
  for (const CAttribute* child : directory.Children()) {
    if (!child) continue;
    const std::string& name = child->GetName();
    VRNRBValue value;
    if (ConvertValue(*child, value)) {
      // A later child whose name differs only in case replaces the earlier.
      values.insert_or_assign(VRNNoCaseString(name), std::move(value));
    } else if (child->IsDirectory()) {
      VRNRBKey subkey = key.CreateSubkey(name);
      AddSubKeys(*child, subkey);
    } else {
      // A leaf without a storable value (an error value, a number that is
      // not finite): writing it as a subkey would turn a setting into an
      // empty directory, so it is left out.
      CLogMsg log("CAttributeVRNRBKeyConverter::AddSubKeys", "", LogSeverity(1));
      log << LogSeverity(1) << Message("")["ZTLQXS1226E"].Text() << key.GetKeyPath() << name
          << std::flush;
    }
  }
  if (!values.empty()) key.SetValues(values);
}

namespace {

// The walk of AddSubAttributes on the store's rows: one key's subkeys, then
// its values, each in store order. `names` is the path of `id` (for the
// records); the walk keeps it as it goes down and up.
void AddKeyRows(VRNRBStore& store, int64_t id, std::vector<std::string>& names, CAttribute& directory) {
  try {
    for (const VRNRBStore::Node& node : store.Children(id)) {
      // The store refuses keys deeper than its limit; one made by other
      // means is left out rather than walked as deep as it goes.
      if (names.size() + 1 > static_cast<size_t>(VRNRBStore::kMaxDepth)) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names),
                     "a subkey is deeper than " + std::to_string(VRNRBStore::kMaxDepth) + " levels");
        continue;
      }
      CAttribute* child = node.name.empty() ? nullptr : directory.GetOrCreateDirectory(CNameId(node.name));
      names.push_back(node.name);
      if (!child) {
        // A leaf of that name already stands where the directory belongs.
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names), "the setting of that name is not a directory");
      } else {
        AddKeyRows(store, node.id, names, *child);
      }
      names.pop_back();
    }
    for (const VRNRBStore::Value& value : store.Values(id, VRNRBNs::Values)) {
      const std::string& name = value.name;
      std::string converted;
      const std::string* text = &converted;
      if (value.value.GetType() == VRNRBValue::Type::String) {
        text = &value.value.GetString();
      } else {
        converted = value.value.ToString();
      }
      if (text->empty() || name.empty()) continue;
      bool stored = true;
      if ((*text)[0] == 'i') {
        std::optional<double> number =
            CAttributeVRNRBKeyConverter::ParseNumberText(std::string_view(*text).substr(1));
        if (!number) {
          LogWalkError("ZTLQXS1226E", VRNRBJoinKeyPath(names) + " " + name, *text);
          continue;
        }
        stored = directory.SetChildNumber(CNameId(name), *number);
      } else if ((*text)[0] == 's') {
        stored = directory.SetChildString(CNameId(name), std::string_view(*text).substr(1));
      } else {
        continue;
      }
      if (!stored) {
        LogWalkError("ZTLQXS1238E", VRNRBJoinKeyPath(names) + " " + name, "the setting of that name is a directory");
      }
    }
  } catch (const VRNError& error) {
    LogStoreError(error);
  } catch (const std::exception& error) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), error.what());
  } catch (...) {
    LogWalkError("ZTLQXS1235E", VRNRBJoinKeyPath(names), "unknown error");
  }
}

}  // namespace

void CAttributeVRNRBKeyConverter::AddSubAttributes(const VRNRBKey& key, CAttribute& directory) {
  try {
    // Straight on the store's rows, without a key object per subkey: the
    // whole tree is read once, inside the caller's read transaction.
    if (!key.IsValid()) VRNRB_THROW("the walk of an empty key");
    std::vector<std::string> names = key.GetNames();
    AddKeyRows(key.GetConnection().Store(), key.GetNodeId(), names, directory);
  } catch (const VRNError& error) {
    LogStoreError(error);
  }
}
