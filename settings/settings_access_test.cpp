/*
 * Tests the typed setting readers, the setters, the root-directory handling and the
 * product-version file, using a tree built in SetUp and a temporary working directory. Every
 * SettingsAccessTest starts from the same seven GeneralSettings leaves. Teardown clears the root
 * caches, because the root lives in function-local statics that all tests share.
 */
#include "settings/settings_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/osl/log_capture.h"
#include "settings/attribute.h"
#include "settings/sys_configuration.h"
#include "test_support/test_support.h"

namespace {

class SettingsAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* root = new CDirectory();
    root->SetValue(CNamePath("User.GeneralSettings.QxHost"), CStringValue("alpha"), true);
    root->SetValue(CNamePath("User.GeneralSettings.Text"), CStringValue("1"), true);
    root->SetValue(CNamePath("User.GeneralSettings.Zero"), CNumberValue(0), true);
    root->SetValue(CNamePath("User.GeneralSettings.Half"), CNumberValue(0.5), true);
    root->SetValue(CNamePath("User.GeneralSettings.Big"), CNumberValue(123.9), true);
    root->SetValue(CNamePath("User.GeneralSettings.Nan"), CNumberValue(std::nan("")), true);
    root->SetValue(CNamePath("User.GeneralSettings.NumText"), CStringValue("  -42abc"), true);
    SetSysConfiguration(root);
  }
  void TearDown() override { ResetRootDirForTesting(); }
};

// A dotted leaf such as "New.Deep.Port" adds deeper levels under User.GeneralSettings.
CNamePath P(const char* leaf) { return CNamePath(std::string("User.GeneralSettings.") + leaf); }

}  // namespace

TEST_F(SettingsAccessTest, ReadersByKindWithDefaultsAndRecords) {
  struct Row {
    const char* what;
    std::function<std::string()> read;
    std::string want;
    size_t records;
  } rows[] = {
      {"text", [] { return GetSettingString(P("QxHost")); }, "alpha", 0},
      {"text missing", [] { return GetSettingString(P("Missing")); }, "", 1},
      {"text of a number", [] { return GetSettingString(P("Zero")); }, "", 0},
      {"text of a directory", [] { return GetSettingString(CNamePath("User.GeneralSettings")); }, "", 0},
      {"text or empty missing", [] { return GetSettingStringOrEmpty(P("Missing")); }, "", 0},
      {"text copy missing", [] { return GetSettingStringCopy(P("Missing")); }, "", 1},
      {"number", [] { return std::to_string(GetSettingNumber(P("Big"))); }, "123.900000", 0},
      {"number missing", [] { return std::to_string(GetSettingNumber(P("Missing"))); }, "0.000000", 1},
      {"int default missing", [] { return std::to_string(GetSettingInt(P("Missing"), 7777)); }, "7777", 0},
      {"int default text", [] { return std::to_string(GetSettingInt(P("QxHost"), 7777)); }, "7777", 0},
      {"int default zero", [] { return std::to_string(GetSettingInt(P("Zero"), 7777)); }, "7777", 0},
      {"int default half", [] { return std::to_string(GetSettingInt(P("Half"), 7777)); }, "7777", 0},
      {"int default big", [] { return std::to_string(GetSettingInt(P("Big"), 7777)); }, "123", 0},
      {"flag of text 1", [] { return std::to_string(GetSettingFlag(P("Text"))); }, "0", 0},
      {"flag missing", [] { return std::to_string(GetSettingFlag(P("Missing"))); }, "0", 1},
      {"flag NaN", [] { return std::to_string(GetSettingFlag(P("Nan"))); }, "1", 0},
      {"flag half", [] { return std::to_string(GetSettingFlag(P("Half"))); }, "1", 0},
      {"text flag", [] { return std::to_string(GetSettingTextFlag(P("Text"))); }, "1", 0},
      {"text flag missing", [] { return std::to_string(GetSettingTextFlag(P("Missing"))); }, "0", 1},
      {"number text", [] { return std::to_string(GetSettingNumberText(P("NumText"))); }, "-42", 0},
      {"number text default", [] { return std::to_string(GetSettingNumberText(P("QxHost"), 9)); }, "9", 0},
      {"number text missing", [] { return std::to_string(GetSettingNumberText(P("Missing"), 9)); }, "9", 1},
      {"has", [] { return std::to_string(HasSetting(P("QxHost"))); }, "1", 0},
      {"has missing", [] { return std::to_string(HasSetting(P("Missing"))); }, "0", 0},
  };
  // A fresh LogCapture for each row counts only that read's records, and a row's expected record
  // must begin with ZTLQXS1201E. Readers that ask HasSetting first show no record even on a
  // missing path.
  for (const auto& r : rows) {
    LogCapture log;
    EXPECT_EQ(r.read(), r.want) << r.what;
    EXPECT_EQ(log.Count(), r.records) << r.what;
    if (r.records) {
      EXPECT_EQ(log.Records()[0].text.find("ZTLQXS1201E"), 0u) << r.what;
    }
  }
}

TEST_F(SettingsAccessTest, TextReferencesStayValidAcrossSetters) {
  const std::string& host = GetSettingString(P("QxHost"));
  SetSettingString(P("QxHost"), "a much longer host name than before, to force a new buffer");
  EXPECT_EQ(host, "a much longer host name than before, to force a new buffer");
  SetSettingString(P("QxHost"), host.substr(2));  // from its own text
  EXPECT_EQ(host, "much longer host name than before, to force a new buffer");
  SetSettingNumber(P("New.Deep.Port"), 515);
  EXPECT_EQ(GetSettingInt(P("New.Deep.Port"), 0), 515);
  SetReadableFormat(true);
  EXPECT_TRUE(GetReadableFormat());
  SetReadableFormat(false);
  EXPECT_FALSE(GetReadableFormat());
}

TEST_F(SettingsAccessTest, RootDirectoryAndPaths) {
  struct Row {
    const char* in;
    const char* root;
  } rows[] = {
      {"C:\\qx\\", "C:/qx"}, {"/opt/qx//", "/opt/qx/"}, {"/opt/qx", "/opt/qx"}, {"a\\b/c", "a/b/c"},
  };
  // Traces: "a\b/c" becomes "a/b/c", and of two trailing slashes only one is removed.
  for (const auto& r : rows) {
    SetRootDir(r.in);
    EXPECT_EQ(GetRootDir(), r.root) << r.in;
  }
  ResetRootDirForTesting();
  // The trailing slash of "/srv/qx/" is trimmed before "/config/" is appended.
  ApplicationRoot() = "/srv/qx/";
  EXPECT_EQ(GetConfigDir(), "/srv/qx/config/");
  EXPECT_EQ(GetQxInitFilePath(), "/srv/qx/config/qxinit.ini");
  ApplicationRoot() = "/elsewhere";  // the first GetRootDir fixed the root
  EXPECT_EQ(GetRootDir(), "/srv/qx");
  SetSecondaryDir("a/b");
  EXPECT_EQ(GetSecondaryDir(), "a/b");
}

TEST_F(SettingsAccessTest, EmptyRootGivesNoPathAndOneRecord) {
  LogCapture log;
  // GetRootDir alone does not log. Each path builder that meets the empty root adds one record;
  // GetQxInitFilePath adds its record through GetConfigDir.
  EXPECT_EQ(GetRootDir(), "");
  EXPECT_EQ(GetConfigDir(), "");
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(GetQxInitFilePath(), "");
  EXPECT_EQ(log.Count(), 2u);
  ApplicationRoot() = "/late";  // each call tries the fill again while empty
  EXPECT_EQ(GetQxInitFilePath(), "/late/config/qxinit.ini");
}

TEST(ProductVersion, FifthTokenOfTheLastLine) {
  VrnTempDir temp;
  const std::string& dir = temp.Path();
  std::filesystem::create_directory(dir + "/bin");
  auto old = std::filesystem::current_path();
  // Working from dir/bin makes "../installed-versions.txt" name the file in dir. The cache is
  // reset before each row, and the old working directory is restored after the loop.
  std::filesystem::current_path(dir + "/bin");
  struct Row {
    const char* content;  // nullptr: no file
    std::string want;
  } rows[] = {
      {"first line\na b c d 4.1.2.3 f\n", "4.1.2.3"},
      {"a b c\n", DefaultProductVersion()},
      {"", DefaultProductVersion()},
      {nullptr, DefaultProductVersion()},
  };
  for (const auto& r : rows) {
    std::filesystem::remove(dir + "/installed-versions.txt");
    if (r.content) std::ofstream(dir + "/installed-versions.txt") << r.content;
    ResetProductVersionForTesting();
    EXPECT_EQ(GetProductVersion(), r.want) << (r.content ? r.content : "(none)");
  }
  std::filesystem::current_path(old);
}
