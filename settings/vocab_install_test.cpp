// Installing settings trees one after another: the holder retires the old
// tree intact and every table derived from the settings follows the new one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings/date_formats.h"
#include "settings/extension_tables.h"
#include "settings/general_settings.h"
#include "settings/language_names.h"
#include "settings/languages.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"
#include "settings/vocab_test_tree.h"

using vocab_test::Tree;

namespace {

// English as the language, a slash date format with a dot separator, and a pdf extension with both
// a MIME type and a converter, given as dotted paths with values.
CDirectory* FirstTree() {
  return Tree({
      {"User.GeneralSettings.language", "english"},
      {"User.GeneralSettings.CurrentDateFormat", "dd/mm/yyyy"},
      {"User.GeneralSettings.CurrentDateSeparator", "."},
      {"User.GeneralSettings.CurrentTimeFormat", "hh:mm"},
      {"User.GeneralSettings.CurrentTwoDigitYearAnchor", 40.0},
      {"User.Languages.english.display", "English"},
      {"User.Languages.english.MessagesDir", "messages/en"},
      {"User.Languages.english.globalc-locale-name", "en_US"},
      {"User.Extentions.pdf.MimeType", "application/pdf"},
      {"User.Extentions.pdf.Converter", "pdfconv"},
  });
}

// Differs from the first tree in every derived setting: german with a dictionary, a dash
// separator, a longer time format, pdf with a new MIME type but no converter, and a new doc
// extension whose converter is none.
CDirectory* SecondTree() {
  return Tree({
      {"User.GeneralSettings.language", "german"},
      {"User.GeneralSettings.CurrentDateFormat", "yyyy/mm/dd"},
      {"User.GeneralSettings.CurrentDateSeparator", "-"},
      {"User.GeneralSettings.CurrentTimeFormat", "hh:mm:ss"},
      {"User.GeneralSettings.CurrentTwoDigitYearAnchor", 60.0},
      {"User.Languages.german.display", "Deutsch"},
      {"User.Languages.german.Dictionary", "dict/de.dic"},
      {"User.Languages.german.MessagesDir", "messages/de"},
      {"User.Languages.german.globalc-locale-name", "de_DE"},
      {"User.Extentions.pdf.MimeType", "application/x-pdf"},
      {"User.Extentions.doc.MimeType", "application/msword"},
      {"User.Extentions.doc.Converter", "none"},
  });
}

class InstallTest : public ::testing::Test {
 protected:
  // Clears before each test as well, so state left by an earlier test in the process cannot leak
  // in.
  void SetUp() override {
    Reset();
    // The root dir that the dictionary and messages paths below are built on.
    SetRootDir("/srv/qx");
  }
  void TearDown() override { Reset(); }
  // Also removes the probe step: it captures a test's local vector by reference, so a step left
  // registered would run against a dead vector at the next install.
  static void Reset() {
    RemoveSysConfigurationStep("probe");
    ResetLanguageStateForTesting();
    ClearLanguageNamesTableForTesting();
    ResetDateTimeFormatsForTesting();
    ClearExtensionTablesForTesting();
    ResetRootDirForTesting();
  }
};

}  // namespace

TEST_F(InstallTest, SecondTreeRetiresTheFirstAndRefreshesTheTables) {
  CDirectory* first = FirstTree();
  // A copy taken before the install, used later to show that the retired tree was not changed.
  std::unique_ptr<CDirectory> first_copy(static_cast<CDirectory*>(first->Clone()));
  ASSERT_TRUE(SetSysConfiguration(first));
  const os_time_and_date first_time = GetSysConfigurationTime();
  // The install set the time, so it is later than a default-constructed time.
  EXPECT_GT(first_time, os_time_and_date());

  // A reader keeps the tree and a text it fetched.
  CDirectory* held = GetSysConfiguration();
  // A reference kept across the second install and read again after it.
  const std::string& held_display = GetLanguageDisplay(CNameId("english"));
  EXPECT_EQ(GetMessagesFilePath(), "/srv/qx/messages/en/general.msg");
  // The date format takes the configured separator: dd/mm/yyyy with a dot gives dd.mm.yyyy.
  EXPECT_EQ(GetDateFormat(), "dd.mm.yyyy");

  size_t retired = RetiredConfigurationCount();
  CDirectory* second = SecondTree();
  ASSERT_TRUE(SetSysConfiguration(second));
  EXPECT_EQ(GetSysConfiguration(), second);
  // This swap retires only the first tree.
  EXPECT_EQ(RetiredConfigurationCount(), retired + 1);
  EXPECT_GE(GetSysConfigurationTime(), first_time);

  // The first tree is intact and still readable.
  EXPECT_TRUE(held->Equals(*first_copy));
  EXPECT_EQ(held_display, "English");
  std::string text;
  // Read straight from the retired tree, not through the derived tables, which now follow the
  // second tree.
  ASSERT_TRUE(held->FindPath(CNamePath("User.Languages.english"))->GetChildString(DisplayId(), text));
  EXPECT_EQ(text, "English");

  // Extension tables: overwritten, added, and kept where the new tree is silent.
  bool found = false;
  // pdf takes the second tree's MIME type, and the upper-case DOC still finds the doc entry.
  EXPECT_EQ(GetMimeType("pdf", found), "application/x-pdf");
  EXPECT_EQ(GetMimeType("DOC", found), "application/msword");
  // A converter named none maps to NoneConverterId; pdf keeps pdfconv because the second tree
  // gives pdf no converter.
  EXPECT_EQ(GetConverter(CNameId("doc")), NoneConverterId());
  EXPECT_EQ(GetConverter(CNameId("pdf")).GetText(), "pdfconv");

  // Language state.
  EXPECT_EQ(GetCurrentLanguageId(), CNameId("german"));
  // The title id is title- followed by the current language; english, no longer current, now has
  // no title id.
  EXPECT_EQ(GetCurrentTitleId(), CNameId("title-german"));
  EXPECT_TRUE(GetTitleIdForLanguage(CNameId("english")).IsEmpty());
  // The dictionary and messages paths join the root dir set in SetUp with the german entries.
  EXPECT_EQ(GetCurrentDictionaryPath(), "/srv/qx/dict/de.dic");
  EXPECT_EQ(GetMessagesFilePath(), "/srv/qx/messages/de/general.msg");

  // Locale set-up: formats follow the new tree; the names stay those loaded
  // by the first installation.
  EXPECT_EQ(GetDateFormat(), "yyyy-mm-dd");
  // The date format became yyyy-mm-dd just above; the time format and the year anchor also follow
  // the second tree.
  EXPECT_EQ(GetTimeFormat(), "hh:mm:ss");
  EXPECT_EQ(GetTwoDigitYearAnchor(), 60);
  EXPECT_NE(FindLanguageNames("english"), nullptr);
  // german gets the very entry english has, so no separate german names were loaded.
  EXPECT_EQ(FindLanguageNames("german"), FindLanguageNames("english"));
}

TEST_F(InstallTest, ExtraStepsRunAfterTheBuiltInRefreshes) {
  std::vector<std::string> seen;
  // Runs after the built-in refreshes, so each record shows the language, MIME type and date
  // format of the tree just installed.
  AddSysConfigurationStep("probe", [&] {
    bool found = false;
    seen.push_back(GetCurrentLanguageId().GetText() + "|" + GetMimeType("pdf", found) + "|" +
                   GetDateFormat());
  });
  SetSysConfiguration(FirstTree());
  // Each install runs the probe once, giving two records in install order.
  SetSysConfiguration(SecondTree());
  EXPECT_EQ(seen, (std::vector<std::string>{"english|application/pdf|dd.mm.yyyy",
                                            "german|application/x-pdf|yyyy-mm-dd"}));
}

TEST_F(InstallTest, SettersWriteIntoTheTreeCurrentAtTheCall) {
  SetSysConfiguration(FirstTree());
  CDirectory* first = GetSysConfiguration();
  SetSysConfiguration(SecondTree());
  // Writes into the current, second tree, since the first is retired.
  SetSettingString(LanguagePath(), "english");
  // Changes in place do not refresh the derived state; the first tree is untouched.
  EXPECT_EQ(GetCurrentLanguageId(), CNameId("german"));
  std::string text;
  // Reads the first tree's own language leaf, still english as it was built.
  first->FindPath(GeneralSettingsPath())->GetChildString(CNameId("language"), text);
  EXPECT_EQ(text, "english");
  // Applying by hand is what carries the in-place change into the derived state.
  ApplySysConfiguration();
  EXPECT_EQ(GetCurrentLanguageId(), CNameId("english"));
  EXPECT_EQ(GetCurrentDictionaryPath(), "");  // english is not listed in the second tree
}
