/*
 * Tests the general-setting paths and getters against installed trees: the lower-cased dotted form
 * of each path, the defaults and record counts on an empty tree, and the conversions applied to
 * stored values. Each table row runs its getter under its own log capture, so a row states both
 * the text result and how many records that one call wrote.
 */
#include "settings/general_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/osl/log_capture.h"
#include "settings/attribute.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"

namespace {

// Deletes each value right after SetValue, so the callers' new expressions leave nothing behind;
// the returned root is passed to SetSysConfiguration.
CDirectory* Tree(const std::vector<std::pair<const char*, CValueObj*>>& leaves) {
  auto* root = new CDirectory();
  for (auto& [path, value] : leaves) {
    root->SetValue(CNamePath(path), *value, true);
    delete value;
  }
  return root;
}

struct Row {
  const char* what;
  std::function<std::string()> get;
  std::string want;
  // The number of records the getter is expected to write during its own call.
  size_t records;
};

void Check(const std::vector<Row>& rows) {
  for (const auto& r : rows) {
    LogCapture log;
    EXPECT_EQ(r.get(), r.want) << r.what;
    EXPECT_EQ(log.Count(), r.records) << r.what;
  }
}

// Captureless lambdas: S returns the text result and N returns the number as decimal text, so
// every row compares strings.
#define S(expr) [] { return std::string(expr); }
#define N(expr) [] { return std::to_string(expr); }

}  // namespace

TEST(GeneralSettings, PathsAreLowerCaseDottedKeys) {
  EXPECT_EQ(GeneralSettingsPath().ToString(), "user.generalsettings");
  EXPECT_EQ(QxHostPath().ToString(), "user.generalsettings.qxhost");
  EXPECT_EQ(LanguagePath().ToString(), "user.generalsettings.language");
  EXPECT_EQ(ReportListMaxSizePath().ToString(), "user.reportlist.maxsize");
  EXPECT_EQ(IdxMaxValuePath().ToString(), "user.index.idxmaxvalue");
  EXPECT_EQ(DebuggingModePath().ToString(), "user.report.debuggingmode");
  EXPECT_EQ(&QxPortPath(), &QxPortPath());  // built once
}

TEST(GeneralSettings, MissingSettingsGiveTheirDefaults) {
  // An empty root, so every leaf is missing.
  SetSysConfiguration(new CDirectory());
  Check({
      {"QxHost", S(GetQxHost()), "", 0},
      {"AuditHost", S(GetAuditHost()), "", 1},
      {"QxPort", N(GetQxPort()), "7777", 0},
      {"QxSecuredPort", N(GetQxSecuredPort()), "7778", 0},
      {"RequestThreads", N(GetRequestThreads()), "100", 0},
      {"StrTableSize", N(GetStrTableSize()), "0", 0},
      {"ThreadPoolUpperLimit", N(GetThreadPoolUpperLimit()), "0", 0},
      {"CSRefreshTime", N(GetCSRefreshTime()), "5", 0},
      {"TemplatesRefreshTime", N(GetTemplatesRefreshTime()), "600", 0},
      {"LogInfoLevel", N(GetLogInfoLevel()), "0", 1},
      {"ProtectedAccess", N(GetProtectedAccess()), "0", 1},
      {"DateSeparator", N(static_cast<int>(GetCurrentDateSeparator())), "0", 1},
      {"SSLCipher", S(GetSSLCipher()), "", 1},
      {"DebuggingMode", N(GetDebuggingMode()), "0", 1},
  });
}

TEST(GeneralSettings, StoredValues) {
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.QxHost", new CStringValue("qxhost1")},
      {"User.GeneralSettings.QxPort", new CNumberValue(0)},
      {"User.GeneralSettings.QxSecuredPort", new CStringValue("9")},
      {"User.GeneralSettings.StrTableSize", new CNumberValue(0)},
      {"User.GeneralSettings.ThreadPoolUpperLimit", new CNumberValue(64.7)},
      {"User.GeneralSettings.CurrentDateSeparator", new CStringValue("-/")},
      {"User.GeneralSettings.CurrentTwoDigitYearAnchor", new CNumberValue(30)},
      {"User.GeneralSettings.UsingSSL", new CNumberValue(1)},
      {"User.GeneralSettings.language", new CStringValue("German")},
      {"User.Index.IdxMaxValue", new CNumberValue(250)},
  }));
  // The rows show the conversions: a stored 0 for QxPort still gives 7777, the text 9 for
  // QxSecuredPort gives 7778, 64.7 truncates to 64, and the separator keeps only the first
  // character of -/.
  Check({
      {"QxHost", S(GetQxHost()), "qxhost1", 0},
      {"QxPort zero", N(GetQxPort()), "7777", 0},
      {"QxSecuredPort text", N(GetQxSecuredPort()), "7778", 0},
      {"StrTableSize zero", N(GetStrTableSize()), "0", 0},
      {"ThreadPoolUpperLimit", N(GetThreadPoolUpperLimit()), "64", 0},
      {"DateSeparator", N(static_cast<int>(GetCurrentDateSeparator())), std::to_string('-'), 0},
      {"Anchor", N(GetCurrentTwoDigitYearAnchor()), "30", 0},
      {"UsingSSL", N(GetUsingSSL()), "1", 0},
      {"language", S(GetSettingString(LanguagePath())), "German", 0},
      {"IdxMaxValue", N(GetIdxMaxValue()), "250", 0},
  });
  // Storing the empty text exercises the NUL branch of the separator getter.
  SetSettingString(CurrentDateSeparatorPath(), "");
  EXPECT_EQ(GetCurrentDateSeparator(), '\0');
  {
    // A text reference fetched before a setter changes the leaf's kind
    // stays valid while the tree lives.
    const std::string text = "a report size written as a long text";
    SetSettingString(ReportMaxSizePath(), text);
    const std::string& held = GetSettingString(ReportMaxSizePath());
    const char* held_data = held.data();
    SetReportMaxSize(50);
    std::vector<std::string> reuse;  // blocks of the freed sizes, if any were freed
    // Allocating sixteen strings of the freed size makes reuse of a released buffer likely, so a
    // dangling reference would show up as changed data.
    for (int i = 0; i < 16; ++i) reuse.emplace_back(text.size(), 'x');
    EXPECT_EQ(held.data(), held_data);
    EXPECT_EQ(std::string(held_data, text.size()), text);
  }
  // The setter turned the text leaf into a number that reads back as 50.
  EXPECT_EQ(GetReportMaxSize(), 50);
  SetReportListMaxSize(7);
  EXPECT_EQ(GetReportListMaxSize(), 7);
}
