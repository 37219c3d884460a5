/*
 * Keeps one process-wide map from a language text to the calendar names loaded for its locale.
 * SetLanguageNames and FillLanguageNames write the map, and FindLanguageNames and the four name
 * readers read it. LoadLanguageNames takes the four lists from the Unicode configuration singleton
 * and, outside Unicode mode, reverses right-to-left lists. Inserting into a std::map never moves
 * existing nodes, so returned record pointers survive later fills; only the test hook clears them.
 */
#include "settings/language_names.h"

#include <algorithm>
#include <map>

#include "platform/osl/unicode_configuration.h"

namespace {

// A function-local static is built on first use, so no other file's static initialization can
// reach it before it exists.
std::map<std::string, CLanguageNames>& LanguageNamesTable() {
  static std::map<std::string, CLanguageNames> table;
  return table;
}

// The member pointer `list` picks one of the four lists, so all readers share one bounds check.
// For example, index 7 in a seven-name weekday list gives the empty string, as do a null record
// and a negative index.
std::string NameAt(const CLanguageNames* names,
                   std::vector<std::string> CLanguageNames::*list, int index) {
  if (!names || index < 0) return std::string();
  const std::vector<std::string>& texts = names->*list;
  if (static_cast<size_t>(index) >= texts.size()) return std::string();
  return texts[static_cast<size_t>(index)];
}

}  // namespace

void SetLanguageNames(const LanguageLocaleList& list) {
  // An empty `list` inserts nothing and leaves the table empty, so a later call still fills it.
  if (IsLanguageNamesTableEmpty()) FillLanguageNames(list);
}

void FillLanguageNames(const LanguageLocaleList& list) {
  auto& table = LanguageNamesTable();
  for (const auto& [language, locale] : list) {
    // The check comes before the load, so a repeated language neither replaces the first record
    // nor costs a second load; emplace alone would keep the first but only after loading.
    if (table.count(language)) continue;
    table.emplace(language, LoadLanguageNames(locale));
  }
}

bool IsLanguageNamesTableEmpty() { return LanguageNamesTable().empty(); }

CLanguageNames LoadLanguageNames(const std::string& locale) {
  Osl_UnicodeConfiguration& unicode = Osl_UnicodeConfiguration::Instance();
  unicode.Init();
  CLanguageNames names;
  unicode.GetAbbreviatedMonthNames(names.short_months, locale);
  unicode.GetMonthNames(names.months, locale);
  unicode.GetAbbreviatedWeekdayNames(names.short_weekdays, locale);
  unicode.GetWeekdayNames(names.weekdays, locale);
  // In Unicode mode the lists stay exactly as the configuration returns them.
  if (!unicode.IsUnicodeMode()) {
    ReverseIfRightToLeft(names.short_months, locale);
    ReverseIfRightToLeft(names.months, locale);
    ReverseIfRightToLeft(names.short_weekdays, locale);
    ReverseIfRightToLeft(names.weekdays, locale);
  }
  return names;
}

void ReverseIfRightToLeft(std::vector<std::string>& list, const std::string& locale) {
  // Only the first text decides the direction, so an empty first text leaves every text
  // unreversed.
  if (list.empty() || list.front().empty()) return;
  if (!Osl_UnicodeConfiguration::Instance().IsCharacterRTL(list.front(), locale)) return;
  for (std::string& text : list) ReverseString(text);
}

// A multi-byte UTF-8 character comes out with its bytes in reverse order.
void ReverseString(std::string& text) { std::reverse(text.begin(), text.end()); }

const CLanguageNames* FindLanguageNames(const std::string& language) {
  const auto& table = LanguageNamesTable();
  auto it = table.find(language);
  // The "english" record holds whatever its configured locale gave, not necessarily English names.
  if (it == table.end()) it = table.find("english");
  return it == table.end() ? nullptr : &it->second;
}

std::string GetWeekdayName(const CLanguageNames* names, int index) {
  return NameAt(names, &CLanguageNames::weekdays, index);
}
std::string GetShortWeekdayName(const CLanguageNames* names, int index) {
  return NameAt(names, &CLanguageNames::short_weekdays, index);
}
std::string GetMonthName(const CLanguageNames* names, int index) {
  return NameAt(names, &CLanguageNames::months, index);
}
std::string GetShortMonthName(const CLanguageNames* names, int index) {
  return NameAt(names, &CLanguageNames::short_months, index);
}

void ClearLanguageNamesTableForTesting() { LanguageNamesTable().clear(); }
