// A signed span of time with millisecond resolution: the difference of two
// points in time, or an amount to subtract from a date.
#pragma once

#include <cstdint>

class os_time_period {
 public:
  os_time_period() = default;
  os_time_period(int64_t days, int64_t hours, int64_t minutes, int64_t seconds,
                 int64_t milliseconds) {
    time_period(days, hours, minutes, seconds, milliseconds);
  }

  // Sets the period to the sum of its parts; parts may be negative or larger
  // than their unit (90 minutes is one hour and a half).
  os_time_period& time_period(int64_t days, int64_t hours, int64_t minutes,
                              int64_t seconds, int64_t milliseconds);

  static os_time_period from_milliseconds(int64_t ms) {
    os_time_period p;
    p.ms_ = ms;
    return p;
  }

  // Whole units, truncated toward zero (a period of 600.9 s gives 600).
  int64_t to_seconds() const { return ms_ / 1000; }
  int64_t to_milliseconds() const { return ms_; }
  int64_t to_days() const { return ms_ / kMsPerDay; }

  os_time_period operator-() const { return from_milliseconds(-ms_); }
  os_time_period operator+(const os_time_period& o) const { return from_milliseconds(ms_ + o.ms_); }
  os_time_period operator-(const os_time_period& o) const { return from_milliseconds(ms_ - o.ms_); }
  auto operator<=>(const os_time_period&) const = default;

  static constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;

 private:
  int64_t ms_ = 0;
};
