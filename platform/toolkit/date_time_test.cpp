/*
 * Google Test cases for the date, time, period and time-point types. They cover date validation,
 * weekday numbering, period subtraction across month and year ends, every format code, the
 * override of today(), time validation, the 12-hour clock and the round trip through local time.
 * The date and period tests use fixed values. The today and now tests read the real clock, and the
 * round-trip test passes in any local zone because it converts there and back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/toolkit/os_date.h"
#include "platform/toolkit/os_time.h"
#include "platform/toolkit/os_time_and_date.h"
#include "platform/toolkit/os_time_period.h"
#include "platform/toolkit/toolkit_error.h"

// Readable failures.
void PrintTo(const os_date& d, std::ostream* out) { *out << d.to_string("%Y-%m-%d"); }

namespace {

TEST(OsDate, IsDayInMonth) {
  struct Case {
    int month, day, year;
    bool valid;
  } cases[] = {
      {2, 29, 2024, true},  {2, 29, 2023, false}, {2, 29, 1900, false}, {2, 29, 2000, true},
      {2, 28, 2023, true},  {4, 30, 2024, true},  {4, 31, 2024, false}, {12, 31, 9999, true},
      {1, 1, 1, true},      {1, 0, 2024, false},  {0, 1, 2024, false},  {13, 1, 2024, false},
      {1, 1, 0, false},     {1, 1, 10000, false}, {0, 0, 0, false},     {1, 32, 2024, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_date::is_day_in_month(c.month, c.day, c.year), c.valid)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(OsDate, SetAndReadBack) {
  os_date d;
  // A default-built date is 1 January 1970.
  EXPECT_EQ(d.year(), 1970);
  d.date(11, 5, 2030);
  EXPECT_EQ(d.month(), 11);
  EXPECT_EQ(d.day(), 5);
  EXPECT_EQ(d.year(), 2030);
  // 2024 is a leap year, but no February has 30 days, so the set throws.
  EXPECT_THROW(d.date(2, 30, 2024), os_time_toolkit_error);
  EXPECT_EQ(d, os_date(11, 5, 2030));  // unchanged after the failed set
}

TEST(OsDate, WeekdaySundayIsOne) {
  struct Case {
    os_date date;
    int weekday;
  } cases[] = {
      {os_date(1, 1, 1970), 5},    // Thursday
      {os_date(3, 1, 2026), 1},    // Sunday
      {os_date(3, 7, 2026), 7},    // Saturday
      {os_date(2, 29, 2024), 5},   // Thursday
      {os_date(12, 31, 1969), 4},  // Wednesday, before the epoch
      {os_date(1, 1, 1), 2},       // Monday, proleptic Gregorian
  };
  // Covers a date before the epoch and year 1, where the remainder in weekday() would be negative
  // without its correction.
  for (const auto& c : cases) {
    EXPECT_EQ(c.date.weekday(), c.weekday) << c.date.to_string("%Y-%m-%d");
  }
}

TEST(OsDate, SubtractPeriodAcrossMonthsAndYears) {
  struct Case {
    os_date from;
    long days;
    os_date expected;
  } cases[] = {
      {os_date(3, 1, 2024), 1, os_date(2, 29, 2024)},
      {os_date(3, 1, 2023), 1, os_date(2, 28, 2023)},
      {os_date(1, 3, 2026), 7, os_date(12, 27, 2025)},
      {os_date(1, 1, 2000), 366, os_date(12, 31, 1998)},
      {os_date(5, 15, 2026), 0, os_date(5, 15, 2026)},
      {os_date(5, 15, 2026), -20, os_date(6, 4, 2026)},
      {os_date(1, 1, 2025), 366, os_date(1, 1, 2024)},
  };
  // A negative day count moves the date later, and 366 days back from 2025-01-01 crosses the leap
  // day of 2024.
  for (const auto& c : cases) {
    os_time_period p;
    p.time_period(c.days, 0, 0, 0, 0);
    EXPECT_EQ(c.from - p, c.expected) << c.from.to_string("%Y-%m-%d") << " - " << c.days;
  }
  // A part of a day moves to the earlier date.
  EXPECT_EQ(os_date(3, 1, 2024) - os_time_period(0, 1, 0, 0, 0), os_date(2, 29, 2024));
  // February 2024 has 29 days, so the difference is 29.
  EXPECT_EQ((os_date(3, 1, 2024) - os_date(2, 1, 2024)).to_days(), 29);
  // One day before 1 January of year 1 is outside the range from_days_since_epoch accepts.
  EXPECT_THROW(os_date(1, 1, 1) - os_time_period(1, 0, 0, 0, 0), os_time_toolkit_error);
}

TEST(OsDate, ToString) {
  // 3 September 2025 is day 246 of its year.
  os_date d(9, 3, 2025);  // a Wednesday
  struct Case {
    const char* format;
    const char* expected;
  } cases[] = {
      {"%d/%m/%Y", "03/09/2025"},
      {"%m-%d-%y", "09-03-25"},
      {"%A, %e %B %Y", "Wednesday, 3 September 2025"},
      {"%a %b", "Wed Sep"},
      {"%j", "246"},
      {"100%%", "100%"},
      {"%H:%M %x %", "%H:%M %x %"},  // time and unknown codes stay
      {"", ""},
  };
  // A date alone has no time part, so %H and %M stay as written, like the unknown %x and the lone
  // trailing '%'.
  for (const auto& c : cases) EXPECT_EQ(d.to_string(c.format), c.expected) << c.format;
  // %Y pads year 5 to four digits.
  EXPECT_EQ(os_date(1, 1, 5).to_string("%Y %y"), "0005 05");
}

TEST(OsDate, TodayOverride) {
  os_date::set_today_override(os_date(2, 29, 2024));
  EXPECT_EQ(os_date::today(), os_date(2, 29, 2024));
  // Resetting the override before the real read keeps the fixed date from reaching later tests.
  os_date::set_today_override(std::nullopt);
  os_date real = os_date::today();
  EXPECT_GE(real.year(), 2024);
  EXPECT_EQ(real, os_time_and_date::now().date());
}

TEST(OsTime, SetValidatesEveryPart) {
  os_time t;
  t.time(23, 59, 59, 999);
  // %q writes the milliseconds as three digits.
  EXPECT_EQ(t.to_string("%H:%M:%S.%q"), "23:59:59.999");
  struct Case {
    int h, m, s, ms;
  } bad[] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {0, 0, 0, -1}};
  for (const auto& c : bad) {
    EXPECT_THROW(t.time(c.h, c.m, c.s, c.ms), os_time_toolkit_error) << c.h << ":" << c.m;
  }
  // None of the rejected sets changed the stored time.
  EXPECT_EQ(t, os_time(23, 59, 59, 999));
}

TEST(OsTime, TwelveHourClock) {
  struct Case {
    int hour;
    const char* expected;
  } cases[] = {{0, "12:05 AM"}, {9, "09:05 AM"}, {12, "12:05 PM"}, {22, "10:05 PM"}};
  for (const auto& c : cases) {
    EXPECT_EQ(os_time(c.hour, 5).to_string("%I:%M %p"), c.expected);
  }
  // %d stays as written because a time has no date part, and 10 ms is written as "010".
  EXPECT_EQ(os_time(7, 8, 9, 10).to_string("%H%M%S %q %d"), "070809 010 %d");
}

TEST(OsTimePeriod, PartsAndSeconds) {
  os_time_period p;
  p.time_period(1, 2, 3, 4, 500);
  EXPECT_EQ(p.to_seconds(), 86400 + 2 * 3600 + 3 * 60 + 4);
  EXPECT_EQ(p.to_milliseconds(), (86400LL + 7384) * 1000 + 500);
  // The 900 ms do not add a second: the result is 600.
  EXPECT_EQ(os_time_period(0, 0, 0, 600, 900).to_seconds(), 600);
  // Periods compare by their total, so 90 minutes equals 1 hour and 30 minutes.
  EXPECT_EQ(os_time_period(0, 0, 90, 0, 0), os_time_period(0, 1, 30, 0, 0));
  EXPECT_EQ(os_time_period(-1, 0, 0, 0, 0).to_days(), -1);
}

TEST(OsTimeAndDate, DifferenceIsAPeriod) {
  os_time_and_date a = os_time_and_date::now();
  // b is 10 minutes and 1 second (601 seconds) before a.
  os_time_and_date b = a - os_time_period(0, 0, 10, 1, 0);
  EXPECT_EQ((a - b).to_seconds(), 601);
  EXPECT_EQ((b - a).to_seconds(), -601);
  os_time_and_date c = os_time_and_date::now();
  // c is read after a, so their difference is expected to be zero or more.
  EXPECT_GE((c - a).to_milliseconds(), 0);
}

TEST(OsTimeAndDate, LocalDateAndTimeRoundTrip) {
  // The value goes through mktime and comes back through localtime_r, both in the same local zone.
  os_time_and_date t(os_date(7, 14, 2025), os_time(13, 45, 30, 125));
  EXPECT_EQ(t.date(), os_date(7, 14, 2025));
  EXPECT_EQ(t.time(), os_time(13, 45, 30, 125));
  EXPECT_EQ(t.to_string("%Y-%m-%d %H:%M:%S.%q"), "2025-07-14 13:45:30.125");
}

}  // namespace
