/*
 * Exercises the date and time format state through its public functions with gtest. Before each
 * test the fixture restores the initial formats, clears the language names table and pins today to
 * one fixed date, and it removes the pin afterwards, so every expectation about today, two-digit
 * years and "#today" is fixed. Most tests walk tables of cases and reset the state for each case,
 * so refused setters can be checked against the initial formats. Parse tests start the out value
 * at a sentinel to prove it is written only on success. The last tests round-trip formatting and
 * parsing across every numeric field order, every accepted separator and the whole calendar.
 */
#include "settings/date_formats.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "text/text_functions.h"

namespace {

class DateFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDateTimeFormatsForTesting();
    ClearLanguageNamesTableForTesting();
    // Arguments are month, day, year, so today is 15 June 2026; the two-digit-year and "#today"
    // cases below rely on it.
    os_date::set_today_override(os_date(6, 15, 2026));
  }
  void TearDown() override {
    // Removing the pin after each test keeps it from reaching tests outside this fixture.
    os_date::set_today_override(std::nullopt);
    ResetDateTimeFormatsForTesting();
  }
};

const os_date kSample(11, 5, 2026);  // Thursday, 5 November 2026

TEST_F(DateFormatsTest, InitialState) {
  EXPECT_EQ(GetDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(GetDisplayDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(GetDateSeparator(), '/');
  EXPECT_EQ(GetTimeFormat(), "hh:mm");
  EXPECT_EQ(GetTwoDigitYearAnchor(), 30);
  EXPECT_EQ(FormatDate(kSample), "05/11/2026");
  EXPECT_EQ(FormatTime(os_time(9, 5, 30)), "09:05");
  // The empty language is read as "english", and the default display format holds no name codes,
  // so it matches FormatDate.
  EXPECT_EQ(FormatDateLocalized(kSample, ""), "05/11/2026");
  EXPECT_EQ(TodayKeyword(), "#today");
  EXPECT_EQ(DefaultDateFormat(), "dd/mm/yyyy");
  EXPECT_EQ(DefaultTimeFormat(), "hh:mm");
}

TEST_F(DateFormatsTest, TodayFollowsTheInjectedDate) {
  EXPECT_EQ(FormatToday(), "15/06/2026");
  // A second override replaces the first within the same test.
  os_date::set_today_override(kSample);
  EXPECT_EQ(FormatToday(), "05/11/2026");
  EXPECT_EQ(FormatTodayLocalized("english"), "05/11/2026");
}

TEST_F(DateFormatsTest, ConvertsDateTokens) {
  struct Case { const char* format; const char* pct; };
  const Case cases[] = {
      {"dddd, dd mmmm yyyy", "%A, %d %B %Y"},
      {"dd-mm-yyyy", "%d-%m-%Y"},
      {"ddd mmm yy", "%a %b %y"},
      {"mmddyyyy", "%m%d%Y"},
      {"ddddd", "%Ad"},  // no token of five letters
      {"x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertDateFormat(c.format), c.pct) << c.format;
  EXPECT_EQ(DateTokenToPct("dddd"), "%A");
  EXPECT_EQ(DateTokenToPct("yy"), "%y");
  EXPECT_EQ(DateTokenToPct("d"), "");
  EXPECT_EQ(DateTokenToPct(""), "");
}

TEST_F(DateFormatsTest, SetDateFormat) {
  struct Case {
    const char* format;
    char separator;
    bool ok;
    const char* stored;    // the date format afterwards
    const char* sample;    // FormatDate(kSample) afterwards
  };
  const Case cases[] = {
      {"mm/dd/yyyy", '-', true, "mm-dd-yyyy", "11-05-2026"},
      {"mm/dd/yyyy", 0, true, "mmddyyyy", "11052026"},
      {"yyyy/mm/dd", '.', true, "yyyy.mm.dd", "2026.11.05"},
      {"dd/mm/yyyy", ' ', true, "dd mm yyyy", "05 11 2026"},
      {"dddd/mm/yy", '/', true, "dddd/mm/yy", "Thursday/11/26"},
      {"mmm/ddd/yy", ',', true, "mmm,ddd,yy", "Nov,Thu,26"},
      // Refused: the state stays the initial one.
      {"dd/mm/yy", '/', false, "dd/mm/yyyy", "05/11/2026"},    // 8 characters
      {"dd-mm-yyyy", '-', false, "dd/mm/yyyy", "05/11/2026"},  // one part
      {"", '/', false, "dd/mm/yyyy", "05/11/2026"},
      {"dd/mm/yyyy/", '/', false, "dd/mm/yyyy", "05/11/2026"},
      {"dd//mmyyyy", '/', false, "dd/mm/yyyy", "05/11/2026"},  // empty part
      {"dd/mm/yyyy", '%', false, "dd/mm/yyyy", "05/11/2026"},  // would become a code
      {"dd/mm/yyyy", 'd', false, "dd/mm/yyyy", "05/11/2026"},  // would become a token
      {"dd/mm/yyyy", '7', false, "dd/mm/yyyy", "05/11/2026"},  // would read as a digit
      {"dd/mm/yyyy", '\n', false, "dd/mm/yyyy", "05/11/2026"},
      {"dd/mm/yyyy", '\xc3', false, "dd/mm/yyyy", "05/11/2026"},  // half a UTF-8 character
  };
  for (const Case& c : cases) {
    // Each case starts from the initial state, so a refused case must still show "dd/mm/yyyy", '/'
    // and "05/11/2026".
    ResetDateTimeFormatsForTesting();
    SCOPED_TRACE(std::string(c.format) + " sep " + std::to_string(int(c.separator)));
    EXPECT_EQ(SetDateFormat(c.format, c.separator), c.ok);
    EXPECT_EQ(GetDateFormat(), c.stored);
    EXPECT_EQ(GetDisplayDateFormat(), c.stored);  // the display format follows
    EXPECT_EQ(FormatDate(kSample), c.sample);
    EXPECT_EQ(FormatDateLocalized(kSample, ""), c.sample);
    // A refused call leaves the separator '/'.
    EXPECT_EQ(GetDateSeparator(), c.ok ? c.separator : '/');
  }
}

TEST_F(DateFormatsTest, ValidDateFormatsAreTenCharactersOfThreeTokens) {
  for (const char* ok : {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd", "dddd/mm/yy", "yy/mmmm/dd"}) {
    EXPECT_TRUE(IsValidDateFormat(ok)) << ok;
  }
  // Each rejection breaks one rule: the length, the separator, an unknown part, upper case, or
  // parts that are no tokens despite the right length.
  for (const char* bad : {"dd/mm/yy", "dd-mm-yyyy", "dd/mm/yyyx", "DD/MM/YYYY", "d/m/yyyyyy"}) {
    EXPECT_FALSE(IsValidDateFormat(bad)) << bad;
  }
}

TEST_F(DateFormatsTest, SetDisplayDateFormat) {
  ASSERT_TRUE(SetDateFormat("mm/dd/yyyy", '-'));
  // The display format reaches only FormatDateLocalized; the date format and FormatDate stay as
  // set just above.
  ASSERT_TRUE(SetDisplayDateFormat("dddd dd mmmm"));
  EXPECT_EQ(GetDisplayDateFormat(), "dddd dd mmmm");
  EXPECT_EQ(GetDateFormat(), "mm-dd-yyyy");
  EXPECT_EQ(FormatDateLocalized(kSample, ""), "Thursday 05 November");
  EXPECT_EQ(FormatDate(kSample), "11-05-2026");  // the date format is untouched

  // The empty text restores the date format.
  ASSERT_TRUE(SetDisplayDateFormat(""));
  EXPECT_EQ(GetDisplayDateFormat(), "mm-dd-yyyy");
  EXPECT_EQ(FormatDateLocalized(kSample, ""), "11-05-2026");

  // Literal punctuation, digits and UTF-8 text pass.
  for (const char* ok : {"dddd, dd. mmmm yyyy", "dd.mm.yyyy \xd0\xb3.", "ddd mmm yy", "[yyyy]"}) {
    EXPECT_TRUE(SetDisplayDateFormat(ok)) << ok;
    EXPECT_EQ(GetDisplayDateFormat(), ok);
  }
  // Only the last accepted format, "[yyyy]", is in force here.
  EXPECT_EQ(FormatDateLocalized(kSample, ""), "[2026]");
}

TEST_F(DateFormatsTest, DisplayDateFormatWithCodesOrUnknownTokensIsRefused) {
  ASSERT_TRUE(SetDisplayDateFormat("dd mmmm yyyy"));
  // Each text breaks one rule: it holds a '%', an unknown run such as "yyy" or "ddddd", a stray
  // letter as in "de" or "Dd", or no token at all.
  for (const char* bad : {"%d/%m/%Y", "dd %% mm", "dd/mm/yyy", "dd de mmmm", "hello",
                          "Dd/mm/yyyy", "d/m/yyyy", "ddddd", " - ", "12.5."}) {
    EXPECT_FALSE(SetDisplayDateFormat(bad)) << bad;
    EXPECT_FALSE(IsValidDisplayDateFormat(bad)) << bad;
  }
  // All the refusals leave the last accepted display format.
  EXPECT_EQ(GetDisplayDateFormat(), "dd mmmm yyyy");
  EXPECT_EQ(FormatDateLocalized(kSample, ""), "05 November 2026");
}

TEST_F(DateFormatsTest, SetTimeFormat) {
  struct Case {
    const char* format;
    bool ok;
    const char* pct;     // ConvertTimeFormat of the format
    const char* sample;  // FormatTime(22:30:15.250) afterwards
  };
  const Case cases[] = {
      {"hh:mm", true, "%H:%M", "22:30"},
      {"hh:mm:ss", true, "%H:%M:%S", "22:30:15"},
      {"hh:mm:tt", true, "%I:%M %p", "10:30 PM"},
      {"hh:mm:ss:ms", true, "%H:%M:%S:%q", "22:30:15:250"},
      {"tt:hh:mm", true, "%p:%I:%M", "PM:10:30"},
      {"hh:mm tt", false, "%I:", "22:30"},  // "mm tt" is no token
      {"", false, "", "22:30"},
      {"hh:", false, "%H:", "22:30"},
      {"HH:MM", false, ":", "22:30"},
      {"hh:mm:%S", false, "%H:%M:", "22:30"},
  };
  const os_time sample(22, 30, 15, 250);
  for (const Case& c : cases) {
    ResetDateTimeFormatsForTesting();
    SCOPED_TRACE(c.format);
    EXPECT_EQ(IsValidTimeFormat(c.format), c.ok);
    EXPECT_EQ(SetTimeFormat(c.format), c.ok);
    // ConvertTimeFormat is checked even for refused formats to show what an unknown part
    // contributes. "hh:mm tt" gives "%I:" because the "tt" inside it makes hours twelve-hour.
    EXPECT_EQ(ConvertTimeFormat(c.format), c.pct);
    // A refused format leaves the initial "hh:mm", so the sample still formats as 22:30.
    EXPECT_EQ(GetTimeFormat(), c.ok ? c.format : "hh:mm");
    EXPECT_EQ(FormatTime(sample), c.sample);
  }
  EXPECT_EQ(TimeTokenToPct("hh", true), "%I");
  EXPECT_EQ(TimeTokenToPct("hh", false), "%H");
  EXPECT_EQ(TimeTokenToPct("ms", false), "%q");
  EXPECT_EQ(TimeTokenToPct("h", false), "");
}

TEST_F(DateFormatsTest, TwoDigitYearAnchor) {
  struct Case { int given; int stored; };
  // -130 gives 30 and -75 gives 75. INT_MAX, 2147483647, gives 47, and INT_MIN + 1 has magnitude
  // INT_MAX, so it gives 47 too.
  const Case cases[] = {{-130, 30}, {-75, 75}, {130, 30}, {0, 0}, {99, 99}, {100, 0},
                        {INT_MAX, 47}, {INT_MIN + 1, 47}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetTwoDigitYearAnchor(c.given), c.stored) << c.given;
    EXPECT_EQ(GetTwoDigitYearAnchor(), c.stored) << c.given;
  }
  // INT_MIN has no magnitude in an int: refused, the anchor stays.
  SetTwoDigitYearAnchor(12);
  EXPECT_EQ(SetTwoDigitYearAnchor(INT_MIN), 12);
  EXPECT_EQ(GetTwoDigitYearAnchor(), 12);
}

struct ParseCase {
  const char* format;  // for SetDateFormat; "" keeps the initial format
  char separator;
  const char* text;
  bool ok;
  // The expected fields are in day, month, year order, while os_date takes month, day, year.
  int day, month, year;
};

// The cases are grouped by rule: two-digit years placed by the anchor, calendar limits, the '#'
// form, any non-digit as a separator, input with no separator, and name formats read as digits.
TEST_F(DateFormatsTest, ParseDate) {
  // Today is 15 June 2026, the anchor 30.
  const ParseCase cases[] = {
      {"", '/', "05/11/2026", true, 5, 11, 2026},
      {"", '/', "5/11/2026", true, 5, 11, 2026},
      {"", '/', "05/11/31", true, 5, 11, 1931},
      {"", '/', "05/11/30", true, 5, 11, 2030},
      {"", '/', "05/11/2026 and more", true, 5, 11, 2026},  // the rest is ignored
      {"", '/', "29/02/2024", true, 29, 2, 2024},
      {"", '/', "29/02/2025", false, 0, 0, 0},
      {"", '/', "31/04/2026", false, 0, 0, 0},
      {"", '/', "05/13/2026", false, 0, 0, 0},
      {"", '/', "05/11/202", false, 0, 0, 0},    // three year digits
      {"", '/', "05/11/2", false, 0, 0, 0},      // one year digit
      {"", '/', "05/11", false, 0, 0, 0},        // no year
      {"", '/', "", false, 0, 0, 0},
      {"", '/', "abc", false, 0, 0, 0},
      {"", '/', "05/11/0000", false, 0, 0, 0},
      {"", '/', "31/12/9999", true, 31, 12, 9999},
      {"", '/', "01/01/0001", true, 1, 1, 1},
      // The '#' form is always dd/mm/yyyy.
      {"mm/dd/yyyy", '-', "#31/12/2025", true, 31, 12, 2025},
      {"yyyy/mm/dd", 0, "#31/12/2025", true, 31, 12, 2025},
      {"", '/', "#31/12/2025", true, 31, 12, 2025},
      // Any non-digit separates fields, whatever the separator.
      {"dd/mm/yyyy", '-', "1.2.2024", true, 1, 2, 2024},
      {"dd/mm/yyyy", '-', "1/2/24", true, 1, 2, 2024},
      {"dd/mm/yyyy", '-', "1/2/124", false, 0, 0, 0},
      {"mm/dd/yyyy", '-', "12-31-2025", true, 31, 12, 2025},
      {"yyyy/mm/dd", '.', "2025.12.31", true, 31, 12, 2025},
      // No separator: six digits carry a two-digit year, eight a full one.
      {"dd/mm/yyyy", 0, "051130", true, 5, 11, 2030},
      {"dd/mm/yyyy", 0, "05112030", true, 5, 11, 2030},
      {"dd/mm/yyyy", 0, "051131", true, 5, 11, 1931},
      {"yyyy/mm/dd", 0, "301105", true, 5, 11, 2030},
      {"yyyy/mm/dd", 0, "20301105", true, 5, 11, 2030},
      {"dd/mm/yyyy", 0, "0511203", false, 0, 0, 0},
      // Name formats read digits only.
      {"dddd/mm/yy", '/', "5/11/26", true, 5, 11, 2026},
      {"dddd/mm/yy", '/', "Thursday/11/26", false, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    ResetDateTimeFormatsForTesting();
    // An empty format text keeps the initial "dd/mm/yyyy" with '/'.
    if (*c.format) {
      ASSERT_TRUE(SetDateFormat(c.format, c.separator)) << c.format;
    }
    SCOPED_TRACE(std::string(c.format) + " : " + c.text);
    // A distinctive date that no success case produces, so a failed parse that wrote the out value
    // would show.
    const os_date untouched(7, 7, 1977);
    os_date date = untouched;
    EXPECT_EQ(ParseDate(c.text, date), c.ok);
    if (c.ok) {
      EXPECT_EQ(date, os_date(c.month, c.day, c.year));
    } else {
      EXPECT_EQ(date, untouched);
    }
  }
}

TEST_F(DateFormatsTest, ParseDateTwoDigitYearsFollowTodayAndAnchor) {
  os_date date;
  // Today in 2101 makes the base century 2100: with anchor 30, "30" gives 2130 and "31" gives
  // 2031.
  os_date::set_today_override(os_date(1, 1, 2101));
  ASSERT_TRUE(ParseDate("01/01/30", date));
  EXPECT_EQ(date.year(), 2130);
  ASSERT_TRUE(ParseDate("01/01/31", date));
  EXPECT_EQ(date.year(), 2031);
  SetTwoDigitYearAnchor(99);
  ASSERT_TRUE(ParseDate("01/01/99", date));
  EXPECT_EQ(date.year(), 2199);
  // With anchor 0 only "00" stays in the current century; "01" and above go back one century.
  SetTwoDigitYearAnchor(0);
  ASSERT_TRUE(ParseDate("01/01/00", date));
  EXPECT_EQ(date.year(), 2100);
  ASSERT_TRUE(ParseDate("01/01/01", date));
  EXPECT_EQ(date.year(), 2001);
  // In the first century a year of the previous one does not exist.
  os_date::set_today_override(os_date(1, 1, 50));
  EXPECT_FALSE(ParseDate("01/01/60", date));
  // The failed parse leaves date as the previous success left it.
  EXPECT_EQ(date.year(), 2001);
}

TEST_F(DateFormatsTest, ParseDateExpression) {
  const os_date today(6, 15, 2026);
  // expected is compared only on success; on failure the sentinel must remain.
  struct Case { const char* text; bool ok; os_date expected; };
  const Case cases[] = {
      {"#today", true, today},
      {"#TODAY", true, today},
      {"#TODAY-3", true, os_date(6, 12, 2026)},
      {"#today-7", true, os_date(6, 8, 2026)},
      {"#today-365", true, os_date(6, 15, 2025)},
      {"#today-", true, today},
      {"#today-x", true, today},
      {"#today+7", true, today},
      {"  #today", true, today},
      {"#today - 2", true, os_date(6, 13, 2026)},
      {"#today-0000000000000000000003", true, os_date(6, 12, 2026)},
      {"05/11/2026", true, os_date(11, 5, 2026)},
      {"#05/11/2026", true, os_date(11, 5, 2026)},
      {"#tomorrow", false, os_date()},
      // Counts that do not fit, or lead before 1 January 1.
      {"#today-99999999999999999999999", false, os_date()},
      {"#today-9223372036854775808", false, os_date()},
      {"#today-3652059", false, os_date()},
      {"#today-1000000", false, os_date()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const os_date untouched(7, 7, 1977);
    os_date date = untouched;
    EXPECT_EQ(ParseDateExpression(c.text, date), c.ok);
    EXPECT_EQ(date, c.ok ? c.expected : untouched);
  }
  // Back to the first day of the calendar, and not one day further.
  int64_t span = today.days_since_epoch() - os_date(1, 1, 1).days_since_epoch();
  os_date date;
  ASSERT_TRUE(ParseDateExpression("#today-" + std::to_string(span), date));
  EXPECT_EQ(date, os_date(1, 1, 1));
  EXPECT_FALSE(ParseDateExpression("#today-" + std::to_string(span + 1), date));
  // The largest count is the span of the whole calendar.
  EXPECT_EQ(os_date(12, 31, 9999).days_since_epoch() - os_date(1, 1, 1).days_since_epoch(),
            3652058);
  // From the last day of the calendar, the largest count ParseDayPeriod accepts reaches the first
  // day.
  os_date::set_today_override(os_date(12, 31, 9999));
  ASSERT_TRUE(ParseDateExpression("#today-3652058", date));
  EXPECT_EQ(date, os_date(1, 1, 1));
}

TEST_F(DateFormatsTest, ParseDayPeriod) {
  // end is where pos must stop: after the digits, at the text end when no digit follows, and past
  // every digit even when the count is too large.
  struct Case { const char* text; size_t pos; bool ok; int64_t days; size_t end; };
  const Case cases[] = {
      {"#today-7", 7, true, 7, 8},
      {"#today-", 7, true, 0, 7},
      {"#today-x", 7, true, 0, 8},
      {"a 12 b", 0, true, 12, 4},
      {"12", 5, true, 0, 2},  // a start past the end
      {"-3652058", 1, true, 3652058, 8},
      {"-3652059", 1, false, 0, 8},
      {"-123456789012345678901234567890", 1, false, 0, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t pos = c.pos;
    std::optional<os_time_period> p = ParseDayPeriod(c.text, pos);
    ASSERT_EQ(p.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(p->to_days(), c.days);
    }
    EXPECT_EQ(pos, c.end);
  }
}

TEST_F(DateFormatsTest, ParseTime) {
  struct Case { const char* text; bool ok; int h, m, s, ms; };
  // The cases cover trimming, case-insensitive am and pm, 12 am and 12 pm, empty and trailing
  // parts, the five-character minimum, a fifth part, out-of-range values and clamped huge numbers.
  const Case cases[] = {
      {"  10:30 pm  ", true, 22, 30, 0, 0},
      {"10:30pm", true, 22, 30, 0, 0},
      {"12:00 am", true, 0, 0, 0, 0},
      {"12:15 PM", true, 12, 15, 0, 0},
      {"01:15 AM", true, 1, 15, 0, 0},
      {"10:30:15:250", true, 10, 30, 15, 250},
      {"10:30   ", true, 10, 30, 0, 0},
      {"09:05", true, 9, 5, 0, 0},
      {"10:30:", true, 10, 30, 0, 0},
      {"10::30", true, 10, 0, 30, 0},
      {"23:59:59:999", true, 23, 59, 59, 999},
      {"9:05", false, 0, 0, 0, 0},
      {"1:2:3:4:5", false, 0, 0, 0, 0},
      {"24:00", false, 0, 0, 0, 0},
      {"10:60", false, 0, 0, 0, 0},
      {"13:00 pm", false, 0, 0, 0, 0},
      {"-1:30", false, 0, 0, 0, 0},
      {"10:30:15:1000", false, 0, 0, 0, 0},
      {"10:99999999999999999999", false, 0, 0, 0, 0},
      {"99999999999999999999:00", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const os_time untouched(7, 7, 7, 7);
    os_time time = untouched;
    EXPECT_EQ(ParseTime(c.text, time), c.ok);
    EXPECT_EQ(time, c.ok ? os_time(c.h, c.m, c.s, c.ms) : untouched);
  }
}

// Every separator SetDateFormat takes.
std::vector<char> AllSeparators() {
  std::vector<char> separators;
  // Every byte value is tried, those above 127 included, and each is cast to char as SetDateFormat
  // would receive it.
  for (int c = 0; c < 256; ++c) {
    if (IsValidDateSeparator(static_cast<char>(c))) separators.push_back(static_cast<char>(c));
  }
  return separators;
}

TEST_F(DateFormatsTest, SeparatorsAreBlankPunctuationOrNone) {
  std::vector<char> separators = AllSeparators();
  EXPECT_EQ(separators.size(), 33u);  // none, blank, 31 of the 32 punctuation marks
  EXPECT_TRUE(IsValidDateSeparator(0));
  EXPECT_TRUE(IsValidDateSeparator('.'));
  EXPECT_FALSE(IsValidDateSeparator('%'));
  EXPECT_FALSE(IsValidDateSeparator('a'));
  EXPECT_FALSE(IsValidDateSeparator('0'));
}

// The six orders of day, month and year, each with numeric tokens and a four-digit year.
const char* const kNumericOrders[] = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd",
                                      "yyyy/dd/mm", "dd/yyyy/mm", "mm/yyyy/dd"};

TEST_F(DateFormatsTest, FormatThenParseRoundTripsForEveryNumericFormat) {
  for (const char* order : kNumericOrders) {
    for (char separator : AllSeparators()) {
      // SetDateFormat must take every separator that IsValidDateSeparator accepts, 0 included.
      ASSERT_TRUE(SetDateFormat(order, separator));
      SCOPED_TRACE(GetDateFormat());
      int failures = 0, checked = 0;
      // Some 3700 dates spread over the whole calendar, both ends included.
      const int64_t first = os_date(1, 1, 1).days_since_epoch();
      const int64_t last = os_date(12, 31, 9999).days_since_epoch();
      // step takes 3664 values, and each is checked from both ends of the calendar, so 7328 dates
      // are checked per format, the first and last day among them.
      for (int64_t step = 0; first + step <= last; step += 997) {
        for (int64_t d : {first + step, last - step}) {
          os_date date = os_date::from_days_since_epoch(d);
          os_date parsed;
          ++checked;
          if (!ParseDate(FormatDate(date), parsed) || parsed != date) {
            // Only the first four failures are reported in full; the count still includes all of
            // them.
            if (++failures < 5) ADD_FAILURE() << FormatDate(date);
          }
        }
      }
      EXPECT_EQ(failures, 0);
      EXPECT_GT(checked, 7000);
    }
  }
}

TEST_F(DateFormatsTest, TwoDigitYearsRoundTripInsideTheAnchorWindow) {
  // The date written with a two-digit year parses back to itself for every
  // year of the hundred-year window the anchor sets around today's century.
  for (int anchor : {0, 30, 99}) {
    SetTwoDigitYearAnchor(anchor);
    // With today in 2026 the window runs from 1901 + anchor to 2000 + anchor, for example 1931 to
    // 2030 for anchor 30.
    const int first_year = 2000 - 100 + anchor + 1, last_year = 2000 + anchor;
    for (const char* order : kNumericOrders) {
      // Only a sample of separators is used, including 0, which makes ParseDate read six-character
      // input with a two-digit year.
      for (char separator : {'\0', '/', '-', '.', ' '}) {
        ASSERT_TRUE(SetDateFormat(order, separator));
        std::string short_pct = ConvertDateFormat(GetDateFormat());
        // Swapping %Y for %y makes the toolkit write two-digit years, which the parser must place
        // with the anchor.
        ReplaceAll("%Y", "%y", short_pct);
        SCOPED_TRACE(short_pct + " anchor " + std::to_string(anchor));
        int failures = 0;
        for (int64_t d = os_date(1, 1, first_year).days_since_epoch();
             d <= os_date(12, 31, last_year).days_since_epoch(); d += 13) {
          os_date date = os_date::from_days_since_epoch(d);
          os_date parsed;
          std::string text = date.to_string(short_pct);
          if (!ParseDate(text, parsed) || parsed != date) {
            if (++failures < 5) ADD_FAILURE() << text;
          }
        }
        EXPECT_EQ(failures, 0);
        // One year outside the window lands a century away.
        os_date outside(3, 1, last_year + 1), parsed;
        ASSERT_TRUE(ParseDate(outside.to_string(short_pct), parsed));
        EXPECT_EQ(parsed.year(), last_year + 1 - 100);
      }
    }
  }
}

}  // namespace
