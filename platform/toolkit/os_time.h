// A time of day with milliseconds.
//
// to_string understands these codes; any other text, an unknown code and a
// lone '%' at the end are written as they stand:
//   %H hour 00-23          %I hour 01-12          %p "AM" or "PM"
//   %M minute, two digits  %S second, two digits  %q milliseconds, three digits
//   %% a '%'
#pragma once

#include <string>
#include <string_view>

class os_time {
 public:
  os_time() = default;  // midnight
  os_time(int hours, int minutes, int seconds = 0, int milliseconds = 0) {
    time(hours, minutes, seconds, milliseconds);
  }

  // The current local time of day.
  static os_time now();

  // Sets the time; throws os_time_toolkit_error (code os_invalid_argument)
  // unless 0 <= hours < 24, 0 <= minutes < 60, 0 <= seconds < 60 and
  // 0 <= milliseconds < 1000, leaving the time as it was.
  os_time& time(int hours, int minutes, int seconds, int milliseconds);

  int hours() const { return hours_; }
  int minutes() const { return minutes_; }
  int seconds() const { return seconds_; }
  int milliseconds() const { return milliseconds_; }
  long milliseconds_of_day() const {
    return ((hours_ * 60L + minutes_) * 60L + seconds_) * 1000L + milliseconds_;
  }

  std::string to_string(std::string_view format) const;

  bool operator==(const os_time&) const = default;

 private:
  int hours_ = 0;
  int minutes_ = 0;
  int seconds_ = 0;
  int milliseconds_ = 0;
};
