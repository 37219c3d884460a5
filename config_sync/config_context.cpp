#include "config_sync/config_context.h"

#include <exception>
#include <memory>
#include <string_view>

#include "config_sync/config_log.h"
#include "config_sync/strict_mode.h"
#include "platform/osl/log.h"
#include "platform/osl/message.h"
#include "platform/toolkit/locks.h"
#include "platform/toolkit/os_time_and_date.h"
#include "settings/attribute.h"
#include "settings/attribute_file.h"
#include "settings/languages.h"
#include "settings/sys_configuration.h"

namespace {

// One error record: the source at severity 1, raised to 3, the catalog text
// of `id`, then the extra parts.
template <typename... Extras>
void LogContextError(const char* source, std::string_view id, const Extras&... extras) {
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(3) << Message("")[id].Text();
  ((log << extras), ...);
  log << std::flush;
}

// The error details of a store or platform error, in the fixed order.
void LogErrorDetails(const char* source, std::string_view id, const VRNError& error) {
  LogStoreErrorRecord(source, 3, id, error);
}

// The handlers shared by the load and the upload: one record each.
void LogCurrentException(const char* source) {
  try {
    throw;
  } catch (const VRNRBexception& error) {
    LogErrorDetails(source, "ZTLQXS1236E", error);
  } catch (const VRNError& error) {
    LogErrorDetails(source, "ZTLQXS1233E", error);
  } catch (const std::exception& error) {
    LogContextError(source, "ZTLQXS1234E", error.what());
  } catch (...) {
    LogContextError(source, "ZTLQXS1235E");
  }
}

std::string& LastMessagesFilePath() {
  static std::string path;
  return path;
}

os_critical_section& TimeStampsLock() {
  static os_critical_section lock(false);
  return lock;
}

}  // namespace

const std::string& CTamberConfiguration::GetProcessConnectorName() {
  static const std::string name = "qx";
  return name;
}

CTamberConfiguration::CTamberConfiguration() : connection_(0) {}

CTamberConfiguration::~CTamberConfiguration() = default;

void CTamberConfiguration::SetStrictMode() { EnableStrictMode(); }

bool CTamberConfiguration::InitConnection(const std::string& log_name, bool strict) {
  static const char* const kSource = "CTamberConfiguration::InitConnection()";
  if (strict) SetStrictMode();
  try {
    Connect();
  } catch (const VRNError& error) {
    LogContextError(kSource, "ZTLQXS1233E", error.What());
    return false;
  } catch (...) {
    LogContextError(kSource, "ZTLQXS1235E");
    return false;
  }
  if (!log_name.empty()) InitLog(log_name);
  if (!ReloadIfNeeded()) {
    LogContextError(kSource, "ZTLQXS1238E");
    return false;
  }
  return true;
}

void CTamberConfiguration::Connect() {
  VRNRBProcessConnector connector(GetProcessConnectorName());
  connection_ = connector.GetConnection();
  component_id_ = connector.GetComponentID();
  process_configuration_.Load(component_id_, connection_);
  const std::string process_name = process_configuration_.GetProcessName();
  // An empty name leaves the private key without a key (its own record);
  // the first load then fails there.
  private_key_.LoadConfiguration(process_name, connection_);
}

bool CTamberConfiguration::InitLog(const std::string& log_name) {
  static const char* const kSource = "CTamberConfiguration::InitLog()";
  if (!log_name.empty()) log_name_ = log_name;
  try {
    process_configuration_.LoadLogConfiguration(log_name_);
    return true;
  } catch (const VRNError& error) {
    LogContextError(kSource, "ZTLQXS1233E", error.What());
  } catch (...) {
    LogContextError(kSource, "ZTLQXS1437E");
  }
  return false;
}

bool CTamberConfiguration::ReloadIfNeeded() {
  // IsChanged reads the change counter and may throw: it is asked inside
  // the load's own handlers.
  bool due = !loaded_;
  if (!due) {
    try {
      due = private_key_.IsChanged() || IsRefreshDue();
    } catch (...) {
      LogCurrentException("CTamberConfiguration::LoadToSysConfiguration");
      return false;
    }
  }
  if (due) {
    if (!LoadToSysConfiguration()) return false;
    loaded_ = true;
  }
  return true;
}

bool CTamberConfiguration::LoadToSysConfiguration() {
  static const char* const kSource = "CTamberConfiguration::LoadToSysConfiguration";
  std::unique_ptr<CAttribute> copy;
  try {
    // One read transaction: the tree is built from one committed state of
    // the store, whatever another process commits meanwhile.
    VRNRBTransaction read(connection_, VRNRBTransaction::Kind::kRead);
    if (loaded_ && !private_key_.IsChanged() && !IsRefreshDue()) return true;
    CDirectory* current = GetSysConfiguration();
    copy.reset(current->Clone());
    if (!loaded_ || private_key_.IsChanged()) {
      if (!private_key_.LoadToAttribute(*copy)) return false;
    }
    if (!loaded_ || IsRefreshDue()) {
      if (!process_configuration_.LoadSettingsToAttribute(*copy)) return false;
    }
    // An unchanged tree stays in place, with its installation time, so
    // readers keep the tree they hold and derived tables are not rebuilt.
    if (copy->Equals(*current)) return true;
    auto* directory = dynamic_cast<CDirectory*>(copy.get());
    if (!directory) return false;
    copy.release();
    SetSysConfiguration(directory);
    return true;
  } catch (...) {
    LogCurrentException(kSource);
    return false;
  }
}

bool CTamberConfiguration::SaveToFile(const std::string& path) {
  if (!loaded_ && !LoadToSysConfiguration()) return false;
  if (path.empty()) return false;
  const CAttribute& tree = *GetSysConfiguration();
  if (!HasUploadedSettings(tree, "CTamberConfiguration::SaveToFile",
                           "process " + process_configuration_.GetProcessName(), path)) {
    return false;
  }
  // The attribute file is written to a temporary file beside the target and
  // renamed over it only when complete: a failed save keeps the old file.
  return CAttributeFile::SaveToPath(tree, path);
}

bool CTamberConfiguration::UpdateConfigServer(const std::string& path) {
  static const char* const kSource = "CTamberConfiguration::UpdateConfigServer";
  if (path.empty()) return false;
  CDirectory tree;
  if (!CAttributeFile::LoadFromFile(path, tree)) return false;
  try {
    // Both writes belong to one transaction: when either fails, nothing of
    // it reaches the store.
    VRNRBTransaction upload(connection_, VRNRBTransaction::Kind::kWrite);
    if (!private_key_.LoadToCS(tree)) {
      LogContextError(kSource, "ZTLQXS1238E", "qx-private-data");
      return false;
    }
    if (!process_configuration_.LoadSettingsToCS(tree)) {
      LogContextError(kSource, "ZTLQXS1236E", "process configuration items");
      return false;
    }
    upload.Commit();
    return true;
  } catch (...) {
    LogCurrentException(kSource);
    return false;
  }
}

void CTamberConfiguration::LoadMessagesFiles() {
  std::string& last = LastMessagesFilePath();
  std::string path;
  try {
    path = GetMessagesFilePath(GetEmptyNameId());
    if (path.empty() || path == last) return;
    // The path is remembered only once its file is loaded, so that a file
    // that could not be read is tried again on the next call.
    if (SingleMapFileMT::Instance().LoadMap(path)) {
      last = path;
      return;
    }
  } catch (...) {
  }
  CLogMsg log("CTamberConfiguration::LoadMessagesFiles", "", LogSeverity(1));
  log << LogSeverity(3) << "Failed to append message file: " + path << std::flush;
}

void CTamberConfiguration::PurgeTimeStamps() {
  const os_time_and_date now = os_time_and_date::now();
  std::lock_guard<os_critical_section> guard(TimeStampsLock());
  auto& stamps = GetTimeStamps();
  for (auto it = stamps.begin(); it != stamps.end();) {
    if ((now - it->second.time).to_seconds() > 600) {
      it = stamps.erase(it);
    } else {
      ++it;
    }
  }
}

bool CTamberConfiguration::GetItemAttributes(const std::string& item_name,
                                             CItemAttributeMap& attributes) {
  return process_configuration_.GetItemAttributes(item_name, attributes);
}
