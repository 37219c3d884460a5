/*
 * Tests of the language module against small settings trees built by Tree and installed with
 * SetSysConfiguration, which runs the language and locale apply steps. The LanguagesTest fixture
 * resets the language state, the language names table, the date and time formats and the
 * application root before and after each test, so no state leaks from one test to the next.
 * LogCapture counts the records written while it is alive. Check rows give a label, the call's
 * result, the expected text and the number of records the call should write.
 */
#include "settings/languages.h"

#include <gtest/gtest.h>

#include "platform/osl/log_capture.h"
#include "settings/date_formats.h"
#include "settings/language_names.h"
#include "settings/report_list.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"
#include "settings/vocab_test_tree.h"

using vocab_test::Check;
using vocab_test::Tree;

namespace {

class LanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // Every expected path below starts with this root. Reset clears it again in TearDown.
    SetRootDir("/opt/qx/");
  }
  void TearDown() override { Reset(); }
  // Static and shared by SetUp and TearDown, so both ends of a test run the same four resets.
  static void Reset() {
    ResetLanguageStateForTesting();
    ClearLanguageNamesTableForTesting();
    ResetDateTimeFormatsForTesting();
    ResetRootDirForTesting();
  }
};

// English current (written in mixed case), english and german listed
// around a record-type leaf, one translation.
CDirectory* LanguageTree() {
  // The configured language is spelt "English" while the child is "english", which exercises
  // case-insensitive ids. recordtype comes first among the children. german lacks Dictionary and
  // MessagesDir to give the missing cases, and "Help" is matched later as "help".
  return Tree({
      {"User.GeneralSettings.language", "English"},
      {"User.Languages.recordtype", "languages"},
      {"User.Languages.english.display", "English"},
      {"User.Languages.english.Dictionary", "dict/en.dic"},
      {"User.Languages.english.MessagesDir", "messages/en"},
      {"User.Languages.english.globalc-locale-name", "en_US"},
      {"User.Languages.english.Help", "help/en/index.html"},
      {"User.Languages.german.display", "Deutsch"},
      {"User.Languages.german.globalc-locale-name", "de_DE"},
      {"User.LangTranslateInfo.translate.recordtype", "translate"},
      {"User.LangTranslateInfo.translate.fr", "translate/fr.txt"},
  });
}

// french is listed nowhere and stands for the not-listed cases. "fr" exists only as a translate
// child.
const CNameId kEnglish("english"), kGerman("german"), kFrench("french");

}  // namespace

TEST_F(LanguagesTest, CurrentLanguageStateAfterInstall) {
  SetSysConfiguration(LanguageTree());
  EXPECT_EQ(GetCurrentLanguageId(), kEnglish);
  // The id built from "English" equals the lower-case text because ids ignore letter case.
  EXPECT_EQ(GetCurrentTitleId(), CNameId("title-english"));
  EXPECT_EQ(GetCurrentPropertyTitleId(), CNameId("property-title-english"));
  EXPECT_EQ(GetTitleIdForLanguage(CNameId()), CNameId("title-english"));
  EXPECT_EQ(GetTitleIdForLanguage(kGerman), CNameId("title-german"));
  EXPECT_EQ(GetPropertyTitleIdForLanguage(kGerman), CNameId("property-title-german"));
  EXPECT_TRUE(GetTitleIdForLanguage(kFrench).IsEmpty());
  // recordtype is skipped when the pairs are built, so it has no title id.
  EXPECT_TRUE(GetTitleIdForLanguage(RecordTypeId()).IsEmpty());
  // Pairs follow child order, with the recordtype child left out.
  EXPECT_EQ(GetTitleIdsByLanguage(),
            (CNameIdPairList{{kEnglish, CNameId("title-english")}, {kGerman, CNameId("title-german")}}));
  EXPECT_EQ(GetPropertyTitleIdsByLanguage().size(), 2u);
  EXPECT_EQ(GetCurrentDictionaryPath(), "/opt/qx/dict/en.dic");

  CNameIdList ids;
  ListLanguageEntries(ids);
  // The raw entry list keeps recordtype, in first position as it was added.
  EXPECT_EQ(ids, (CNameIdList{RecordTypeId(), kEnglish, kGerman}));
  EXPECT_TRUE(ListLanguageIds(ids));
  EXPECT_EQ(ids, (CNameIdList{kEnglish, kGerman}));
  EXPECT_TRUE(ListTranslateIds(ids));
  EXPECT_EQ(ids, (CNameIdList{CNameId("fr")}));
}

TEST_F(LanguagesTest, PathsAndTextsOfLanguages) {
  SetSysConfiguration(LanguageTree());
  Check({
      {"display", VOCAB_S(GetLanguageDisplay(kGerman)), "Deutsch", 0},
      {"display missing", VOCAB_S(GetLanguageDisplay(kFrench)), "", 1},
      {"dictionary current", VOCAB_S(GetDictionaryPath(CNameId())), "/opt/qx/dict/en.dic", 0},
      {"dictionary english", VOCAB_S(GetDictionaryPath(kEnglish)), "/opt/qx/dict/en.dic", 0},
      {"dictionary missing", VOCAB_S(GetDictionaryPath(kGerman)), "", 1},
      {"catalog current", VOCAB_S(GetMessagesFilePath()), "/opt/qx/messages/en/general.msg", 0},
      {"catalog without folder", VOCAB_S(GetMessagesFilePath(kGerman)), "/opt/qx/messages/general.msg", 1},
      {"catalog not listed", VOCAB_S(GetMessagesFilePath(kFrench)), "/opt/qx/messages/general.msg", 1},
      {"translation", VOCAB_S(GetTranslateFilePath(CNameId("FR"))), "/opt/qx/translate/fr.txt", 0},
      {"translation missing", VOCAB_S(GetTranslateFilePath(CNameId("es"))), "", 1},
      {"language file", VOCAB_S(GetLanguageFilePath(kEnglish, CNameId("help"))), "/opt/qx/help/en/index.html", 0},
      {"language file by id", VOCAB_S(GetLanguageFilePath(kEnglish, DictionaryId())), "/opt/qx/dict/en.dic", 0},
      {"language file missing", VOCAB_S(GetLanguageFilePath(kGerman, CNameId("help"))), "", 1},
  });
}

// Stored paths use backslashes. Each getter must turn them into native separators after joining
// them to the root.
TEST_F(LanguagesTest, BackslashesInStoredPathsAreSeparators) {
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.language", "English"},
      {"User.Languages.recordtype", "languages"},
      {"User.Languages.english.display", "English"},
      {"User.Languages.english.Dictionary", "dict\\en.dic"},
      {"User.Languages.english.MessagesDir", "messages\\fr"},
      {"User.LangTranslateInfo.translate.recordtype", "translate"},
      {"User.LangTranslateInfo.translate.fr", "translate\\fr\\words.txt"},
  }));
  EXPECT_EQ(GetMessagesFilePath(), "/opt/qx/messages/fr/general.msg");
  EXPECT_EQ(GetDictionaryPath(kEnglish), "/opt/qx/dict/en.dic");
  // The cached path was built at install time and went through the same conversion.
  EXPECT_EQ(GetCurrentDictionaryPath(), "/opt/qx/dict/en.dic");
  EXPECT_EQ(GetTranslateFilePath(CNameId("fr")), "/opt/qx/translate/fr/words.txt");
}

TEST_F(LanguagesTest, NoLanguageConfigured) {
  // Before any tree is installed the catalog is the root's default one.
  {
    LogCapture log;
    // No tree is installed, so there is no current language and no leaf is read: no record.
    EXPECT_EQ(GetMessagesFilePath(), "/opt/qx/messages/general.msg");
    EXPECT_EQ(log.Count(), 0u);
  }
  {
    LogCapture log;
    SetSysConfiguration(Tree({{"User.Languages.english.display", "English"},
                              {"User.Languages.english.Dictionary", "dict/en.dic"}}));
    // The missing language setting writes exactly one record, which names the path in its
    // lower-case text form.
    EXPECT_EQ(log.CountContaining("user.generalsettings.language"), 1u);
  }
  LogCapture log;
  EXPECT_TRUE(GetCurrentLanguageId().IsEmpty());
  // An empty language still yields joined ids, ending in "-".
  EXPECT_EQ(GetCurrentTitleId(), CNameId("title-"));
  EXPECT_EQ(GetCurrentPropertyTitleId(), CNameId("property-title-"));
  EXPECT_EQ(GetCurrentDictionaryPath(), "");
  EXPECT_EQ(GetDictionaryPath(CNameId()), "");
  EXPECT_EQ(GetMessagesFilePath(), "/opt/qx/messages/general.msg");
  // Pairs are built for the listed languages even when no current language is set.
  EXPECT_EQ(GetTitleIdForLanguage(kEnglish), CNameId("title-english"));
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(LanguagesTest, CurrentLanguageWithoutLanguagesDirectory) {
  SetSysConfiguration(Tree({{"User.GeneralSettings.language", "english"}}));
  LogCapture log;
  EXPECT_EQ(GetCurrentLanguageId(), kEnglish);
  // The language is set, but the missing directory stops the lookup before a leaf is read.
  EXPECT_EQ(GetCurrentDictionaryPath(), "");  // not looked up: no record
  EXPECT_TRUE(GetTitleIdsByLanguage().empty());
  // Prefilled so the test shows the list is cleared even when the call fails.
  CNameIdList ids{kGerman};
  EXPECT_FALSE(ListLanguageIds(ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(ListTranslateIds(ids));
  ListLanguageEntries(ids);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(log.Count(), 0u);
  // The language has no folder of its own: the root's catalog, one record.
  EXPECT_EQ(GetMessagesFilePath(), "/opt/qx/messages/general.msg");
  // The MessagesDir leaf is read and is missing, which writes the one record.
  EXPECT_EQ(log.Count(), 1u);
}

// Without a root, every path-building call gives "" and one record from MakeRootPath. german adds
// a second record for its missing MessagesDir. The current dictionary is a cached value, so
// reading it writes nothing.
TEST_F(LanguagesTest, EmptyApplicationRootGivesNoPaths) {
  ResetRootDirForTesting();
  SetSysConfiguration(LanguageTree());
  Check({
      {"catalog default", VOCAB_S(GetMessagesFilePath(CNameId())), "", 1},
      {"catalog german", VOCAB_S(GetMessagesFilePath(kGerman)), "", 2},
      {"dictionary", VOCAB_S(GetDictionaryPath(kEnglish)), "", 1},
      {"current dictionary", VOCAB_S(GetCurrentDictionaryPath()), "", 0},
      {"translation", VOCAB_S(GetTranslateFilePath(CNameId("fr"))), "", 1},
  });
}

TEST_F(LanguagesTest, TitlesAreFoundWhateverTheirLetterCase) {
  SetSysConfiguration(LanguageTree());
  // The leaf is written with mixed case. Both the empty id (current language) and "ENGLISH" must
  // reach it.
  GetSysConfiguration()->SetValue(CNamePath("User.ReportList.Fields.JobName.Title-English"),
                                  CStringValue("Job"), true);
  EXPECT_EQ(GetReportListFieldTitle(JobNameFieldId(), CNameId()), "Job");
  EXPECT_EQ(GetReportListFieldTitle(JobNameFieldId(), CNameId("ENGLISH")), "Job");
}

TEST_F(LanguagesTest, LocaleSetUpPushesNamesAndFormatsInOrder) {
  // The separator "-" replaces the '/' of the date format, as checked below. english is listed
  // after german.
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.language", "german"},
      {"User.GeneralSettings.CurrentDateFormat", "yyyy/mm/dd"},
      {"User.GeneralSettings.CurrentDateSeparator", "-"},
      {"User.GeneralSettings.CurrentDisplayDateFormat", "dd mmmm yyyy"},
      {"User.GeneralSettings.CurrentTimeFormat", "hh:mm:ss"},
      {"User.GeneralSettings.CurrentTwoDigitYearAnchor", 50.0},
      {"User.Languages.recordtype", "languages"},
      {"User.Languages.german.globalc-locale-name", "de_DE"},
      {"User.Languages.english.globalc-locale-name", "en_US"},
  }));
  EXPECT_EQ(GetDateFormat(), "yyyy-mm-dd");
  // The display format is set after the date format, which would reset it.
  EXPECT_EQ(GetDisplayDateFormat(), "dd mmmm yyyy");
  EXPECT_EQ(GetTimeFormat(), "hh:mm:ss");
  EXPECT_EQ(GetTwoDigitYearAnchor(), 50);
  ASSERT_NE(FindLanguageNames("german"), nullptr);
  EXPECT_EQ(GetMonthName(FindLanguageNames("german"), 2), "M\xc3\xa4rz");
  EXPECT_EQ(FindLanguageNames("recordtype"), FindLanguageNames("english"));  // no record of its own

  // The names are loaded once per process: other locale names later change
  // nothing; the formats follow the new tree.
  SetSysConfiguration(Tree({
      {"User.GeneralSettings.CurrentDateFormat", "mm/dd/yyyy"},
      {"User.GeneralSettings.CurrentTimeFormat", "bogus"},
      {"User.Languages.german.globalc-locale-name", "fr_FR"},
  }));
  EXPECT_EQ(GetMonthName(FindLanguageNames("german"), 2), "M\xc3\xa4rz");
  EXPECT_EQ(GetDateFormat(), "mmddyyyy");  // no separator: the '/' are removed
  EXPECT_EQ(GetDisplayDateFormat(), "mmddyyyy");  // missing display format: follows the date
  EXPECT_EQ(GetTimeFormat(), "hh:mm:ss");  // refused: the previous one stays
  EXPECT_EQ(GetTwoDigitYearAnchor(), 0);   // missing anchor: 0
}

TEST_F(LanguagesTest, LocaleSetUpOnATreeWithoutFormats) {
  // A preset with a '.' separator. The tree below has no formats, so the empty date format read
  // from it is refused and this one stays.
  ASSERT_TRUE(SetDateFormat("mm/dd/yyyy", '.'));
  SetSysConfiguration(Tree({{"User.Languages.english.display", "English"}}));
  LogCapture log;
  // Called again after the capture starts, so only this call's six records are counted, not those
  // of the install.
  ApplyLocaleSettings();
  // locale name, separator, date format, display format, time format, anchor
  EXPECT_EQ(log.Count(), 6u);
  EXPECT_EQ(log.CountContaining("user.generalsettings.currentdateformat"), 1u);
  EXPECT_EQ(log.CountContaining("globalc-locale-name"), 1u);
  EXPECT_EQ(GetDateFormat(), "mm.dd.yyyy");
  EXPECT_EQ(GetTimeFormat(), DefaultTimeFormat());
  EXPECT_EQ(GetTwoDigitYearAnchor(), 0);
}

TEST_F(LanguagesTest, SettersPassThroughTheirResults) {
  // The '/' of the format are replaced by the separator, giving "dd.mm.yyyy". The empty format
  // that follows is refused and leaves this one.
  EXPECT_TRUE(ApplyDateFormat("dd/mm/yyyy", '.'));
  EXPECT_FALSE(ApplyDateFormat("", '.'));
  EXPECT_EQ(GetDateFormat(), "dd.mm.yyyy");
  EXPECT_TRUE(ApplyDisplayDateFormat("dddd dd mmmm"));
  EXPECT_FALSE(ApplyDisplayDateFormat("%d"));
  EXPECT_TRUE(ApplyTimeFormat("hh:mm:tt"));
  EXPECT_FALSE(ApplyTimeFormat(""));
  // The setter's result is passed back unchanged, and it differs from the argument.
  EXPECT_EQ(ApplyTwoDigitYearAnchor(-175), 75);
}

TEST_F(LanguagesTest, AliasesIgnoreCaseAndUnderscores) {
  // Names are stored under their normal form: "enus" and "de_DE" become "enus" and "dede".
  AddLanguageAlias("enus", "en-US");
  AddLanguageAlias("de_DE", "de-DE");
  // "DEDE" normalizes to the existing "dede", so "other" is dropped.
  AddLanguageAlias("DEDE", "other");  // the name has an alias already
  // "_" normalizes to the empty text and is ignored.
  AddLanguageAlias("_", "nothing");   // no name at all
  EXPECT_EQ(GetLanguageAlias("EN_US"), "en-US");
  EXPECT_EQ(GetLanguageAlias("EnUs"), "en-US");
  EXPECT_EQ(GetLanguageAlias("de_de"), "de-DE");
  EXPECT_EQ(GetLanguageAlias("dede"), "de-DE");
  EXPECT_EQ(GetLanguageAlias("fr_FR"), "");
  EXPECT_EQ(GetLanguageAlias("_"), "");

  // The empty name asks for the configured language.
  SetSysConfiguration(Tree({{"User.GeneralSettings.language", "En_Us"}}));
  {
    LogCapture log;
    EXPECT_EQ(GetLanguageAlias(""), "en-US");
    EXPECT_EQ(log.Count(), 0u);
  }
  // An empty tree: the language leaf is missing, which writes one record and gives the empty
  // alias.
  SetSysConfiguration(Tree({}));
  LogCapture log;
  EXPECT_EQ(GetLanguageAlias(""), "");
  EXPECT_EQ(log.Count(), 1u);
}

// A plain test without the fixture, because FindPairedId reads only its arguments.
TEST(FindPairedId, FirstMatchingPairWins) {
  CNameId a("a"), b("b"), x("x"), y("y");
  // a appears twice, so only the first pair, {a, x}, may match.
  CNameIdPairList pairs{{a, x}, {b, y}, {a, y}};
  EXPECT_EQ(FindPairedId(pairs, a), x);
  EXPECT_EQ(FindPairedId(pairs, b), y);
  // x appears only as a second id, which is never searched.
  EXPECT_EQ(FindPairedId(pairs, x), GetEmptyNameId());
  EXPECT_EQ(FindPairedId({}, a), GetEmptyNameId());
}
