/*
 * Answers direction and calendar-name queries from ICU's locale data. Every query passes its
 * locale name through ToLocale, which normalises POSIX or hyphenated names and falls back to
 * English when ICU has no data for the language. The four name getters share FillNames and differ
 * only in the Kind they pass. The only cached state is the set of available languages, built on
 * first use.
 */
#include "platform/osl/unicode_configuration.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

// The languages ICU carries locale data for.
const std::set<std::string>& AvailableLanguages() {
  // Built once, on first call; only each locale's language is kept, so "de_AT" is accepted through
  // "de".
  static const std::set<std::string> languages = [] {
    std::set<std::string> out;
    int32_t count = 0;
    const icu::Locale* locales = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) out.insert(locales[i].getLanguage());
    return out;
  }();
  return languages;
}

icu::Locale ToLocale(const std::string& name) {
  // Drops the code set and modifier and turns hyphens into underscores: "de_DE.UTF-8" becomes
  // "de_DE", "fr-FR" becomes "fr_FR".
  std::string n = name.substr(0, name.find_first_of(".@"));
  std::replace(n.begin(), n.end(), '-', '_');
  if (n.empty()) return icu::Locale("en");
  icu::Locale locale(n.c_str());
  // An unparsable name, or one whose language has no data ("xx_YY"), gives English.
  if (locale.isBogus() || !AvailableLanguages().count(locale.getLanguage())) {
    return icu::Locale("en");
  }
  return locale;
}

enum class Kind { kWeekdays, kShortWeekdays, kMonths, kShortMonths };

void FillNames(Kind kind, std::vector<std::string>& names, const std::string& locale_name) {
  names.clear();
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(ToLocale(locale_name), status);
  // If the locale's symbols cannot be built, English is tried; if that fails too, names stays
  // empty.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    symbols = icu::DateFormatSymbols(icu::Locale("en"), status);
    if (U_FAILURE(status)) return;
  }
  using S = icu::DateFormatSymbols;
  int32_t count = 0;
  const icu::UnicodeString* list = nullptr;
  int32_t first = 0;
  switch (kind) {
    case Kind::kWeekdays:
      list = symbols.getWeekdays(count, S::FORMAT, S::WIDE);
      first = 1;  // index 0 is empty; UCAL_SUNDAY is 1
      break;
    case Kind::kShortWeekdays:
      list = symbols.getWeekdays(count, S::FORMAT, S::ABBREVIATED);
      first = 1;
      break;
    case Kind::kMonths:
      list = symbols.getMonths(count, S::FORMAT, S::WIDE);
      break;
    case Kind::kShortMonths:
      list = symbols.getMonths(count, S::FORMAT, S::ABBREVIATED);
      break;
  }
  // ICU's weekday list has an unused slot 0, so indices 1 to 7 (Sunday to Saturday) are taken;
  // months use 0 to 11.
  int32_t wanted = first == 1 ? 7 : 12;
  // Also bounded by count, so a shorter list gives fewer names instead of reading past it.
  for (int32_t i = first; list && i < count && i < first + wanted; ++i) {
    std::string utf8;
    list[i].toUTF8String(utf8);
    names.push_back(std::move(utf8));
  }
}

}  // namespace

Osl_UnicodeConfiguration& Osl_UnicodeConfiguration::Instance() {
  static Osl_UnicodeConfiguration instance;
  return instance;
}

bool Osl_UnicodeConfiguration::Init() {
  UErrorCode status = U_ZERO_ERROR;
  u_init(&status);
  return U_SUCCESS(status);
}

bool Osl_UnicodeConfiguration::IsCharacterRTL(const std::string& text,
                                              const std::string& locale) const {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past one sequence, or past the bad bytes, and sets c negative for those.
    U8_NEXT(s, i, length, c);
    if (c < 0) continue;  // an invalid byte sequence carries no direction
    UCharDirection d = u_charDirection(c);
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC) return true;
    // Weak and neutral characters such as digits and spaces fall through to the next character.
    if (d == U_LEFT_TO_RIGHT) return false;
  }
  // Reached when no strong character was found, so an empty text is right to left for "ar".
  icu::Locale loc = ToLocale(locale);
  return loc.isRightToLeft();
}

void Osl_UnicodeConfiguration::GetWeekdayNames(std::vector<std::string>& names,
                                                const std::string& locale) const {
  FillNames(Kind::kWeekdays, names, locale);
}

void Osl_UnicodeConfiguration::GetAbbreviatedWeekdayNames(std::vector<std::string>& names,
                                                           const std::string& locale) const {
  FillNames(Kind::kShortWeekdays, names, locale);
}

void Osl_UnicodeConfiguration::GetMonthNames(std::vector<std::string>& names,
                                             const std::string& locale) const {
  FillNames(Kind::kMonths, names, locale);
}

void Osl_UnicodeConfiguration::GetAbbreviatedMonthNames(std::vector<std::string>& names,
                                                         const std::string& locale) const {
  FillNames(Kind::kShortMonths, names, locale);
}
