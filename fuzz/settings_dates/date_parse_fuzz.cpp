// Feeds arbitrary texts to the date and time parsers and to the display
// format setter. The first byte picks the date format and separator; a
// parsed date must format and parse back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/date_formats.h"

namespace {
const char* const kOrders[] = {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd",
                               "yyyy/dd/mm", "dd/yyyy/mm", "mm/yyyy/dd"};
const char kSeparators[] = {'/', '-', '.', ' ', 0, ',', ':', '#'};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  os_date::set_today_override(os_date(6, 15, 2026));
  ResetDateTimeFormatsForTesting();
  uint8_t pick = data[0];
  SetDateFormat(kOrders[pick % 6], kSeparators[(pick / 6) % 8]);
  SetTwoDigitYearAnchor(pick);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  os_date date;
  if (ParseDateExpression(text, date)) {
    os_date again;
    if (!ParseDate(FormatDate(date), again) || !(again == date)) std::abort();
  }
  os_time time;
  ParseTime(text, time);
  size_t pos = 0;
  ParseDayPeriod(text, pos);
  if (pos > text.size()) std::abort();
  if (SetDisplayDateFormat(text)) {
    FormatDateLocalized(date, "german");
  }
  SetTimeFormat(text);
  FormatTime(time);
  return 0;
}
