// The interface languages of the process: the list below User.Languages
// (display name, dictionary, messages folder and locale name of each), the
// current language chosen in the general settings and the state derived from
// it (title ids of report-list fields, dictionary path), the path of the
// message catalog, and the push of language names and date and time formats
// into the date and time module. ApplyLanguageSettings and then
// ApplyLocaleSettings run after every installation of a settings tree.
//
// The state is process-wide and has no lock: it is changed by the thread
// that installs a tree.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/name_path.h"
#include "settings/name_table.h"

using CNameIdList = std::vector<CNameId>;
using CNameIdPairList = std::vector<std::pair<CNameId, CNameId>>;

// Key words.
const CNameId& LanguagesId();           // "Languages"
const CNameId& DisplayId();             // "display"
const CNameId& DictionaryId();          // "Dictionary"
const CNameId& MessagesDirId();         // "MessagesDir"
const CNameId& GlobalcLocaleNameId();   // "globalc-locale-name"
const CNameId& LangTranslateInfoId();   // "LangTranslateInfo"
const CNameId& TranslateId();           // "translate"
const CNameId& TitleId();               // "Title"
const CNameId& PropertyTitleId();       // "property-title"
const CNameId& RecordTypeId();          // "recordtype"

const CNamePath& LanguagesPath();       // User.Languages
const CNamePath& LangTranslatePath();   // User.LangTranslateInfo.translate

// The file name of the message catalog, "general.msg".
const std::string& MessagesFileName();

// Sets the current language state from the current tree. Always true.
bool ApplyLanguageSettings();
// Pushes the (language, locale name) pairs and the configured date format,
// display date format, time format and two-digit-year anchor, in that
// order, into the date and time module. A format it refuses leaves its
// current one in force; the anchor is always stored (0 when missing).
void ApplyLocaleSettings();

// Every child of User.Languages in child order ("recordtype" included);
// empty when the directory is missing.
void ListLanguageEntries(CNameIdList& out);
// The children of User.Languages except "recordtype"; false when missing.
bool ListLanguageIds(CNameIdList& out);
// The children of User.LangTranslateInfo.translate except "recordtype".
bool ListTranslateIds(CNameIdList& out);
// Clears out; false (no record) when nothing is at the path; else the id of
// every child except one named "recordtype", and true.
bool ListChildIdsExceptRecordType(CNameIdList& out, const CNamePath& path);

// The text of User.Languages.<language>.display (one record when missing).
const std::string& GetLanguageDisplay(const CNameId& language);
// root/<Dictionary text> with native separators; the empty text when the
// language has no Dictionary text (or the root is empty). The empty id gives
// the current language's dictionary path.
std::string GetDictionaryPath(const CNameId& language);
void UpdateCurrentDictionaryPath();
// The message catalog of the language (the empty id: the current language):
// root/<MessagesDir>/general.msg when the language has a MessagesDir text,
// else root/messages/general.msg. Separators native. An empty application
// root gives the empty text and one record.
std::string GetMessagesFilePath(const CNameId& language = CNameId());
// root/<text of User.LangTranslateInfo.translate.<id>>, separators native;
// the empty text when there is no text (a missing leaf writes one record).
std::string GetTranslateFilePath(const CNameId& translation);
// root/<text of User.Languages.<language>.<key>>, likewise.
std::string GetLanguageFilePath(const CNameId& language, const CNameId& key);

// The id under which a report-list field stores its title in the language:
// the current language's for the empty id, the empty id for a language that
// is not listed.
CNameId GetTitleIdForLanguage(const CNameId& language);
CNameId GetPropertyTitleIdForLanguage(const CNameId& language);
// The second id of the first pair whose first id is `id`; else the empty id.
CNameId FindPairedId(const CNameIdPairList& pairs, const CNameId& id);

// The current language state.
const CNameId& GetCurrentLanguageId();
const CNameId& GetCurrentTitleId();
const CNameId& GetCurrentPropertyTitleId();
const CNameIdPairList& GetTitleIdsByLanguage();
const CNameIdPairList& GetPropertyTitleIdsByLanguage();
const std::string& GetCurrentDictionaryPath();

// Pass-throughs to the date and time module, with its results.
bool ApplyDateFormat(const std::string& format, char separator);
bool ApplyDisplayDateFormat(const std::string& format);
bool ApplyTimeFormat(const std::string& format);
int ApplyTwoDigitYearAnchor(int anchor);

// Language aliases. Names are compared in one normal form: lower case,
// without '_' ("EN_US", "en_us" and "enus" are one name). An alias once
// added for a name is kept; a name whose normal form is empty is ignored.
void AddLanguageAlias(std::string_view name, std::string_view alias);
// The alias of the name; the empty name asks for the configured language
// (User.GeneralSettings.language). The empty text when there is none.
const std::string& GetLanguageAlias(std::string_view name);

// Test support: empties the current language state and the alias table.
void ResetLanguageStateForTesting();
