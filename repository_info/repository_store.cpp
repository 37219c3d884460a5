#include "repository_info/repository_store.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/osl/ini.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "platform/osl/vrn_error.h"
#include "platform/rb/iterators.h"
#include "platform/rb/nocase_string.h"
#include "repository_info/repository_names.h"
#include "text/secret_name.h"

namespace repinfo {

namespace {

void Trace(const std::string& text) { CLogMsg("") << text << std::flush; }

// Every write of the load belongs to the caller's one transaction.
void CheckOpen(const VRNRBKey& key) {
  if (!key.GetConnection().InTransaction()) {
    VRN_THROW("The store transaction of the repository load is no longer open", 0, 12);
  }
}

void CheckBounds(const Ini& ini) {
  // A load replaces every repository: a file without a single group (an
  // empty file, only comments, a text or binary file of another kind) is
  // no repository file and would delete them all.
  if (ini.GroupCount() == 0) {
    VRN_THROW("The repository ini" + (ini.Path().empty() ? std::string() : " " + ini.Path()) +
                  " holds no [repository] group: it is not a repository file, and nothing is "
                  "loaded",
              0, 12);
  }
  CheckRepositoryIni(ini);
}

std::vector<std::string> SubkeyNames(const VRNRBKey& root) {
  std::vector<std::string> names;
  VRNRBConstKeyIterator it;
  root.SearchSubKey(it, "(key=*)", false, {});
  for (; it != VRNRBConstKeyIterator::EndIterator; ++it) names.push_back(it->GetKeyName());
  return names;
}

// Every repository goes; a template or common key goes only when the file
// has its group, so that the file's group replaces it whole.
void DeleteOldRepositories(const Ini& ini, VRNRBKey& root) {
  std::vector<std::string> doomed;
  for (const std::string& name : SubkeyNames(root)) {
    if (!IsTemplateOrCommon(name) || ini.isGroupExist(name)) doomed.push_back(name);
  }
  for (const std::string& name : doomed) {
    CheckOpen(root);
    root.DeleteSubkey(name);
  }
}

void WriteGroup(const IniGroup& group, int position, VRNRBKey& root, const Ini& ini,
                std::ostream& console) {
  CheckOpen(root);
  VRNRBKey key = root.CreateSubkey(group.name);
  console << "New key = " << group.name << '\n';
  CheckOpen(root);
  key.SetValue(kItemPosition, VRNRBValue(std::to_string(position)));
  const bool keep_names = IsTemplateOrCommon(group.name);
  for (const std::string& ini_key : ini.GetKeyNamesInOrder(group.name)) {
    const std::string& text = group.keys.find(ini_key)->second;
    std::vector<std::string> tokens = SplitSetting(ini_key, text);
    Trace("Reading attribute " + ini_key);
    std::string name = keep_names ? ini_key : ConvertAttributeName(ini_key);
    console << '\t' << name << " = " << (tokens.empty() ? "empty" : ShownValue(name, tokens.front()))
            << '\n';
    CheckOpen(root);
    if (StrCmpI(name, kItemPosition)) {
      // A position given in the file (an extracted one carries it) keeps
      // the store's form of the value: decimal text, not a list.
      key.SetValue(name, VRNRBValue(text));
    } else {
      key.SetValue(name, tokens.empty() ? VRNRBValue("") : VRNRBValue(tokens));
    }
  }
}

using NameSet = std::unordered_set<VRNNoCaseString, VRNNoCaseStringHash>;

// A template's values, read once for all the repositories it completes
// (the completion writes only to the repositories).
struct TemplateValues {
  explicit TemplateValues(const VRNRBKey& templ) {
    for (VRNRBConstValueIterator v(templ, "*"); v != VRNRBConstValueIterator::EndIterator; ++v) {
      values.emplace_back(v->first, v->second);
      names.insert(VRNNoCaseString(v->first));
    }
  }
  std::vector<std::pair<std::string, VRNRBValue>> values;  // in store order
  NameSet names;                                            // as the store compares them
};

// Deletes the values the template lacks (but the repository's name), then
// copies in the template's values the repository lacks. The repository's
// names are those of its walk less the deleted ones.
void CompleteFromTemplate(VRNRBKey& key, const TemplateValues& templ) {
  std::vector<std::string> doomed;
  NameSet present;
  for (VRNRBConstValueIterator v(key, "*"); v != VRNRBConstValueIterator::EndIterator; ++v) {
    const std::string& name = v->first;
    present.insert(VRNNoCaseString(name));
    if (!templ.names.count(VRNNoCaseString(name)) && !IsRepositoryName(name)) doomed.push_back(name);
  }
  for (const std::string& name : doomed) {
    CheckOpen(key);
    key.DeleteValue(name, VRNRBValue());
    present.erase(VRNNoCaseString(name));
  }
  for (const auto& [name, value] : templ.values) {
    if (present.count(VRNNoCaseString(name))) continue;
    CheckOpen(key);
    key.SetValue(name, value);
  }
}

void CompleteFromTemplates(const Ini& ini, VRNRBKey& root) {
  const bool has_v = ini.isGroupExist(kVRepDefault);
  const bool has_ksv = ini.isGroupExist(kKsvRepDefault);
  if (!has_v && !has_ksv) return;
  // Only the templates the file names are opened: both were just written.
  std::optional<TemplateValues> v_template, ksv_template;
  if (has_v) v_template.emplace(root.GetSubkey(kVRepDefault));
  if (has_ksv) ksv_template.emplace(root.GetSubkey(kKsvRepDefault));
  VRNRBConstKeyIterator it;
  root.SearchSubKey(it, "(key=*)", false, {});
  for (; it != VRNRBConstKeyIterator::EndIterator; ++it) {
    const std::string name = it->GetKeyName();
    if (IsTemplateOrCommon(name)) continue;
    VRNRBKey key = *it;
    if (has_v && IsOfKind(name, kVRep)) {
      CompleteFromTemplate(key, *v_template);
    } else if (has_ksv && IsOfKind(name, kKsvRep)) {
      CompleteFromTemplate(key, *ksv_template);
    }
  }
}

enum class IniText { kSection, kKey, kValue };

// Refuses a text the repository ini would not read back as it stands: a
// control byte in anything (a line break would start a new line, another
// byte makes the load refuse the file), and a section or key name that the
// reader would trim, take for a comment or a section, or cut at "=".
void CheckIniText(const std::string& what, const std::string& text, IniText kind) {
  bool broken = kind == IniText::kSection ? !IniReadsBackSectionName(text)
                : kind == IniText::kKey   ? !IniReadsBackKeyName(text)
                                          : HasControlByteExceptTab(text);
  if (broken) {
    VRN_THROW("Cannot extract " + what + ": the repository ini cannot hold its text", 0, 12);
  }
}

// Refuses a value whose list the load would not give back: the load trims
// the blanks around each entry and splits at every "," (the name
// "repositoryname" is never split, so its list has one entry).
void CheckListReadsBack(const std::string& what, const std::string& name, const VRNRBValue& value) {
  auto refuse = [&] {
    VRN_THROW("Cannot extract " + what +
                  ": an entry begins or ends with a blank or holds \",\", which the repository "
                  "ini does not read back",
              0, 12);
  };
  if (value.GetType() != VRNRBValue::Type::List) {
    const std::string text = value.ToString();
    if (TrimIniSpace(text).size() != text.size()) refuse();
    return;
  }
  const std::vector<std::string>& entries = value.GetList();
  if (IsRepositoryName(name) && entries.size() > 1) refuse();
  for (const std::string& entry : entries) {
    if (TrimIniSpace(entry).size() != entry.size()) refuse();
    if (!IsRepositoryName(name) && entry.find(',') != std::string::npos) refuse();
  }
}

}  // namespace

void CheckRepositoryIni(const Ini& ini) {
  if (ini.GroupCount() > kMaxRepositories) {
    VRN_THROW("The repository ini holds " + std::to_string(ini.GroupCount()) +
                  " repositories; at most " + std::to_string(kMaxRepositories) + " are accepted",
              0, 12);
  }
  for (const IniGroup& group : ini) {
    if (group.name.empty()) {
      // "[]" names no repository; keys above the first group line belong
      // to none.
      if (group.header_line != 0) {
        VRN_THROW("The repository ini has a group without a name (\"[]\" on line " +
                      std::to_string(group.header_line) + ")",
                  0, 12);
      }
      VRN_THROW("The repository ini has settings before its first [repository] line", 0, 12);
    }
    if (group.keys.size() > kMaxSettingsPerRepository) {
      VRN_THROW("The repository [" + group.name + "] holds " + std::to_string(group.keys.size()) +
                    " settings; at most " + std::to_string(kMaxSettingsPerRepository) +
                    " are accepted",
                0, 12);
    }
    // Two keys that become one store name ("a_b" and "a-b") would
    // overwrite each other, the later silently winning. The keys of the
    // template and common groups are stored as written; the ini itself has
    // made keys that differ only in case one.
    if (IsTemplateOrCommon(group.name)) continue;
    std::unordered_map<VRNNoCaseString, std::string, VRNNoCaseStringHash> stored;
    stored.reserve(group.keys.size());
    for (std::string& key : ini.GetKeyNamesInOrder(group.name)) {
      std::string name = ConvertAttributeName(key);
      auto [at, added] = stored.try_emplace(VRNNoCaseString(name), key);
      if (!added) {
        VRN_THROW("The repository [" + group.name + "] has the keys " + at->second + " and " +
                      key + ", which are both stored as " + name + "; nothing is loaded",
                  0, 12);
      }
    }
  }
}

void LoadRepositories(const Ini& ini, VRNRBKey& root, std::ostream& console) {
  CheckBounds(ini);
  DeleteOldRepositories(ini, root);
  int position = 0;
  for (const IniGroup& group : ini) WriteGroup(group, ++position, root, ini, console);
  CompleteFromTemplates(ini, root);
  CheckOpen(root);
}

std::string ExtractedText(const Ini& ini) {
  std::string out;
  for (const IniGroup& group : ini) {
    if (!out.empty()) out += '\n';
    out.append("[").append(group.name).append("]\n");
    for (const std::string& key : ini.GetKeyNamesInOrder(group.name)) {
      out.append(key).append(" = ").append(group.keys.find(key)->second).append("\n");
    }
  }
  return out;
}

Ini ExtractRepositories(const VRNRBKey& root) {
  Ini ini;
  // Each repository's key as the walk gives it, without a lookup by name.
  VRNRBConstKeyIterator it;
  root.SearchSubKey(it, "(key=*)", false, {});
  for (; it != VRNRBConstKeyIterator::EndIterator; ++it) {
    const std::string key_name = it->GetKeyName();
    if (IsTemplateOrCommon(key_name)) continue;
    CheckIniText("the repository " + key_name, key_name, IniText::kSection);
    Trace("Reading " + key_name + " repository");
    ini.InsertNewGroup(key_name);
    for (VRNRBConstValueIterator v(*it, "*"); v != VRNRBConstValueIterator::EndIterator; ++v) {
      const std::string& name = v->first;
      const std::string text = v->second.ToString();
      std::string converted = ConvertAttributeName(name);
      CheckIniText("the value " + converted + " of " + key_name, converted, IniText::kKey);
      CheckIniText("the value " + converted + " of " + key_name, text, IniText::kValue);
      CheckListReadsBack("the value " + converted + " of " + key_name, name, v->second);
      Trace("Reading attribute " + name + " = " + ShownValue(name, text));
      Trace("New name of attribute is " + converted);
      ini.SetKeyValue(key_name, converted, text);
    }
  }
  return ini;
}

void AddRepositoryAttributes(const Ini& ini, VrnCfg_LDAPAttributes& list) {
  for (const IniGroup& group : ini) {
    for (const std::string& key : ini.GetKeyNamesInOrder(group.name)) {
      list.AddAttribute(kLdapCategory, key);
    }
  }
}

}  // namespace repinfo
