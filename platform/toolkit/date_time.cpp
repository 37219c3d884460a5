/*
 * Implements calendar dates, times of day, millisecond periods and local time points, plus one
 * percent-code formatter that all three value types share. A date is turned into a count of days
 * since 1970-01-01 by DaysFromCivil and back by CivilFromDays, and date arithmetic, the weekday
 * and the day of the year all go through that count. os_time_and_date keeps a millisecond
 * time_point: it is built from a date and a time through mktime and split back into a local date
 * and time through localtime_r. today() checks a mutex-guarded override before it reads the system
 * clock. Each to_string passes FormatDateTime a null pointer for the part its type lacks.
 */
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/toolkit/date_time_format.h"
#include "platform/toolkit/os_date.h"
#include "platform/toolkit/os_time.h"
#include "platform/toolkit/os_time_and_date.h"
#include "platform/toolkit/os_time_period.h"
#include "platform/toolkit/toolkit_error.h"

namespace {

constexpr const char* kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar
// (H. Hinnant's civil-days algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Starts the year in March so that a leap day falls at its end; February 2024 counts as the
  // twelfth month of year 2023.
  y -= m <= 2;
  // Subtracting 399 first makes the division floor for negative years, so each era is a whole
  // 400-year cycle.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // mp counts months from March as 0, and (153 * mp + 2) / 5 gives the days before that month:
  // January has mp 10, which gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
  // 135080 = 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // Undoes the final shift of DaysFromCivil, so z counts days in the March-based calendar.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Removes the leap days of the era before dividing by 365, so the last day of a leap year stays
  // in its own year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next civil year because the computed year starts in March.
  y = yoe + era * 400 + (m <= 2);
}

// Floor division, for negative spans.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Truncation rounds toward zero, so the quotient is lowered by one when the signs differ and
  // there is a remainder: FloorDiv(-1, 1000) is -1, not 0.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void AppendNumber(std::string& out, long value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  // Zeros pad the digits to width, so 5 at width 4 gives "0005"; a width of 1 never pads.
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += '0';
  out += digits;
}

// Guards g_today_override, which today() and set_today_override can use from different threads.
std::mutex g_today_mutex;
std::optional<os_date> g_today_override;

std::tm LocalTm(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

// ---------------------------------------------------------------- period

os_time_period& os_time_period::time_period(int64_t days, int64_t hours, int64_t minutes,
                                            int64_t seconds, int64_t milliseconds) {
  // Any part may be negative or past its usual range, because only the total in milliseconds is
  // kept: 90 minutes equals 1 hour and 30 minutes.
  ms_ = (((days * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
  return *this;
}

// ---------------------------------------------------------------- date

bool os_date::is_leap_year(int year) {
  // 1900 is not a leap year; 2000 is.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int os_date::days_in_month(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month outside 1 to 12, so is_day_in_month is false for every day of it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool os_date::is_day_in_month(int month, int day, int year) {
  if (year < 1 || year > 9999) return false;
  return day >= 1 && day <= days_in_month(month, year);
}

os_date& os_date::date(int month, int day, int year) {
  // The date is checked before any field is written, so the object stays as it was when this
  // throws.
  if (!is_day_in_month(month, day, year)) {
    throw os_time_toolkit_error(os_invalid_argument, 0,
                                "invalid date " + std::to_string(month) + "/" +
                                    std::to_string(day) + "/" + std::to_string(year));
  }
  month_ = month;
  day_ = day;
  year_ = year;
  return *this;
}

os_date os_date::today() {
  {
    std::lock_guard<std::mutex> lock(g_today_mutex);
    // The inner scope releases the lock before the system clock and local time are read.
    if (g_today_override) return *g_today_override;
  }
  std::tm tm = LocalTm(std::time(nullptr));
  // tm_mon counts from 0 and tm_year from 1900. The constructor validates the date again.
  return os_date(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

void os_date::set_today_override(std::optional<os_date> date) {
  std::lock_guard<std::mutex> lock(g_today_mutex);
  g_today_override = date;
}

int64_t os_date::days_since_epoch() const { return DaysFromCivil(year_, month_, day_); }

os_date os_date::from_days_since_epoch(int64_t days) {
  int64_t y;
  int m, d;
  CivilFromDays(days, y, m, d);
  // CivilFromDays accepts any count, so the year limits of os_date are enforced here.
  if (y < 1 || y > 9999) {
    throw os_time_toolkit_error(os_invalid_argument, 0, "date out of range");
  }
  return os_date(m, d, static_cast<int>(y));
}

int os_date::weekday() const {
  // 1970-01-01 was a Thursday (5 in 1 = Sunday numbering).
  int64_t w = (days_since_epoch() + 4) % 7;
  // % truncates, so counts before the epoch give negative remainders. For 1969-12-31 the count is
  // -1, w is 3 and the weekday is 4 (Wednesday).
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

int os_date::day_of_year() const {
  // For 2025-09-03 the difference to 1 January is 245, which gives 246.
  return static_cast<int>(days_since_epoch() - DaysFromCivil(year_, 1, 1)) + 1;
}

os_date os_date::operator-(const os_time_period& period) const {
  // The period is negated before the floor division, so part of a day moves to the earlier date:
  // one hour gives floor(-3600000 / 86400000) = -1, and 2024-03-01 becomes 2024-02-29.
  return from_days_since_epoch(
      days_since_epoch() + FloorDiv(-period.to_milliseconds(), os_time_period::kMsPerDay));
}

os_date os_date::operator+(const os_time_period& period) const {
  // Floor division also rounds a negative part of a day back by one whole day.
  return from_days_since_epoch(
      days_since_epoch() + FloorDiv(period.to_milliseconds(), os_time_period::kMsPerDay));
}

os_time_period os_date::operator-(const os_date& other) const {
  // The difference between two dates is always a whole number of days.
  return os_time_period(days_since_epoch() - other.days_since_epoch(), 0, 0, 0, 0);
}

std::string os_date::to_string(std::string_view format) const {
  return os_detail::FormatDateTime(format, this, nullptr);
}

// ---------------------------------------------------------------- time

os_time& os_time::time(int hours, int minutes, int seconds, int milliseconds) {
  // Seconds stop at 59, so a leap second cannot be set.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      milliseconds < 0 || milliseconds > 999) {
    throw os_time_toolkit_error(os_invalid_argument, 0,
                                "invalid time " + std::to_string(hours) + ":" +
                                    std::to_string(minutes) + ":" + std::to_string(seconds) +
                                    "." + std::to_string(milliseconds));
  }
  hours_ = hours;
  minutes_ = minutes;
  seconds_ = seconds;
  milliseconds_ = milliseconds;
  return *this;
}

os_time os_time::now() { return os_time_and_date::now().time(); }

std::string os_time::to_string(std::string_view format) const {
  return os_detail::FormatDateTime(format, nullptr, this);
}

// ---------------------------------------------------------------- time and date

os_time_and_date os_time_and_date::now() {
  return os_time_and_date(std::chrono::time_point_cast<std::chrono::milliseconds>(clock::now()));
}

os_time_and_date::os_time_and_date(const os_date& date, const os_time& time) {
  std::tm tm{};
  tm.tm_year = date.year() - 1900;
  tm.tm_mon = date.month() - 1;
  tm.tm_mday = date.day();
  tm.tm_hour = time.hours();
  tm.tm_min = time.minutes();
  tm.tm_sec = time.seconds();
  // An isdst of -1 lets mktime decide whether daylight saving applies. The milliseconds are added
  // afterwards because std::tm holds whole seconds only.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  point_ = std::chrono::time_point_cast<std::chrono::milliseconds>(clock::from_time_t(t)) +
           std::chrono::milliseconds(time.milliseconds());
}

namespace {
void SplitPoint(os_time_and_date::time_point point, std::tm& tm, int& ms) {
  auto since = point.time_since_epoch().count();
  // Flooring keeps ms within 0 to 999 before the epoch: a count of -1 gives secs -1 and ms 999.
  int64_t secs = FloorDiv(since, 1000);
  ms = static_cast<int>(since - secs * 1000);
  tm = LocalTm(static_cast<std::time_t>(secs));
}
}  // namespace

os_date os_time_and_date::date() const {
  std::tm tm;
  int ms;
  SplitPoint(point_, tm, ms);
  return os_date(tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
}

os_time os_time_and_date::time() const {
  std::tm tm;
  int ms;
  SplitPoint(point_, tm, ms);
  // A leap second shows as :59.
  return os_time(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, ms);
}

std::string os_time_and_date::to_string(std::string_view format) const {
  // The date and the time come from the same point, but each call splits the point again.
  os_date d = date();
  os_time t = time();
  return os_detail::FormatDateTime(format, &d, &t);
}

// ---------------------------------------------------------------- format

std::string os_detail::FormatDateTime(std::string_view format, const os_date* date,
                                      const os_time* time) {
  std::string out;
  out.reserve(format.size() + 16);
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A character other than '%' is copied, and so is a '%' that ends the format.
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    char code = format[i + 1];
    bool done = true;
    if (code == '%') {
      out += '%';
    } else if (date && code == 'd') {
      AppendNumber(out, date->day(), 2);
    } else if (date && code == 'e') {
      AppendNumber(out, date->day(), 1);
    } else if (date && code == 'j') {
      AppendNumber(out, date->day_of_year(), 3);
    } else if (date && code == 'm') {
      AppendNumber(out, date->month(), 2);
    } else if (date && code == 'Y') {
      AppendNumber(out, date->year(), 4);
    } else if (date && code == 'y') {
      // Year 5 gives "05". Years are at least 1, so the remainder is never negative.
      AppendNumber(out, date->year() % 100, 2);
    } else if (date && code == 'A') {
      out += kWeekdayNames[date->weekday() - 1];
    } else if (date && code == 'a') {
      // The abbreviation is the first three letters of the full name.
      out.append(kWeekdayNames[date->weekday() - 1], 3);
    } else if (date && code == 'B') {
      out += kMonthNames[date->month() - 1];
    } else if (date && code == 'b') {
      out.append(kMonthNames[date->month() - 1], 3);
    } else if (time && code == 'H') {
      AppendNumber(out, time->hours(), 2);
    } else if (time && code == 'I') {
      // Hour 0 is written as 12 and hour 13 as 01.
      int h = time->hours() % 12;
      AppendNumber(out, h == 0 ? 12 : h, 2);
    } else if (time && code == 'p') {
      out += time->hours() < 12 ? "AM" : "PM";
    } else if (time && code == 'M') {
      AppendNumber(out, time->minutes(), 2);
    } else if (time && code == 'S') {
      AppendNumber(out, time->seconds(), 2);
    } else if (time && code == 'q') {
      AppendNumber(out, time->milliseconds(), 3);
    } else {
      done = false;
    }
    if (done) {
      ++i;
    } else {
      // Only the '%' is written here. On the next pass the letter is copied as text, so "%x", or a
      // date code given no date, stays as written.
      out += c;  // the '%' of an unknown code; the letter follows as text
    }
  }
  return out;
}
