/*
 * Holds one process-wide set of date and time formats and formats and parses dates and times with
 * them. Each format is kept in token notation beside its percent-code conversion. Token texts come
 * from Tokens() and the mutable formats from State(), both function-local statics. Setters
 * validate first, then store the token text and its conversion together, so the Format functions
 * only read precomputed codes. SetDateFormat also resets the display format, so
 * SetDisplayDateFormat must come after it. ParseDate reads the token date format and the
 * two-digit-year anchor from the same state, and ParseDateExpression adds the "#today" forms on
 * top of it.
 */
#include "settings/date_formats.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "text/text_functions.h"

namespace {

// ---------------------------------------------------------------- tokens

struct DateTimeTokens {
  std::string day = "dd";
  std::string short_weekday = "ddd";
  std::string weekday = "dddd";
  std::string month = "mm";
  std::string short_month_name = "mmm";
  std::string month_name = "mmmm";
  std::string year = "yyyy";
  std::string short_year = "yy";
  std::string hour = "hh";
  std::string minute = "mm";  // a text of its own, equal to the date "mm"
  std::string second = "ss";
  std::string millisecond = "ms";
  std::string am_pm = "tt";
};

// Built on first use, so DefaultDateFormat and the FormatState initializers can read it whatever
// the order of static initialization.
const DateTimeTokens& Tokens() {
  static const DateTimeTokens tokens;
  return tokens;
}

// ---------------------------------------------------------------- state

struct FormatState {
  // Each token format is paired with its percent conversion and the two must change together:
  // formatting reads only the *_pct members, while the getters and ParseDate read the token texts.
  // The initial pct values are the conversions of the defaults, "dd/mm/yyyy" giving "%d/%m/%Y".
  std::string date_format = DefaultDateFormat();
  char date_separator = '/';
  std::string display_date_format = DefaultDateFormat();
  std::string date_format_pct = "%d/%m/%Y";
  std::string display_date_format_pct = "%d/%m/%Y";
  std::string time_format = DefaultTimeFormat();
  std::string time_format_pct = "%H:%M";
  // Two-digit years above this value fall in the previous century; ParseDate reads it on every
  // call.
  int two_digit_year_anchor = 30;
};

FormatState& State() {
  static FormatState state;
  return state;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Days from 1 January 1 to 31 December 9999: no count of days larger than
// this can lead from one date of the calendar to another.
constexpr int64_t kMaxDayCount = 3652058;

// Splits at every `sep`; an empty text between two separators or at an end
// is a part too.
std::vector<std::string_view> SplitAll(std::string_view text, char sep) {
  // "a::b" gives "a", "", "b", and the empty text gives one empty part; that empty part is how
  // IsValidTimeFormat refuses "" and "hh:".
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// atoi without its undefined overflow: leading white space, an optional
// sign, the leading digits. Values are held to +-1e9, which every caller
// refuses anyway.
int ReadInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at every step keeps value * 10 inside int64 and the result inside int, so
    // "99999999999999999999" reads as 1000000000.
    if (value > 1000000000) value = 1000000000;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

const std::string& TodayKeyword() {
  static const std::string keyword = "#today";
  return keyword;
}

const std::string& DefaultDateFormat() {
  static const std::string format =
      Tokens().day + "/" + Tokens().month + "/" + Tokens().year;
  return format;
}

const std::string& DefaultTimeFormat() {
  static const std::string format = Tokens().hour + ":" + Tokens().minute;
  return format;
}

// ---------------------------------------------------------------- conversions

std::string DateTokenToPct(std::string_view token) {
  const DateTimeTokens& t = Tokens();
  // Whole-token comparison: "d", "ddddd" or "" match nothing and give the empty text, which the
  // validators treat as refusal.
  if (token == t.weekday) return "%A";
  if (token == t.short_weekday) return "%a";
  if (token == t.day) return "%d";
  if (token == t.month_name) return "%B";
  if (token == t.short_month_name) return "%b";
  if (token == t.month) return "%m";
  if (token == t.year) return "%Y";
  if (token == t.short_year) return "%y";
  return std::string();
}

std::string ConvertDateFormat(std::string_view format) {
  const DateTimeTokens& t = Tokens();
  std::string result(format);
  // Longer tokens first, so that "dddd" is never read as "dd" twice.
  for (const std::string* token : {&t.weekday, &t.short_weekday, &t.day, &t.month_name,
                                   &t.short_month_name, &t.month, &t.year, &t.short_year}) {
    // "dddd, dd mmmm yyyy" becomes "%A, dd mmmm yyyy", then "%A, %d mmmm yyyy", then "%A, %d %B
    // yyyy", then "%A, %d %B %Y". The inserted codes hold no run of two token letters, so no later
    // token can match inside them.
    ReplaceAll(*token, DateTokenToPct(*token), result);
  }
  return result;
}

bool IsValidDateFormat(std::string_view format) {
  // The length and the '/' split together force three parts of 2 or 4 letters. "dd/mm/yyyy" and
  // "dddd/mm/yy" pass, while "d/m/yyyyyy" has 10 characters but its parts are no tokens.
  if (format.size() != 10) return false;
  for (std::string_view part : SplitAll(format, '/')) {
    if (DateTokenToPct(part).empty()) return false;
  }
  return true;
}

bool IsValidDisplayDateFormat(std::string_view format) {
  // Refusing '%' first means every '%' in the conversion comes from a token, so the scan below can
  // step over each code letter.
  if (format.find('%') != std::string_view::npos) return false;
  std::string pct = ConvertDateFormat(format);
  bool has_token = false;
  // "dd de mmmm" converts to "%d de %B", where the letters of "de" lie outside any code, so it is
  // refused. Bytes above 127 are no ASCII letters, so UTF-8 text passes.
  for (size_t i = 0; i < pct.size(); ++i) {
    if (pct[i] == '%') {
      has_token = true;
      ++i;  // the code letter
    } else if (IsAsciiLetter(pct[i])) {
      return false;  // a letter that belongs to no token
    }
  }
  return has_token;
}

bool IsValidDateSeparator(char separator) {
  // 0 means no separator at all; the blank is the only character outside punctuation that is
  // taken.
  if (separator == 0 || separator == ' ') return true;
  unsigned char c = static_cast<unsigned char>(separator);
  // The four ranges are the 32 ASCII punctuation marks, and the unsigned cast makes every byte
  // above 127 fail them. '%' is excluded because it would start a code once the separator is
  // written into the format.
  bool punctuation = (c >= '!' && c <= '/') || (c >= ':' && c <= '@') ||
                     (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
  return punctuation && c != '%';
}

std::string TimeTokenToPct(std::string_view token, bool twelve_hour) {
  const DateTimeTokens& t = Tokens();
  if (token == t.hour) return twelve_hour ? "%I" : "%H";
  if (token == t.minute) return "%M";
  if (token == t.second) return "%S";
  if (token == t.millisecond) return "%q";
  if (token == t.am_pm) return "%p";
  return std::string();
}

bool IsValidTimeFormat(std::string_view format) {
  // Any occurrence of the am/pm token makes hours twelve-hour, wherever it sits and even inside an
  // invalid part.
  bool twelve_hour = format.find(Tokens().am_pm) != std::string_view::npos;
  for (std::string_view part : SplitAll(format, ':')) {
    if (TimeTokenToPct(part, twelve_hour).empty()) return false;
  }
  return true;
}

std::string ConvertTimeFormat(std::string_view format) {
  bool twelve_hour = format.find(Tokens().am_pm) != std::string_view::npos;
  std::string result;
  bool first = true;
  for (std::string_view part : SplitAll(format, ':')) {
    // The blank goes only before a "tt" part that is not first: "hh:mm:tt" gives "%I:%M %p" and
    // "tt:hh:mm" gives "%p:%I:%M". An unknown part adds no code but keeps its separator, so
    // "HH:MM" gives ":".
    if (!first) result += part == Tokens().am_pm ? ' ' : ':';
    first = false;
    result += TimeTokenToPct(part, twelve_hour);
  }
  return result;
}

// ---------------------------------------------------------------- set-up

bool SetDateFormat(const std::string& format, char separator) {
  // All checks run before the state is touched, so a refusal leaves every field as it was.
  if (format.empty() || !IsValidDateFormat(format) || !IsValidDateSeparator(separator)) {
    return false;
  }
  FormatState& s = State();
  s.date_format = format;
  s.date_separator = separator;
  // The separator is put in after validation: "mm/dd/yyyy" with '-' is stored as "mm-dd-yyyy", and
  // with 0 as "mmddyyyy". The separator is never a letter or '%', so the conversion below still
  // sees only the tokens.
  ReplaceAll("/", separator ? std::string(1, separator) : std::string(), s.date_format);
  // Resets the display format to the new date format and drops any earlier SetDisplayDateFormat,
  // so the display format must be set again afterwards.
  s.display_date_format = s.date_format;
  s.display_date_format_pct = ConvertDateFormat(s.date_format);
  s.date_format_pct = s.display_date_format_pct;
  return true;
}

bool SetDisplayDateFormat(const std::string& format) {
  FormatState& s = State();
  if (format.empty()) {
    // Copies the stored pair rather than converting again, which keeps the two in step.
    s.display_date_format = s.date_format;
    s.display_date_format_pct = s.date_format_pct;
    return true;
  }
  if (!IsValidDisplayDateFormat(format)) return false;
  s.display_date_format = format;
  s.display_date_format_pct = ConvertDateFormat(format);
  return true;
}

bool SetTimeFormat(const std::string& format) {
  if (!IsValidTimeFormat(format)) return false;
  FormatState& s = State();
  s.time_format = format;
  s.time_format_pct = ConvertTimeFormat(format);
  return true;
}

int SetTwoDigitYearAnchor(int anchor) {
  FormatState& s = State();
  if (anchor == INT_MIN) return s.two_digit_year_anchor;
  // Drops the sign and keeps the last two digits: -130 and 130 give 30, and INT_MAX gives 47.
  // INT_MIN returns early above because std::abs has no int result for it.
  s.two_digit_year_anchor = std::abs(anchor) % 100;
  return s.two_digit_year_anchor;
}

std::string GetDateFormat() { return State().date_format; }
std::string GetDisplayDateFormat() { return State().display_date_format; }
char GetDateSeparator() { return State().date_separator; }
std::string GetTimeFormat() { return State().time_format; }
int GetTwoDigitYearAnchor() { return State().two_digit_year_anchor; }

// Assigning a freshly constructed state restores every default initializer at once.
void ResetDateTimeFormatsForTesting() { State() = FormatState(); }

// ---------------------------------------------------------------- formatting

std::string FormatDate(const os_date& date) { return date.to_string(State().date_format_pct); }

std::string FormatToday() { return FormatDate(os_date::today()); }

std::string FormatDateLocalized(const os_date& date, const std::string& language) {
  const CLanguageNames* names = FindLanguageNames(language.empty() ? "english" : language);
  const std::string& format = State().display_date_format_pct;
  // The names are written as they are, never read as codes; the stretches
  // between them go through the toolkit, which also writes any name the
  // table cannot give.
  std::string result;
  // stretch gathers format text not yet written, codes included. It goes through the toolkit only
  // when a name is inserted and at the end, so the toolkit never reads a name's characters as
  // codes.
  std::string stretch;
  for (size_t i = 0; i < format.size(); ++i) {
    // A lone '%' as the last character stays in the stretch as literal text for the toolkit.
    if (format[i] != '%' || i + 1 >= format.size()) {
      stretch += format[i];
      continue;
    }
    std::string name;
    switch (format[i + 1]) {
      // weekday() and month() are passed less one as indexes into the names table; any code other
      // than these four leaves name empty.
      case 'A': name = GetWeekdayName(names, date.weekday() - 1); break;
      case 'a': name = GetShortWeekdayName(names, date.weekday() - 1); break;
      case 'B': name = GetMonthName(names, date.month() - 1); break;
      case 'b': name = GetShortMonthName(names, date.month() - 1); break;
      default: break;
    }
    if (name.empty()) {
      stretch.append(format, i, 2);  // the code stays whole for the toolkit
    } else {
      // With "%A %d %B" and both names found, the result is the weekday name, then to_string(" %d
      // "), then the month name.
      result += date.to_string(stretch);
      stretch.clear();
      result += name;
    }
    // Steps past the code letter as well.
    ++i;
  }
  result += date.to_string(stretch);
  return result;
}

std::string FormatTodayLocalized(const std::string& language) {
  return FormatDateLocalized(os_date::today(), language);
}

std::string FormatTime(const os_time& time) { return time.to_string(State().time_format_pct); }

std::string FormatNow() { return FormatTime(os_time::now()); }

// ---------------------------------------------------------------- parsing

std::optional<os_time_period> ParseDayPeriod(std::string_view text, size_t& pos) {
  // A start beyond the end is pulled back to it: "12" from 5 gives 0 days and pos 2.
  if (pos > text.size()) pos = text.size();
  while (pos < text.size() && !IsDigit(text[pos])) ++pos;
  int64_t days = 0;
  bool fits = true;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    // Once the count passes kMaxDayCount, accumulation stops but the digits are still consumed, so
    // pos always ends after the whole run. days never exceeds ten times kMaxDayCount plus 9, so
    // there is no overflow.
    if (fits) days = days * 10 + (text[pos] - '0');
    if (days > kMaxDayCount) fits = false;
  }
  if (!fits) return std::nullopt;
  return os_time_period(days, 0, 0, 0, 0);
}

bool ParseDateExpression(std::string_view text, os_date& date) {
  // Lower-casing lets "#TODAY-3" match. The lowered text is also what ParseDate receives when no
  // keyword is found.
  std::string t = LowerCase(text);
  if (t == TodayKeyword()) {
    date = os_date::today();
    return true;
  }
  // The keyword may appear anywhere, not only at the start: "  #today" is today and "#today - 2"
  // is two days back.
  if (t.find(TodayKeyword()) != std::string::npos) {
    os_time_period period;
    // The first '-' anywhere in the text starts the count. Without one, as in "#today+7", the
    // period stays zero and the result is today.
    size_t dash = t.find('-');
    if (dash != std::string::npos) {
      size_t pos = dash + 1;
      std::optional<os_time_period> days = ParseDayPeriod(t, pos);
      if (!days) return false;
      period = *days;
    }
    try {
      // Subtracting past 1 January 1 throws. From 2026, "#today-1000000" is refused here, while
      // "#today-3652059" was already refused by ParseDayPeriod.
      date = os_date::today() - period;
    } catch (const std::exception&) {
      return false;  // before 1 January 1
    }
    return true;
  }
  return ParseDate(t, date);
}

bool ParseDate(std::string_view text, os_date& date) {
  const FormatState& s = State();
  std::string_view format = s.date_format;
  char separator = s.date_separator;
  std::string_view input = text;
  // A leading '#' forces dd/mm/yyyy with '/' whatever format is stored, so "#31/12/2025" is read
  // day first even under "mm-dd-yyyy".
  if (!text.empty() && text[0] == '#') {
    format = DefaultDateFormat();
    separator = '/';
    input = text.substr(1);
  }
  int month = 0, day = 0, year = 0;
  size_t f = 0, i = 0;
  while (f < format.size() && i < input.size()) {
    char c = format[f];
    if (c == 'y' || c == 'm' || c == 'd') {
      size_t n = 0;
      // The run length of the letter in the format is the most digits the field takes. "dd" reads
      // "5" or "05", and a name token such as "dddd" reads up to four digits, never a name.
      for (; f < format.size() && format[f] == c; ++f) ++n;
      // With no separator, six characters of input must hold a two-digit year, so "051130" under
      // "ddmmyyyy" reads year 30.
      if (c == 'y' && s.date_separator == 0 && input.size() == 6) n = 2;
      if (n > 9) n = 9;  // keeps the value inside an int
      size_t digits = 0;
      int value = 0;
      for (; digits < n && i < input.size() && IsDigit(input[i]); ++digits, ++i) {
        value = value * 10 + (input[i] - '0');
      }
      if (c == 'y') {
        // A two-digit year is placed in the century of today. With today in 2026 and anchor 30,
        // "31" becomes 1931 and "30" becomes 2030.
        if (digits == 2) {
          int current = os_date::today().year();
          int base = current - current % 100;
          year = value > s.two_digit_year_anchor ? base - 100 + value : base + value;
        } else if (digits == 4) {
          year = value;
        } else {
          // One or three year digits are refused, and so is a year cut short by the end of input.
          return false;
        }
      } else if (c == 'm') {
        month = value;
      } else {
        day = value;
      }
    } else {
      size_t before = f;
      while (f < format.size() && format[f] == separator) ++f;
      if (f == before) ++f;  // a character that is neither token nor separator
      while (i < input.size() && !IsDigit(input[i])) ++i;
    }
  }
  // A field never reached stays 0. The out value is written only after this check passes, so it is
  // untouched on failure.
  if (!os_date::is_day_in_month(month, day, year)) return false;
  date.date(month, day, year);
  return true;
}

bool ParseTime(std::string_view text, os_time& time) {
  std::string t = TrimRight(TrimLeft(text));
  // Fewer than five characters after trimming is refused, so "9:05" fails while "09:05" passes.
  // This also ensures the two-character suffix read below exists.
  if (t.size() < 5) return false;
  bool am = false, pm = false;
  std::string suffix = LowerCase(std::string_view(t).substr(t.size() - 2));
  if (suffix == "am" || suffix == "pm") {
    am = suffix == "am";
    pm = !am;
    t = TrimRight(std::string_view(t).substr(0, t.size() - 2));
  }
  std::vector<std::string_view> parts = SplitAll(t, ':');
  // Only one trailing empty part is dropped, so "10:30:" has two parts.
  if (!parts.empty() && parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  int values[4] = {0, 0, 0, 0};
  // ReadInt reads only leading digits, so an empty inner part is 0 and "10::30" is 10:00:30. A
  // huge part is clamped and then refused by os_time instead of overflowing.
  for (size_t k = 0; k < parts.size(); ++k) values[k] = ReadInt(parts[k]);
  int& hour = values[0];
  // 10 pm gives 22, 12 pm stays 12 and 12 am gives 0. An hour already past 12 with pm, as in
  // "13:00 pm", becomes 25.
  if (pm && hour != 12) hour += 12;
  if (am && hour == 12) hour = 0;
  try {
    // os_time checks all four values; a refusal arrives as an exception and becomes false with
    // time unchanged.
    time.time(hour, values[1], values[2], values[3]);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}
