/*
 * Keeps the process-wide current-language state and derives file paths and title ids from the
 * installed settings tree. ApplyLanguageSettings reads the configured language, builds the joined
 * title and property-title ids for it and for each listed language, and then refreshes the cached
 * dictionary path through UpdateCurrentDictionaryPath. ApplyLocaleSettings pushes locale names and
 * date and time formats out to other modules. The path getters read leaves below User.Languages or
 * the translate directory and join them to the application root through MakeRootPath. A separate
 * alias table maps normalized language names to aliases and does not depend on the tree.
 */
#include "settings/languages.h"

#include <algorithm>
#include <map>

#include "settings/attribute.h"
#include "settings/date_formats.h"
#include "settings/general_settings.h"
#include "settings/language_names.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"
#include "text/text_functions.h"

namespace {

// Rebuilt from the tree by ApplyLanguageSettings. titles and property_titles hold one (language,
// joined id) pair per listed language, in child order. dictionary_path caches the current
// language's full dictionary path and is empty when there is no current language or no Languages
// directory.
struct LanguageState {
  CNameId current_language;
  CNameId current_title;
  CNameId current_property_title;
  CNameIdPairList titles;
  CNameIdPairList property_titles;
  std::string dictionary_path;
};

LanguageState& State() {
  static auto* state = new LanguageState();  // lives to the end of the process
  return *state;
}

std::map<std::string, std::string, std::less<>>& LanguageAliasMap() {
  // std::less<> makes the comparator transparent, so lookups need not build a key of exactly
  // std::string type.
  static auto* map = new std::map<std::string, std::string, std::less<>>();
  return *map;
}

// Lower case, every '_' removed.
std::string AliasKey(std::string_view name) {
  std::string key = LowerCase(name);
  // std::erase drops every '_', so "EN_US" becomes "enus", the same key as "EnUs".
  std::erase(key, '_');
  return key;
}

// "<word>-<language>" interned.
CNameId JoinedId(const CNameId& word, const CNameId& language) {
  // With TitleId() and a configured "English" this gives "Title-English". Ids ignore letter case,
  // so it equals CNameId("title-english"). An empty language gives "Title-".
  return CNameId(word.GetText() + "-" + language.GetText());
}

CNamePath LanguageLeafPath(const CNameId& language, const CNameId& key) {
  // Copies the shared static path before adding two levels, for example
  // User.Languages.german.display, so LanguagesPath() itself is never changed.
  return CNamePath(LanguagesPath()).Add(language).Add(key);
}

// root + "/" + relative, native; the empty text (with MakeRootPath's record)
// when the root is empty.
std::string RootRelative(const std::string& relative) { return MakeRootPath("/" + relative); }

}  // namespace

VRN_NAME_ID_ACCESSOR(LanguagesId, "Languages")
VRN_NAME_ID_ACCESSOR(DisplayId, "display")
VRN_NAME_ID_ACCESSOR(DictionaryId, "Dictionary")
VRN_NAME_ID_ACCESSOR(MessagesDirId, "MessagesDir")
VRN_NAME_ID_ACCESSOR(GlobalcLocaleNameId, "globalc-locale-name")
VRN_NAME_ID_ACCESSOR(LangTranslateInfoId, "LangTranslateInfo")
VRN_NAME_ID_ACCESSOR(TranslateId, "translate")
VRN_NAME_ID_ACCESSOR(TitleId, "Title")
VRN_NAME_ID_ACCESSOR(PropertyTitleId, "property-title")
VRN_NAME_ID_ACCESSOR(RecordTypeId, "recordtype")

const CNamePath& LanguagesPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(LanguagesId());
  return path;
}

const CNamePath& LangTranslatePath() {
  static const CNamePath path =
      CNamePath(UserPath()).Add(LangTranslateInfoId()).Add(TranslateId());
  return path;
}

const std::string& MessagesFileName() {
  static const std::string name("general.msg");
  return name;
}

bool ApplyLanguageSettings() {
  LanguageState& s = State();
  // A missing language leaf gives the empty text (with one record), so current_language becomes
  // the empty id and the joined ids below end in "-".
  s.current_language = CNameId(GetSettingString(LanguagePath()));
  s.current_title = JoinedId(TitleId(), s.current_language);
  s.current_property_title = JoinedId(PropertyTitleId(), s.current_language);
  // Cleared first so that a second install does not keep the pairs of languages that are gone from
  // the new tree.
  s.titles.clear();
  s.property_titles.clear();
  CNameIdList languages;
  // The return value is ignored: a missing Languages directory leaves the list empty, so no pairs
  // are built. recordtype is excluded, so it never gets a title id.
  ListLanguageIds(languages);
  for (const CNameId& language : languages) {
    s.titles.emplace_back(language, JoinedId(TitleId(), language));
    s.property_titles.emplace_back(language, JoinedId(PropertyTitleId(), language));
  }
  // Must follow the assignment of current_language, which it reads.
  UpdateCurrentDictionaryPath();
  return true;
}

void ApplyLocaleSettings() {
  CNameIdList languages;
  ListLanguageIds(languages);
  LanguageLocaleList locales;
  for (const CNameId& language : languages) {
    // One pair per listed language. A language without a locale name leaf contributes the empty
    // text and writes one record.
    locales.emplace_back(language.GetText(),
                         GetSettingString(LanguageLeafPath(language, GlobalcLocaleNameId())));
  }
  SetLanguageNames(locales);
  // The separator is read first and passed together with the date format. The display date format
  // is applied after the date format, because setting the date format changes the display one.
  char separator = GetCurrentDateSeparator();
  ApplyDateFormat(GetCurrentDateFormat(), separator);
  ApplyDisplayDateFormat(GetCurrentDisplayDateFormat());
  ApplyTimeFormat(GetCurrentTimeFormat());
  ApplyTwoDigitYearAnchor(GetCurrentTwoDigitYearAnchor());
}

void ListLanguageEntries(CNameIdList& out) {
  out.clear();
  // FindPath gives null for a missing directory, which returns an empty list without any record.
  const CAttribute* node = GetSysConfiguration()->FindPath(LanguagesPath());
  if (!node) return;
  // Unlike ListLanguageIds, this keeps the recordtype child, in its child position.
  for (const CAttribute* child : node->Children()) out.push_back(child->GetNameId());
}

bool ListLanguageIds(CNameIdList& out) { return ListChildIdsExceptRecordType(out, LanguagesPath()); }

bool ListTranslateIds(CNameIdList& out) {
  return ListChildIdsExceptRecordType(out, LangTranslatePath());
}

bool ListChildIdsExceptRecordType(CNameIdList& out, const CNamePath& path) {
  out.clear();
  const CAttribute* node = GetSysConfiguration()->FindPath(path);
  if (!node) return false;
  for (const CAttribute* child : node->Children()) {
    // Ids compare without regard to letter case, so a child spelt "RecordType" is skipped as well.
    if (child->GetNameId() != RecordTypeId()) out.push_back(child->GetNameId());
  }
  return true;
}

const std::string& GetLanguageDisplay(const CNameId& language) {
  return GetSettingString(LanguageLeafPath(language, DisplayId()));
}

std::string GetDictionaryPath(const CNameId& language) {
  // The empty id returns the cached value from the last UpdateCurrentDictionaryPath instead of
  // reading the tree again.
  if (language.IsEmpty()) return State().dictionary_path;
  const std::string& text = GetSettingString(LanguageLeafPath(language, DictionaryId()));
  // A missing Dictionary leaf writes one record and stops here, so MakeRootPath is never asked.
  if (text.empty()) return "";
  // For example, "dict/en.dic" under the root "/opt/qx/" gives "/opt/qx/dict/en.dic". An empty
  // root gives "" and one record.
  return RootRelative(text);
}

void UpdateCurrentDictionaryPath() {
  LanguageState& s = State();
  s.dictionary_path.clear();
  if (s.current_language.IsEmpty()) return;
  // Checking the directory first means a configured language with no Languages directory gets an
  // empty path without reading a missing leaf, so no record is written.
  if (!GetSysConfiguration()->FindPath(LanguagesPath())) return;
  s.dictionary_path = GetDictionaryPath(s.current_language);
}

std::string GetMessagesFilePath(const CNameId& language) {
  const CNameId& chosen = language.IsEmpty() ? State().current_language : language;
  std::string dir;
  // The leaf is read only for a chosen language. When no language is configured, the root catalog
  // is returned with no record; a chosen language without MessagesDir writes one record.
  if (!chosen.IsEmpty()) dir = GetSettingString(LanguageLeafPath(chosen, MessagesDirId()));
  // A language without a folder of its own uses the root's messages folder.
  std::string suffix = dir.empty() ? MessagesDirSuffix() : "/" + dir + "/";
  std::string path = MakeRootPath(suffix);
  // MakeRootPath gives "" for an empty root. The file name is not appended then, so the caller
  // never gets a bare "general.msg".
  if (path.empty()) return "";
  path += MessagesFileName();
  // For example, MessagesDir "messages\\fr" ends as "/opt/qx/messages/fr/general.msg".
  ToNativePathSeparators(path);
  return path;
}

std::string GetTranslateFilePath(const CNameId& translation) {
  // The translation id is matched without regard to case, so "FR" finds a leaf named "fr".
  const std::string& text = GetSettingString(CNamePath(LangTranslatePath()).Add(translation));
  return text.empty() ? std::string() : RootRelative(text);
}

std::string GetLanguageFilePath(const CNameId& language, const CNameId& key) {
  const std::string& text = GetSettingString(LanguageLeafPath(language, key));
  return text.empty() ? std::string() : RootRelative(text);
}

CNameId GetTitleIdForLanguage(const CNameId& language) {
  if (language.IsEmpty()) return State().current_title;
  // Linear scan of the pairs. A language that is not listed, or recordtype, gives the empty id.
  return FindPairedId(State().titles, language);
}

CNameId GetPropertyTitleIdForLanguage(const CNameId& language) {
  if (language.IsEmpty()) return State().current_property_title;
  return FindPairedId(State().property_titles, language);
}

CNameId FindPairedId(const CNameIdPairList& pairs, const CNameId& id) {
  // The first matching pair wins; later pairs with the same first id are never reached.
  for (const auto& [first, second] : pairs) {
    if (first == id) return second;
  }
  return GetEmptyNameId();
}

// These return references into the single state object. Their values change on the next
// ApplyLanguageSettings or reset, but the references stay valid.
const CNameId& GetCurrentLanguageId() { return State().current_language; }
const CNameId& GetCurrentTitleId() { return State().current_title; }
const CNameId& GetCurrentPropertyTitleId() { return State().current_property_title; }
const CNameIdPairList& GetTitleIdsByLanguage() { return State().titles; }
const CNameIdPairList& GetPropertyTitleIdsByLanguage() { return State().property_titles; }
const std::string& GetCurrentDictionaryPath() { return State().dictionary_path; }

bool ApplyDateFormat(const std::string& format, char separator) {
  return SetDateFormat(format, separator);
}
bool ApplyDisplayDateFormat(const std::string& format) { return SetDisplayDateFormat(format); }
bool ApplyTimeFormat(const std::string& format) { return SetTimeFormat(format); }
int ApplyTwoDigitYearAnchor(int anchor) { return SetTwoDigitYearAnchor(anchor); }

void AddLanguageAlias(std::string_view name, std::string_view alias) {
  std::string key = AliasKey(name);
  if (key.empty()) return;
  // try_emplace leaves an existing key untouched, so the first alias added for a normal form is
  // kept.
  LanguageAliasMap().try_emplace(std::move(key), alias);
}

const std::string& GetLanguageAlias(std::string_view name) {
  // The empty name reads the configured language. When that leaf is missing, it writes one record,
  // gives an empty key and so the empty text.
  std::string key = name.empty() ? AliasKey(GetSettingString(LanguagePath())) : AliasKey(name);
  if (key.empty()) return GetEmptyString();
  const auto& map = LanguageAliasMap();
  auto it = map.find(key);
  // The reference points into a std::map node or at the shared empty string. Map nodes are only
  // removed by ResetLanguageStateForTesting.
  return it == map.end() ? GetEmptyString() : it->second;
}

void ResetLanguageStateForTesting() {
  // Assigns in place, so references obtained from the getters still point at the same, now
  // emptied, object.
  State() = LanguageState();
  LanguageAliasMap().clear();
}
