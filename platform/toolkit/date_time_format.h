// Shared writer of the percent codes of os_date, os_time and
// os_time_and_date. Internal to the toolkit.
#pragma once

#include <string>
#include <string_view>

class os_date;
class os_time;

namespace os_detail {
// Writes `format` with the date codes taken from `date` and the time codes
// from `time`; a code whose part is null is written as it stands.
std::string FormatDateTime(std::string_view format, const os_date* date,
                           const os_time* time);
}  // namespace os_detail
