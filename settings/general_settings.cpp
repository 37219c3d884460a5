/*
 * Defines the key-path accessors and typed getters declared in the header. Two X-macro lists
 * expand into one id accessor per key word and one path accessor per leaf of User.GeneralSettings;
 * each path is a function-local static built on its first call. A few paths outside that directory
 * are spelled out by hand. The getters pass their path to the settings access layer, which decides
 * the defaults and whether a missing leaf writes a record.
 */
#include "settings/general_settings.h"

#include "settings/attribute.h"
#include "settings/settings_access.h"

// For example, QxHost expands into QxHostId, which returns the id of the word QxHost.
#define VRN_DEFINE_ID(word) VRN_NAME_ID_ACCESSOR(word##Id, #word)
VRN_GENERAL_SETTING_IDS(VRN_DEFINE_ID)
#undef VRN_DEFINE_ID

const CNamePath& GeneralSettingsPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(GeneralSettingsId());
  return path;
}

// The key word of Language is "language"; every other leaf is named as its
// accessor.
namespace {
const char* KeyWord(const char* setting) {
  // The comparison is on the text, so only the exact word Language is replaced.
  return std::string_view(setting) == "Language" ? "language" : setting;
}
}  // namespace

// Each expansion defines one accessor, for example QxPortPath for User.GeneralSettings.QxPort; its
// static is built once, and the test checks this by comparing addresses.
#define VRN_DEFINE_PATH(setting)                                                          \
  const CNamePath& setting##Path() {                                                      \
    static const CNamePath path = CNamePath(GeneralSettingsPath()).Add(KeyWord(#setting)); \
    return path;                                                                          \
  }
VRN_GENERAL_SETTING_PATHS(VRN_DEFINE_PATH)
#undef VRN_DEFINE_PATH

const CNamePath& ReportListMaxSizePath() {
  static const CNamePath path = CNamePath(UserPath()).Add(ReportListId()).Add(MaxSizeId());
  return path;
}
const CNamePath& ReportMaxSizePath() {
  static const CNamePath path = CNamePath(UserPath()).Add(ReportId()).Add(MaxSizeId());
  return path;
}
const CNamePath& IdxMaxValuePath() {
  static const CNamePath path = CNamePath(UserPath()).Add(IndexId()).Add(IdxMaxValueId());
  return path;
}
const CNamePath& DebuggingModePath() {
  // DebuggingMode has no id accessor, so its word is added as text.
  static const CNamePath path = CNamePath(UserPath()).Add(ReportId()).Add("DebuggingMode");
  return path;
}

namespace {
// Kind "int": the stored number truncated toward zero (0 and one record
// when missing).
int IntSetting(const CNamePath& path) { return ClampToInt32(GetSettingNumber(path)); }
}  // namespace

int GetLogInfoLevel() { return IntSetting(LogInfoLevelPath()); }
const std::string& GetAuditHost() { return GetSettingString(AuditHostPath()); }
int GetAuditPort() { return IntSetting(AuditPortPath()); }
int GetMaxAttrCacheSize() { return IntSetting(MaxAttrCacheSizePath()); }
int GetMaxReportCacheSize() { return IntSetting(MaxReportCacheSizePath()); }
// The OrEmpty call gives the empty text without a record when the leaf is missing, unlike
// GetSettingString.
const std::string& GetQxHost() { return GetSettingStringOrEmpty(QxHostPath()); }
// Defaulted getters go through GetSettingInt; the tests show that a stored 0 or a text value also
// yields the default, with no record.
int GetQxPort() { return GetSettingInt(QxPortPath(), 7777); }
const std::string& GetQxSecuredHost() { return GetSettingStringOrEmpty(QxSecuredHostPath()); }
int GetQxSecuredPort() { return GetSettingInt(QxSecuredPortPath(), 7778); }
bool GetProtectedAccess() { return GetSettingFlag(ProtectedAccessPath()); }
int GetRequestThreads() { return GetSettingInt(RequestThreadsPath(), 100); }
int GetStrTableSize() { return GetSettingInt(StrTableSizePath(), 0); }
int GetThreadPoolUpperLimit() { return GetSettingInt(ThreadPoolUpperLimitPath(), 0); }
int GetCSRefreshTime() { return GetSettingInt(CSRefreshTimePath(), 5); }
int GetTemplatesRefreshTime() { return GetSettingInt(TemplatesRefreshTimePath(), 600); }
const std::string& GetCurrentDateFormat() { return GetSettingString(CurrentDateFormatPath()); }
char GetCurrentDateSeparator() {
  const std::string& text = GetSettingString(CurrentDateSeparatorPath());
  // For example, a stored -/ gives the character -, and the empty text gives the NUL character.
  return text.empty() ? '\0' : text[0];
}
const std::string& GetCurrentDisplayDateFormat() {
  return GetSettingString(CurrentDisplayDateFormatPath());
}
const std::string& GetCurrentTimeFormat() { return GetSettingString(CurrentTimeFormatPath()); }
int GetCurrentTwoDigitYearAnchor() { return IntSetting(CurrentTwoDigitYearAnchorPath()); }
bool GetUsingSSL() { return GetSettingFlag(UsingSSLPath()); }
const std::string& GetSSLCipher() { return GetSettingString(SSLCipherPath()); }
const std::string& GetSSLIdentity() { return GetSettingString(SSLIdentityPath()); }
const std::string& GetSSLLogLevel() { return GetSettingString(SSLLogLevelPath()); }
const std::string& GetSSLProtocol() { return GetSettingString(SSLProtocolPath()); }
const std::string& GetSSLSecurityLevel() { return GetSettingString(SSLSecurityLevelPath()); }
const std::string& GetPublicKeyFilename() { return GetSettingString(PublicKeyFilenamePath()); }

int GetReportListMaxSize() { return IntSetting(ReportListMaxSizePath()); }
// The int is stored as a number leaf, replacing any text held there before.
void SetReportListMaxSize(int size) { SetSettingNumber(ReportListMaxSizePath(), size); }
int GetReportMaxSize() { return IntSetting(ReportMaxSizePath()); }
void SetReportMaxSize(int size) { SetSettingNumber(ReportMaxSizePath(), size); }
int GetIdxMaxValue() { return IntSetting(IdxMaxValuePath()); }
bool GetDebuggingMode() { return GetSettingFlag(DebuggingModePath()); }
