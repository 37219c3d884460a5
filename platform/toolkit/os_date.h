// A calendar date of the proleptic Gregorian calendar, years 1 to 9999.
//
// Weekdays are numbered 1 (Sunday) to 7 (Saturday); months 1 (January) to
// 12 (December). A default-built date is 1 January 1970.
//
// to_string understands these codes; any other text, an unknown code and a
// lone '%' at the end are written as they stand:
//   %d day, two digits     %e day, no padding     %j day of the year, three digits
//   %m month, two digits   %B month name          %b abbreviated month name
//   %Y year, four digits   %y year, two digits
//   %A weekday name        %a abbreviated weekday name
//   %% a '%'
// Names are English ("Wednesday", "Wed", "September", "Sep"); localised
// names come from Osl_UnicodeConfiguration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/os_time_period.h"

class os_date {
 public:
  os_date() = default;
  // Throws os_time_toolkit_error when the date does not exist.
  os_date(int month, int day, int year) { date(month, day, year); }

  // Today in local time, or the date set with set_today_override.
  static os_date today();
  // Test support: makes today() return `date` until reset with std::nullopt.
  static void set_today_override(std::optional<os_date> date);

  // True when the day exists in the month of the year (29 February only in
  // leap years). Months outside 1-12 and years outside 1-9999 give false.
  static bool is_day_in_month(int month, int day, int year);
  static int days_in_month(int month, int year);
  static bool is_leap_year(int year);

  // Sets the date; throws os_time_toolkit_error (code os_invalid_argument)
  // when is_day_in_month is false, leaving the date as it was.
  os_date& date(int month, int day, int year);

  int month() const { return month_; }
  int day() const { return day_; }
  int year() const { return year_; }
  int weekday() const;      // 1 = Sunday .. 7 = Saturday
  int day_of_year() const;  // 1 .. 366

  std::string to_string(std::string_view format) const;

  // Days since 1 January 1970 (negative before it), and back.
  int64_t days_since_epoch() const;
  static os_date from_days_since_epoch(int64_t days);

  // The date the period's whole days earlier or later; a part of a day
  // rounds toward the earlier date (a date stands for its midnight).
  // Throws os_time_toolkit_error when the result leaves years 1-9999.
  os_date operator-(const os_time_period& period) const;
  os_date operator+(const os_time_period& period) const;
  os_time_period operator-(const os_date& other) const;

  bool operator==(const os_date&) const = default;
  auto operator<=>(const os_date& o) const { return days_since_epoch() <=> o.days_since_epoch(); }

 private:
  int month_ = 1;
  int day_ = 1;
  int year_ = 1970;
};
