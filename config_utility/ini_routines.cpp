#include "config_utility/ini_routines.h"

#include <ostream>

#include "platform/osl/log.h"
#include "platform/osl/vrn_error.h"
#include "platform/toolkit/tokenizer.h"

void TokenizeText(const std::string& text, std::vector<std::string>& tokens,
                  const std::string& separators) {
  os_tokenizer tokenizer;
  tokenizer.separators(separators);
  tokenizer.allow_empty_tokens(false);
  tokens.clear();
  tokenizer.tokenize(text, tokens);
}

void SplitCommaList(std::string_view text, std::vector<std::string>& tokens) {
  tokens.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    size_t begin = start;
    size_t end = comma;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (end > begin) tokens.emplace_back(text.substr(begin, end - begin));
    start = comma + 1;
  }
}

void GetKeyValueList(const Ini& ini, const std::string& section, const std::string& key,
                     std::vector<std::string>& list) {
  // A build asks every section it walks for lists most sections lack:
  // those are answered without a copy.
  list.clear();
  const IniKeyMap* keys = ini.GetGroupProperty(section);
  if (!keys) return;
  auto found = keys->find(key);
  if (found == keys->end() || found->second.empty()) return;
  SplitCommaList(found->second, list);
}

void LoadIniFileList(const std::string& file_list, Ini& ini) {
  std::vector<std::string> paths;
  TokenizeText(file_list, paths, ",");
  // A template value with a control byte would be stored and then refused
  // by every extraction: the file is refused here instead.
  ini.RefuseControlBytes();
  for (const std::string& path : paths) {
    CLogMsg("") << ("Loading ini: " + path) << std::flush;
    ini.LoadAdd(path, false);
  }
}

std::string GetChildSectionName(const std::string& parent_section, const std::string& child) {
  if (parent_section == vrn_ini::kRoot) return child;
  return parent_section + "/" + child;
}

std::string GetItemType(const Ini& ini, const std::string& parent_section,
                        const std::string& child) {
  const std::string section = GetChildSectionName(parent_section, child);
  std::string type = ini.GetKeyValue(section, vrn_ini::kItemType, "", true);
  if (type.empty()) {
    CLogMsg("") << ("Section " + section + " does not have itemtype") << std::flush;
  }
  return type;
}

std::string GetMandatoryKeyValue(const Ini& ini, const std::string& section,
                                 const std::string& key) {
  std::string value = ini.GetKeyValue(section, key, vrn_ini::kNone, true);
  if (value == vrn_ini::kNone) {
    throw VRNError("\"" + key + "\" is missing in section [" + section + "]", 99, 12,
                   "..\\build_lib\\src\\vrn_ini_build", 104);
  }
  return value;
}

VRNIniPropertyMap ReadSectionProperties(const Ini& ini, const std::string& section,
                                        const std::string& list_key) {
  VRNIniPropertyMap properties;
  // The section is looked up once for the list and all its names (a build
  // reads two lists of every section it walks).
  const IniKeyMap* keys = ini.GetGroupProperty(section);
  if (!keys) return properties;
  auto list = keys->find(list_key);
  if (list == keys->end()) return properties;
  std::vector<std::string> names;
  SplitCommaList(list->second, names);
  static const std::string kEmpty;
  for (const std::string& name : names) {
    auto found = keys->find(name);
    const std::string& value = found == keys->end() ? kEmpty : found->second;
    VRNRBValue typed = value == "true"    ? VRNRBValue(true)
                       : value == "false" ? VRNRBValue(false)
                                          : VRNRBValue(value);
    // A later name that differs only in case replaces the entry, value and
    // spelling.
    // (try_emplace leaves `typed` untouched when the name is there.)
    auto [at, added] = properties.try_emplace(VRNNoCaseString(name), std::move(typed));
    if (!added) {
      properties.erase(at);
      properties.emplace(VRNNoCaseString(name), std::move(typed));
    }
  }
  return properties;
}
