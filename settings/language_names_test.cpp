/*
 * Tests the language-name table and the localized date formatting that reads it. Every case starts
 * and ends with an empty table and reset date formats, because SetLanguageNames loads only into an
 * empty table. Records are checked against direct calls to the Unicode configuration for the same
 * locale and against some spelled-out German and French names. The cases also cover the "english"
 * fallback, the toolkit names when no record exists, reader bounds, first-pair-wins and
 * right-to-left reversal.
 */
#include "settings/language_names.h"

#include <gtest/gtest.h>

#include "platform/osl/unicode_configuration.h"
#include "settings/date_formats.h"

namespace {

// The table and formats are process-wide, so without this fixture the first test to run would fix
// the names for all later tests.
class LanguageNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLanguageNamesTableForTesting();
    ResetDateTimeFormatsForTesting();
  }
  // Clearing again leaves the shared table empty for other suites in the same process.
  void TearDown() override {
    ClearLanguageNamesTableForTesting();
    ResetDateTimeFormatsForTesting();
  }
  // "english" is given its own locale here, so the fallback record in these tests holds English
  // names.
  static void LoadThree() {
    SetLanguageNames({{"english", "en_US"}, {"german", "de_DE"}, {"french", "fr_FR"}});
  }
};

// The constructor takes month, day, year, so this is 5 November.
const os_date kThursday(11, 5, 2026);  // Thursday, 5 November 2026
const os_date kSunday(3, 1, 2026);     // Sunday, 1 March 2026

// Calls a getter through a member-function pointer to build the expected list, so the tests need
// not hard-code every name of each locale.
std::vector<std::string> Icu(void (Osl_UnicodeConfiguration::*get)(std::vector<std::string>&,
                                                                   const std::string&) const,
                             const std::string& locale) {
  std::vector<std::string> names;
  (Osl_UnicodeConfiguration::Instance().*get)(names, locale);
  return names;
}

TEST_F(LanguageNamesTest, RecordsHoldTheNamesIcuGives) {
  LoadThree();
  ASSERT_FALSE(IsLanguageNamesTableEmpty());
  for (const auto& [language, locale] :
       LanguageLocaleList{{"english", "en_US"}, {"german", "de_DE"}, {"french", "fr_FR"}}) {
    SCOPED_TRACE(language);
    const CLanguageNames* names = FindLanguageNames(language);
    ASSERT_NE(names, nullptr);
    using U = Osl_UnicodeConfiguration;
    // Equality also shows that no reversal was applied, which holds for these left-to-right
    // locales.
    EXPECT_EQ(names->weekdays, Icu(&U::GetWeekdayNames, locale));
    EXPECT_EQ(names->short_weekdays, Icu(&U::GetAbbreviatedWeekdayNames, locale));
    EXPECT_EQ(names->months, Icu(&U::GetMonthNames, locale));
    EXPECT_EQ(names->short_months, Icu(&U::GetAbbreviatedMonthNames, locale));
    // The readers index by weekday or month number minus 1, so a full record needs 7 and 12
    // entries.
    EXPECT_EQ(names->weekdays.size(), 7u);
    EXPECT_EQ(names->months.size(), 12u);
  }
  const CLanguageNames* german = FindLanguageNames("german");
  // Index 0 is weekday 1, Sunday; index 2 is the third month.
  EXPECT_EQ(GetWeekdayName(german, 0), "Sonntag");
  EXPECT_EQ(GetMonthName(german, 2), "M\xc3\xa4rz");
  EXPECT_EQ(GetMonthName(FindLanguageNames("french"), 1), "f\xc3\xa9vrier");
}

TEST_F(LanguageNamesTest, FormatDateLocalizedWritesGermanAndFrenchNames) {
  LoadThree();
  // From the expected text, "dddd" writes the full weekday, "dd" a two-digit day, "mmmm" the full
  // month and "yyyy" the year.
  ASSERT_TRUE(SetDisplayDateFormat("dddd, dd. mmmm yyyy"));
  EXPECT_EQ(FormatDateLocalized(kThursday, "german"), "Donnerstag, 05. November 2026");
  EXPECT_EQ(FormatDateLocalized(kSunday, "german"), "Sonntag, 01. M\xc3\xa4rz 2026");
  EXPECT_EQ(FormatDateLocalized(kThursday, "french"), "jeudi, 05. novembre 2026");
  EXPECT_EQ(FormatDateLocalized(os_date(8, 15, 2026), "french"),
            "samedi, 15. ao\xc3\xbb" "t 2026");
  EXPECT_EQ(FormatDateLocalized(kThursday, "english"), "Thursday, 05. November 2026");

  // The abbreviations as ICU writes them.
  ASSERT_TRUE(SetDisplayDateFormat("ddd dd mmm yy"));
  using U = Osl_UnicodeConfiguration;
  for (const char* language : {"german", "french"}) {
    std::string locale = std::string(language) == "german" ? "de_DE" : "fr_FR";
    // Index 4 is weekday 5 (Thursday) and index 10 is month 11 (November), matching kThursday.
    std::string expected = Icu(&U::GetAbbreviatedWeekdayNames, locale)[4] + " 05 " +
                           Icu(&U::GetAbbreviatedMonthNames, locale)[10] + " 26";
    EXPECT_EQ(FormatDateLocalized(kThursday, language), expected) << language;
  }
  // The literal abbreviations pin the exact text, including the trailing periods that ICU's data
  // gives.
  EXPECT_EQ(FormatDateLocalized(kThursday, "german"), "Do. 05 Nov. 26");
  EXPECT_EQ(FormatDateLocalized(kThursday, "french"), "jeu. 05 nov. 26");

  // The override makes FormatTodayLocalized return a fixed date; resetting it to nullopt
  // afterwards keeps later tests on the real date.
  os_date::set_today_override(kThursday);
  EXPECT_EQ(FormatTodayLocalized("german"), "Do. 05 Nov. 26");
  os_date::set_today_override(std::nullopt);
}

TEST_F(LanguageNamesTest, UnknownLanguageFallsBackToEnglishRecord) {
  // The "english" record is the one of the locale given for it, here German.
  SetLanguageNames({{"english", "de"}, {"french", "fr"}});
  ASSERT_TRUE(SetDisplayDateFormat("dddd dd mmmm"));
  EXPECT_EQ(FormatDateLocalized(kThursday, ""), "Donnerstag 05 November");
  EXPECT_EQ(FormatDateLocalized(kThursday, "klingon"), "Donnerstag 05 November");
  // Lookups use the exact key, so "French" misses and falls back to the "english" record.
  EXPECT_EQ(FormatDateLocalized(kThursday, "French"), "Donnerstag 05 November");  // exact key
  EXPECT_EQ(FormatDateLocalized(kThursday, "french"), "jeudi 05 novembre");
}

TEST_F(LanguageNamesTest, NoRecordAtAllGivesTheToolkitNames) {
  // With no "english" record, FindLanguageNames returns null and formatting falls back to the
  // toolkit's own names.
  SetLanguageNames({{"german", "de"}});
  ASSERT_TRUE(SetDisplayDateFormat("dddd dd mmmm yyyy (ddd mmm)"));
  EXPECT_EQ(FindLanguageNames("klingon"), nullptr);
  EXPECT_EQ(FormatDateLocalized(kThursday, "klingon"), "Thursday 05 November 2026 (Thu Nov)");
  EXPECT_EQ(FormatDateLocalized(kThursday, ""), "Thursday 05 November 2026 (Thu Nov)");
}

TEST_F(LanguageNamesTest, NameReadersNeverLeaveTheirLists) {
  // Only two weekdays are set; the other lists stay empty, so every index into them is out of
  // range.
  CLanguageNames partial;
  partial.weekdays = {"Sun", "Mon"};
  EXPECT_EQ(GetWeekdayName(&partial, 1), "Mon");
  EXPECT_EQ(GetWeekdayName(&partial, 2), "");
  EXPECT_EQ(GetWeekdayName(&partial, -1), "");
  EXPECT_EQ(GetShortWeekdayName(&partial, 0), "");
  EXPECT_EQ(GetMonthName(&partial, 11), "");
  EXPECT_EQ(GetShortMonthName(nullptr, 0), "");
}

TEST_F(LanguageNamesTest, TableIsFilledOnceAndTheFirstPairWins) {
  // Both pairs name "german"; the first, "de", wins, so index 4 gives the German Thursday.
  SetLanguageNames({{"german", "de"}, {"german", "fr"}});
  EXPECT_EQ(GetWeekdayName(FindLanguageNames("german"), 4), "Donnerstag");
  // A second call, with other languages, changes nothing.
  SetLanguageNames({{"french", "fr"}, {"german", "fr"}});
  EXPECT_EQ(GetWeekdayName(FindLanguageNames("german"), 4), "Donnerstag");
  EXPECT_EQ(FindLanguageNames("french"), nullptr);  // and no "english" to fall back on
  // An empty list leaves the table empty, so a later call still fills it.
  ClearLanguageNamesTableForTesting();
  SetLanguageNames({});
  EXPECT_TRUE(IsLanguageNamesTableEmpty());
  SetLanguageNames({{"french", "fr"}});
  EXPECT_EQ(GetWeekdayName(FindLanguageNames("french"), 4), "jeudi");
}

TEST_F(LanguageNamesTest, ReverseIfRightToLeft) {
  std::string text = "abc";
  ReverseString(text);
  EXPECT_EQ(text, "cba");

  // The whole text is reversed byte by byte, not character by character; "x" is reversed too but
  // has one byte.
  std::vector<std::string> hebrew = {"\xd7\x90\xd7\x91", "x"};  // alef bet, x
  ReverseIfRightToLeft(hebrew, "he");
  EXPECT_EQ(hebrew, (std::vector<std::string>{"\x91\xd7\x90\xd7", "x"}));

  std::vector<std::string> latin = {"Montag", "Dienstag"};
  ReverseIfRightToLeft(latin, "de");
  EXPECT_EQ(latin, (std::vector<std::string>{"Montag", "Dienstag"}));

  // The empty first text skips the direction check, so the second text keeps its byte order.
  std::vector<std::string> empty_first = {"", "\xd7\x90"};
  ReverseIfRightToLeft(empty_first, "he");
  EXPECT_EQ(empty_first[1], "\xd7\x90");
  std::vector<std::string> none;
  ReverseIfRightToLeft(none, "he");
  EXPECT_TRUE(none.empty());
}

}  // namespace
