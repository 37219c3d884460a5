/*
 * Checks the ICU-backed names and directions against known locale data: month names across name
 * forms and fallbacks, weekday order from Sunday, abbreviated forms, and right-to-left detection
 * by character and by locale.
 */
#include <gtest/gtest.h>

#include "platform/osl/unicode_configuration.h"

namespace {

using Names = std::vector<std::string>;

TEST(UnicodeConfiguration, MonthNamesByLocale) {
  auto& uc = Osl_UnicodeConfiguration::Instance();
  // Only this test calls Init; the later tests use the same singleton without calling it.
  ASSERT_TRUE(uc.Init());
  EXPECT_TRUE(uc.IsUnicodeMode());
  struct Case {
    const char* locale;
    const char* january;
    const char* march;
  } cases[] = {
      {"de_DE", "Januar", "M\xc3\xa4rz"},
      {"de-AT", "J\xc3\xa4nner", "M\xc3\xa4rz"},
      {"fr_FR.UTF-8", "janvier", "mars"},
      {"en_US", "January", "March"},
      {"", "January", "March"},
      {"xx_YY", "January", "March"},  // no data: English
  };
  for (const auto& c : cases) {
    // The stale entry shows that GetMonthNames clears the vector first, so the size must be
    // exactly 12.
    Names months{"stale"};
    uc.GetMonthNames(months, c.locale);
    ASSERT_EQ(months.size(), 12u) << c.locale;
    EXPECT_EQ(months[0], c.january) << c.locale;
    EXPECT_EQ(months[2], c.march) << c.locale;
  }
}

TEST(UnicodeConfiguration, WeekdaysBeginWithSunday) {
  auto& uc = Osl_UnicodeConfiguration::Instance();
  Names days, short_days, short_months;
  uc.GetWeekdayNames(days, "de_DE");
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[0], "Sonntag");
  EXPECT_EQ(days[1], "Montag");
  EXPECT_EQ(days[6], "Samstag");
  uc.GetAbbreviatedWeekdayNames(short_days, "en");
  EXPECT_EQ(short_days, (Names{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  uc.GetWeekdayNames(days, "fr");
  EXPECT_EQ(days[0], "dimanche");
  uc.GetAbbreviatedMonthNames(short_months, "fr_FR");
  ASSERT_EQ(short_months.size(), 12u);
  EXPECT_EQ(short_months[0], "janv.");
}

TEST(UnicodeConfiguration, RightToLeft) {
  auto& uc = Osl_UnicodeConfiguration::Instance();
  Names hebrew;
  // A Hebrew month name from ICU serves as right-to-left text without spelling Hebrew bytes in the
  // test.
  uc.GetMonthNames(hebrew, "he_IL");
  ASSERT_FALSE(hebrew.empty());
  EXPECT_TRUE(uc.IsCharacterRTL(hebrew[0], "he_IL"));
  EXPECT_FALSE(uc.IsCharacterRTL("Januar", "de_DE"));
  EXPECT_TRUE(uc.IsCharacterRTL("12 \xd7\x90", "en"));  // digits are weak; alef decides
  // With no text the locale alone decides: German is left to right, Arabic right to left.
  EXPECT_FALSE(uc.IsCharacterRTL("", "de"));
  EXPECT_TRUE(uc.IsCharacterRTL("", "ar"));
  EXPECT_FALSE(uc.IsCharacterRTL("\xff\xfe", "en"));  // invalid bytes: no direction
}

}  // namespace
