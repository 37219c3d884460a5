#include "config_utility/ini_define_filter.h"

#include <ostream>
#include <utility>

#include "platform/osl/log.h"
#include "platform/osl/strings.h"

namespace {

constexpr std::string_view kIfPrefix = "#if";

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Moves the value of old_name to new_name within one group. When the two
// names are one key for the document (they differ only in letter case),
// the old key is erased first so that the value is not lost with it.
void RenameKey(Ini& ini, const std::string& group, const std::string& old_name,
               const std::string& new_name) {
  std::string value = ini.GetKeyValue(group, old_name, "", true);
  if (StrCmpI(old_name, new_name)) {
    ini.EraseKey(group, old_name);
    ini.SetKeyValue(group, new_name, value);
  } else {
    ini.SetKeyValue(group, new_name, value);
    ini.EraseKey(group, old_name);
  }
}

}  // namespace

bool CIniDefineFilter::Matches(const std::string& key_name, const std::string& define,
                               std::string& new_name) {
  new_name.clear();
  const size_t separator = kIfPrefix.size() + define.size();
  if (define.empty() || key_name.size() <= separator) return false;
  if (key_name.compare(0, kIfPrefix.size(), kIfPrefix) != 0) return false;
  if (key_name.compare(kIfPrefix.size(), define.size(), define) != 0) return false;
  // "#ifAB_x" names the define AB, not A followed by a separator.
  if (IsAsciiAlnum(key_name[separator])) return false;
  new_name = key_name.substr(separator + 1);
  return true;
}

CIniDefineFilter::CIniDefineFilter(Ini& ini, const std::vector<std::string>& defines)
    : ini_(ini), defines_(defines) {
  if (defines_.empty()) return;
  for (Ini::Group& group : ini_) {
    std::map<std::string, std::string> renames;  // old key name -> new key name
    std::vector<std::string> erase;
    for (const auto& [key, value] : group.keys) {
      if (key.compare(0, kIfPrefix.size(), kIfPrefix) != 0) continue;
      bool matched = false;
      for (const std::string& define : defines_) {
        std::string new_name;
        if (Matches(key, define, new_name) && !new_name.empty()) {
          renames[key] = new_name;  // a later matching define replaces
          matched = true;
        }
      }
      if (!matched) erase.push_back(key);
    }
    for (const auto& [old_name, new_name] : renames) {
      RenameKey(ini_, group.name, old_name, new_name);
    }
    for (const std::string& key : erase) ini_.EraseKey(group.name, key);
  }
}

CPatternAutoEdit::CPatternAutoEdit(const std::string& pattern) : VRNAutoEditString(pattern) {}

CPatternAutoEdit::~CPatternAutoEdit() = default;

void CPatternAutoEdit::SetPattern(const std::string& text, bool masked) {
  // Written from its pieces: a template's every section name, key name
  // and value comes here.
  CLog::Instance().WritePieces(1, "", {"AE pattern ", masked ? std::string_view(kMaskedValue) : text});
  pattern_ = text;
}

CIniAutoEdit::CIniAutoEdit(const Variables& variables, Ini& ini, const std::set<std::string>& masked)
    : ini_(ini), ae_("") {
  // A variable this document, or another template of the run, puts under
  // a secret name holds a secret, whatever its own name says.
  const std::set<std::string> under_secret_names = VariablesUnderSecretNames(variables, ini_);
  for (const auto& [name, value] : variables) {
    const bool hidden = masked.count(name) != 0 || under_secret_names.count(name) != 0;
    CLogMsg("") << LogSeverity(1)
                << ("adding to AE " + name + "=" +
                    (hidden ? std::string(kMaskedValue) : ShownValue(name, value)))
                << std::flush;
    ae_.AddVariable(name, value);
  }

  // A text without "$(" resolves to itself: only its record is written.
  auto unchanged = [](const std::string& text) { return text.find("$(") == std::string::npos; };

  // Section names. A section whose new name is taken merges into it.
  for (const std::string& name : ini_.GetGroupNames()) {
    ae_.SetPattern(name);
    if (unchanged(name)) continue;
    std::string resolved = ae_.Resolve(false);
    if (resolved == name) continue;
    const IniKeyMap* keys = ini_.GetGroupProperty(name);
    IniKeyMap copy = keys ? *keys : IniKeyMap();
    if (StrCmpI(name, resolved)) {
      // One group for the document: rebuild it under its new spelling.
      ini_.EraseGroup(name);
      ini_.InsertNewGroup(resolved);
    } else {
      ini_.InsertNewGroup(resolved);
    }
    for (const auto& [key, value] : copy) ini_.SetKeyValue(resolved, key, value);
    if (!StrCmpI(name, resolved)) ini_.EraseGroup(name);
  }

  // Key names. A rename changes keys inside its group, never the list of
  // groups, so the groups are walked as they stand.
  for (Ini::Group& group : ini_) {
    std::map<std::string, std::string> renames;
    for (const auto& [key, value] : group.keys) {
      ae_.SetPattern(key);
      if (unchanged(key)) continue;
      std::string resolved = ae_.Resolve(false);
      if (resolved != key) renames[key] = resolved;
    }
    for (const auto& [old_name, new_name] : renames) {
      RenameKey(ini_, group.name, old_name, new_name);
    }
  }

  // Values, in place.
  for (Ini::Group& group : ini_) {
    for (auto& [key, value] : group.keys) {
      ae_.SetPattern(value, IsSecretName(key));
      if (!unchanged(value)) value = ae_.Resolve(false);
    }
  }
}

namespace {

// A pattern that is replaced without a log record: the key names that are
// only looked at, not changed.
class CQuietPattern : public VRNAutoEditString {
 public:
  void Set(const std::string& text) { pattern_ = text; }
};

}  // namespace

std::set<std::string> VariablesUnderSecretNames(const CIniAutoEdit::Variables& variables, const Ini& ini) {
  CQuietPattern key_name;
  for (const auto& [name, value] : variables) key_name.AddVariable(name, value);
  std::set<std::string> names;
  for (const Ini::Group& group : ini) {
    for (const auto& [key, value] : group.keys) {
      if (value.find("$(") == std::string::npos) continue;
      bool secret = IsSecretName(key);
      if (!secret && key.find("$(") != std::string::npos) {
        key_name.Set(key);
        secret = IsSecretName(key_name.Resolve(false));
      }
      if (!secret) continue;
      // Every "$(name)" of the value; an unclosed "$(" and "$()" refer to
      // nothing (substitution leaves them as written).
      for (size_t open = value.find("$("); open != std::string::npos; open = value.find("$(", open + 2)) {
        const size_t close = value.find(')', open + 2);
        if (close == std::string::npos) break;
        if (close > open + 2) names.insert(value.substr(open + 2, close - open - 2));
      }
    }
  }
  return names;
}

bool FindUnresolvedVariable(std::string_view text, std::string& name) {
  const size_t open = text.find("$(");
  if (open == std::string_view::npos) return false;
  const size_t close = text.find(')', open + 2);
  name = std::string(text.substr(open + 2, close == std::string_view::npos
                                               ? std::string_view::npos
                                               : close - open - 2));
  return true;
}
