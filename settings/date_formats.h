// The process-wide date and time formats, and formatting and parsing of
// dates and times with them.
//
// Formats are written in token notation: date tokens "dd", "ddd", "dddd",
// "mm", "mmm", "mmmm", "yyyy", "yy"; time tokens "hh", "mm", "ss", "ms",
// "tt". Each format is kept beside its conversion into the percent codes of
// os_date::to_string and os_time::to_string. The initial state is the date
// format "dd/mm/yyyy" with separator '/', the same display format, the time
// format "hh:mm" and the two-digit-year anchor 30.
//
// Every setter validates what it is given; a refused value leaves the
// previous one in force. Nothing here logs or throws. No lock: the state is
// set and read by the program's single thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/os_date.h"
#include "platform/toolkit/os_time.h"
#include "platform/toolkit/os_time_period.h"
#include "settings/language_names.h"

const std::string& TodayKeyword();       // "#today"
const std::string& DefaultDateFormat();  // "dd/mm/yyyy"
const std::string& DefaultTimeFormat();  // "hh:mm"

// ---- set-up (the language and locale set-up calls these, in this order,
// after every change of the current settings; SetLanguageNames is in
// language_names.h)

// `format` is written with '/' between its parts: exactly 10 characters,
// three tokens (IsValidDateFormat). Every '/' is then replaced by
// `separator`, or removed when it is 0. The separator must be 0, a blank or
// an ASCII punctuation character other than '%'. The display format follows
// the new date format. False (nothing changed) for an invalid format or
// separator.
bool SetDateFormat(const std::string& format, char separator);
// The empty text makes the display format the date format again; any other
// text must pass IsValidDisplayDateFormat. False (nothing changed) otherwise.
bool SetDisplayDateFormat(const std::string& format);
// False (nothing changed) unless IsValidTimeFormat.
bool SetTimeFormat(const std::string& format);
// Stores |anchor| mod 100 and returns it. INT_MIN, whose magnitude has no
// int, is refused: the anchor stays and is returned.
int SetTwoDigitYearAnchor(int anchor);

// ---- readers
std::string GetDateFormat();         // token notation, separators in place
std::string GetDisplayDateFormat();  // token notation
char GetDateSeparator();             // 0: none
std::string GetTimeFormat();         // token notation
int GetTwoDigitYearAnchor();

// ---- conversions and checks

// Replaces every date token by its percent code ("dddd, dd mmmm yyyy" gives
// "%A, %d %B %Y"); other characters stay.
std::string ConvertDateFormat(std::string_view format);
// The code of one date token; the empty text for anything else.
std::string DateTokenToPct(std::string_view token);
// Exactly 10 characters, and every '/'-separated part a date token.
bool IsValidDateFormat(std::string_view format);
// At least one date token, no '%', and no ASCII letter outside a token.
// Other characters (blanks, punctuation, digits, UTF-8 text) are literal.
bool IsValidDisplayDateFormat(std::string_view format);
// 0, a blank, or ASCII punctuation other than '%'.
bool IsValidDateSeparator(char separator);

// Joins the codes of the ':'-separated parts with ':', but with a blank
// before "tt" ("hh:mm:tt" gives "%I:%M %p").
std::string ConvertTimeFormat(std::string_view format);
// The code of one time token; "hh" is "%I" when twelve_hour, else "%H".
std::string TimeTokenToPct(std::string_view token, bool twelve_hour);
// Every ':'-separated part a time token (the empty text is invalid).
bool IsValidTimeFormat(std::string_view format);

// ---- formatting
std::string FormatDate(const os_date& date);
std::string FormatToday();
// The display format, with weekday and month names of `language` ("english"
// when empty; the "english" record when the language has none). A name the
// table cannot give is written by the toolkit (English).
std::string FormatDateLocalized(const os_date& date, const std::string& language);
std::string FormatTodayLocalized(const std::string& language);
std::string FormatTime(const os_time& time);
std::string FormatNow();

// ---- parsing. The out value is written only on success.

// Lower-cases the text. "#today" is today; a text containing "#today" is
// today minus the day count after its first '-' (none: today). False when
// that count does not fit or the date leaves years 1-9999. Anything else
// goes to ParseDate.
bool ParseDateExpression(std::string_view text, os_date& date);
// Reads day, month and year in the order of the date format (a text that
// begins with '#' in "dd/mm/yyyy" order). Any non-digit characters separate
// fields; a year has 2 digits (placed by the anchor) or 4.
bool ParseDate(std::string_view text, os_date& date);
// From `pos`, skips to the first digit and reads the number there as a count
// of days; `pos` ends after the digits. No digit: the zero period. A count
// larger than the span of the calendar (3652059 days): nullopt.
std::optional<os_time_period> ParseDayPeriod(std::string_view text, size_t& pos);
// "hh:mm[:ss[:ms]]" with an optional "am"/"pm", at least 5 characters after
// trimming blanks. False for a fifth part or a value os_time refuses.
bool ParseTime(std::string_view text, os_time& time);

// Test support: restores the initial formats and anchor.
void ResetDateTimeFormatsForTesting();
