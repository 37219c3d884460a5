// The general settings of a Quillex process (User.GeneralSettings) and its
// request limits, each with its key-path accessor and, where it has one,
// its getter with the kind and default of the settings access layer.
#pragma once

#include <string>

#include "settings/name_path.h"
#include "settings/name_table.h"

// Key words.
#define VRN_GENERAL_SETTING_IDS(X)                                                          \
  X(GeneralSettings) X(QxHost) X(QxPort) X(ProxyAddress) X(ProxyPort) X(QxSecuredHost)      \
  X(QxSecuredPort) X(ProtectedAccess) X(RequestThreads) X(StrTableSize) X(CurrentDateFormat) \
  X(CurrentDateSeparator) X(CurrentTimeFormat) X(CurrentDisplayDateFormat)                  \
  X(CurrentTwoDigitYearAnchor) X(UsingSSL) X(SSLCipher) X(SSLIdentity) X(SSLLogLevel)        \
  X(SSLProtocol) X(SSLSecurityLevel) X(PublicKeyFilename) X(ReportList) X(Report) X(MaxSize) \
  X(Index) X(IdxMaxValue)

#define VRN_DECLARE_ID(word) const CNameId& word##Id();
VRN_GENERAL_SETTING_IDS(VRN_DECLARE_ID)
#undef VRN_DECLARE_ID

// Leaves of User.GeneralSettings: accessor name and key word.
#define VRN_GENERAL_SETTING_PATHS(X)                                                     \
  X(LogInfoLevel) X(AuditHost) X(AuditPort) X(MaxAttrCacheSize) X(MaxReportCacheSize)    \
  X(QxHost) X(QxPort) X(ProxyAddress) X(ProxyPort) X(QxSecuredHost) X(QxSecuredPort)     \
  X(ProtectedAccess) X(RequestThreads) X(StrTableSize) X(ThreadPoolUpperLimit)           \
  X(CSRefreshTime) X(TemplatesRefreshTime) X(Language) X(CurrentDateFormat)              \
  X(CurrentDateSeparator) X(CurrentDisplayDateFormat) X(CurrentTimeFormat)               \
  X(CurrentTwoDigitYearAnchor) X(FolderTreeView) X(ShowExportDefinitionIcons)            \
  X(ReportsTarget) X(UseFreezeTitles) X(UsingSSL) X(SSLCipher) X(SSLIdentity)            \
  X(SSLLogLevel) X(SSLProtocol) X(SSLSecurityLevel) X(PublicKeyFilename)

#define VRN_DECLARE_PATH(setting) const CNamePath& setting##Path();
VRN_GENERAL_SETTING_PATHS(VRN_DECLARE_PATH)
#undef VRN_DECLARE_PATH

const CNamePath& GeneralSettingsPath();
const CNamePath& ReportListMaxSizePath();  // User.ReportList.MaxSize
const CNamePath& ReportMaxSizePath();      // User.Report.MaxSize
const CNamePath& IdxMaxValuePath();        // User.Index.IdxMaxValue
const CNamePath& DebuggingModePath();      // User.Report.DebuggingMode

// Getters: text kinds return references into the current tree.
int GetLogInfoLevel();
const std::string& GetAuditHost();
int GetAuditPort();
int GetMaxAttrCacheSize();
int GetMaxReportCacheSize();
const std::string& GetQxHost();          // no record when missing
int GetQxPort();                         // default 7777
const std::string& GetQxSecuredHost();   // no record when missing
int GetQxSecuredPort();                  // default 7778
bool GetProtectedAccess();
int GetRequestThreads();                 // default 100
int GetStrTableSize();                   // default 0
int GetThreadPoolUpperLimit();           // default 0
int GetCSRefreshTime();                  // default 5
int GetTemplatesRefreshTime();           // default 600
const std::string& GetCurrentDateFormat();
char GetCurrentDateSeparator();          // first character, 0 when empty
const std::string& GetCurrentDisplayDateFormat();
const std::string& GetCurrentTimeFormat();
int GetCurrentTwoDigitYearAnchor();
bool GetUsingSSL();
const std::string& GetSSLCipher();
const std::string& GetSSLIdentity();
const std::string& GetSSLLogLevel();
const std::string& GetSSLProtocol();
const std::string& GetSSLSecurityLevel();
const std::string& GetPublicKeyFilename();

int GetReportListMaxSize();
void SetReportListMaxSize(int size);
int GetReportMaxSize();
void SetReportMaxSize(int size);
int GetIdxMaxValue();
bool GetDebuggingMode();
