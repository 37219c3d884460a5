// Calendar names per language, for dates written with weekday and month
// names. The table maps a language text (exact, case-sensitive) to the
// names ICU gives for that language's locale. It is filled once per process,
// by the first SetLanguageNames that finds it empty, and never changes
// afterwards. No lock: the table is filled by the thread that installs the
// settings and read by the same single thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The calendar names of one language. Indexes start at 0: index = the
// toolkit's 1-based weekday (1 = Sunday) or month number minus 1.
struct CLanguageNames {
  std::vector<std::string> weekdays;
  std::vector<std::string> short_weekdays;
  std::vector<std::string> months;
  std::vector<std::string> short_months;
};

// (language text, locale name) pairs, one per configured language.
using LanguageLocaleList = std::vector<std::pair<std::string, std::string>>;

// Fills the table from `list` only while the table is empty; otherwise does
// nothing, so the names are loaded once per process.
void SetLanguageNames(const LanguageLocaleList& list);
// Inserts language -> LoadLanguageNames(locale) for each pair in order; a
// language already in the table keeps its record (the first pair wins).
void FillLanguageNames(const LanguageLocaleList& list);
bool IsLanguageNamesTableEmpty();

// The names of a locale through Osl_UnicodeConfiguration. Outside Unicode
// mode, lists of a right-to-left script are reversed byte by byte.
CLanguageNames LoadLanguageNames(const std::string& locale);
// Reverses every text of `list` when its first text reads right to left in
// `locale`; nothing for an empty list or an empty first text.
void ReverseIfRightToLeft(std::vector<std::string>& list, const std::string& locale);
void ReverseString(std::string& text);  // byte by byte, in place

// The record of `language`, else the record of "english", else null. The
// pointer stays valid for the life of the process.
const CLanguageNames* FindLanguageNames(const std::string& language);

// Copies of one name; the empty text when the record is null or the index is
// outside its list.
std::string GetWeekdayName(const CLanguageNames* names, int index);
std::string GetShortWeekdayName(const CLanguageNames* names, int index);
std::string GetMonthName(const CLanguageNames* names, int index);
std::string GetShortMonthName(const CLanguageNames* names, int index);

// Test support: empties the table so that the next SetLanguageNames fills it.
void ClearLanguageNamesTableForTesting();
