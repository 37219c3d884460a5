// A point in time with millisecond resolution, shown in local time. The
// difference of two points is an os_time_period, unaffected by changes of
// the local clock's offset between them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/toolkit/os_date.h"
#include "platform/toolkit/os_time.h"
#include "platform/toolkit/os_time_period.h"

class os_time_and_date {
 public:
  using clock = std::chrono::system_clock;
  using time_point = std::chrono::time_point<clock, std::chrono::milliseconds>;

  os_time_and_date() = default;  // the epoch
  explicit os_time_and_date(time_point point) : point_(point) {}
  // The given local date and time.
  os_time_and_date(const os_date& date, const os_time& time);

  static os_time_and_date now();

  os_date date() const;  // local
  os_time time() const;  // local
  time_point point() const { return point_; }

  // Both code sets of os_date::to_string and os_time::to_string.
  std::string to_string(std::string_view format) const;

  os_time_period operator-(const os_time_and_date& other) const {
    return os_time_period::from_milliseconds((point_ - other.point_).count());
  }
  os_time_and_date operator-(const os_time_period& period) const {
    return os_time_and_date(point_ - std::chrono::milliseconds(period.to_milliseconds()));
  }
  os_time_and_date operator+(const os_time_period& period) const {
    return os_time_and_date(point_ + std::chrono::milliseconds(period.to_milliseconds()));
  }
  bool operator==(const os_time_and_date&) const = default;
  auto operator<=>(const os_time_and_date&) const = default;

 private:
  time_point point_{};
};
