// Text direction and calendar names by locale, from ICU's own locale data
// (no system locales needed).
//
// A locale name is an ICU or POSIX name: "de", "de_DE", "fr-FR",
// "de_DE.UTF-8" (the code set and "@modifier" are ignored). An empty name,
// and a name whose language ICU has no data for, give the English names.
// Names come out as UTF-8, in the form used inside a date ("Januar",
// "janvier"; abbreviations as ICU writes them, e.g. "janv."). Weekday
// lists begin with Sunday, matching os_date::weekday (1 = Sunday).
#pragma once

#include <string>
#include <vector>

class Osl_UnicodeConfiguration {
 public:
  static Osl_UnicodeConfiguration& Instance();

  // Loads ICU's data; true when it is usable. Safe to call more than once.
  bool Init();
  // Text is UTF-8 throughout on this platform. Static, so that asking
  // needs neither the instance nor ICU: a program that asks only this
  // does not load ICU at its start.
  static constexpr bool IsUnicodeMode() { return true; }

  // True when the first character of `text` with a strong direction is
  // written right to left (Hebrew, Arabic, ...). A text without such a
  // character takes the direction of the locale's script.
  bool IsCharacterRTL(const std::string& text, const std::string& locale) const;

  // Each clears `names` and fills it: seven weekdays, twelve months.
  void GetWeekdayNames(std::vector<std::string>& names, const std::string& locale) const;
  void GetAbbreviatedWeekdayNames(std::vector<std::string>& names,
                                  const std::string& locale) const;
  void GetMonthNames(std::vector<std::string>& names, const std::string& locale) const;
  void GetAbbreviatedMonthNames(std::vector<std::string>& names,
                                const std::string& locale) const;

 private:
  Osl_UnicodeConfiguration() = default;
};
