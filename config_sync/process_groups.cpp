#include "config_sync/process_groups.h"

#include <algorithm>
#include <string_view>

#include "config_sync/process_configuration.h"
#include "platform/osl/log.h"
#include "platform/osl/strings.h"
#include "settings/report_list.h"
#include "text/text_functions.h"

namespace {

const char kCustomErrorGroup[] = "customerror";
const char kTagIconGroup[] = "tagicon";
const char kTransformersGroup[] = "transformers";

const char kNone[] = "none";
const char kNativeFormat[] = "Native Format";
const char kPageMode[] = "PAGE";
const char kDocumentMode[] = "DOCUMENT";
const char kDefaultKey[] = "_MODE_DEFAULT_TRANSFORMER_NAME";
const char kIdsKey[] = "_MODE_IDS";
const char kNamesKey[] = "_MODE_NAMES";
const char kToExtensionKey[] = "_MODE_TO_EXTENTION";

// Attribute names (any case) to their texts.
using AttributeTexts = std::map<std::string, std::string, NoCaseLess>;

AttributeTexts ReadAttributes(const VRNRB_ProcessConfigurationItem& item) {
  AttributeTexts texts;
  for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) texts[it->first] = it->second.ToString();
  return texts;
}

// The text of an attribute; "" when the item lacks it.
const std::string& TextOf(const AttributeTexts& texts, std::string_view name) {
  auto it = texts.find(name);
  return it == texts.end() ? GetEmptyString() : it->second;
}

// A name of the tree already held by a leaf leaves no directory for a group
// or item; it is skipped with one record.
void LogNoDirectory(const char* source, const std::string& what) {
  CLogMsg log(source, "", LogSeverity(1));
  log << LogSeverity(1) << "A setting that is not a directory holds the name of" << what << std::flush;
}

// The directory of the group at `path`, or nullptr (and one record).
CAttribute* GroupDirectory(CAttribute& tree, const CNamePath& path, const char* source) {
  CAttribute* base = tree.GetOrCreateDirectoryPath(path);
  if (!base) LogNoDirectory(source, path.ToString());
  return base;
}

// The directory named after the item under the group's directory, or
// nullptr (and one record).
CAttribute* ItemDirectory(CAttribute* base, const VRNRB_ProcessConfigurationItem& item, const char* source) {
  if (!base) return nullptr;
  CAttribute* directory = base->GetOrCreateDirectory(CNameId(item.GetName()));
  if (!directory) LogNoDirectory(source, base->GetName() + "." + LowerCase(item.GetName()));
  return directory;
}

// Items as directories, attributes as string leaves (added or overwritten).
bool LoadItemsAsDirectories(const VRNRB_ProcessConfiguration& server, CAttribute& tree, const char* group_name,
                            const CNamePath& path, const char* source) {
  VRNRB_ProcessConfigurationGroup group = server.GetGroup(group_name);
  CAttribute* base = GroupDirectory(tree, path, source);
  if (!base) return true;
  for (const VRNRB_ProcessConfigurationItem& item : group) {
    CAttribute* directory = ItemDirectory(base, item, source);
    if (!directory) continue;
    for (auto it = item.AttributeBegin(); it != item.AttributeEnd(); ++it) {
      CNameId id(it->first);
      std::string text = it->second.ToString();
      if (CAttribute* child = directory->FindChild(id)) {
        child->SetMyValue(text);  // a directory of that name refuses and stays
      } else {
        directory->AddLeaf(id, text);
      }
    }
  }
  return true;
}

// Moves the first element equal to `text` to the end; true when there was one.
bool MoveToEnd(std::vector<std::string>& list, const std::string& text) {
  auto it = std::find(list.begin(), list.end(), text);
  if (it == list.end()) return false;
  list.erase(it);
  list.push_back(text);
  return true;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

CTextListMap& GetTransformersMap() {
  static CTextListMap map;
  return map;
}

CTextListMap& GetCustomErrorTextsMap() {
  static CTextListMap map;
  return map;
}

CTimeStampMap& GetTimeStampMap() {
  static CTimeStampMap map;
  return map;
}

bool CProcessConfiguration::LoadCustomErrorsSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                                CAttribute& tree) {
  return LoadItemsAsDirectories(server, tree, kCustomErrorGroup, CustomErrorsPath(),
                                "CProcessConfiguration::LoadCustomErrorsSettingsToAttribute");
}

bool CProcessConfiguration::LoadTagIconsSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                            CAttribute& tree) {
  return LoadItemsAsDirectories(server, tree, kTagIconGroup, TagIconsPath(),
                                "CProcessConfiguration::LoadTagIconsSettingsToAttribute");
}

bool CProcessConfiguration::LoadTransformersSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                                CAttribute& tree) {
  const char* source = "CProcessConfiguration::LoadTransformersSettingsToAttribute";
  VRNRB_ProcessConfigurationGroup group = server.GetGroup(kTransformersGroup);
  CAttribute* base = GroupDirectory(tree, TransformersPath(), source);
  CTextListMap& map = GetTransformersMap();
  map.clear();

  for (const VRNRB_ProcessConfigurationItem& item : group) {
    bool native = false;
    ItemDirectory(base, item, source);  // left empty
    AttributeTexts texts = ReadAttributes(item);
    std::string prefix = UpperCase(TextOf(texts, "from-extension")) + "_" +
                         (TextOf(texts, "in-mode") == "2" ? kPageMode : kDocumentMode);
    std::vector<std::string>& defaults = map[prefix + kDefaultKey];
    if (defaults.empty()) defaults.assign(1, kNone);
    const std::string& display_name = TextOf(texts, "display-name");
    if (TextOf(texts, "default") == "1") {
      defaults.assign(1, display_name);
      native = true;
    }
    std::vector<std::string>& ids = map[prefix + kIdsKey];
    ids.push_back(item.GetName());
    if (native) ids.push_back(kNone);
    map[prefix + kNamesKey].push_back(display_name);
    map[prefix + kToExtensionKey].push_back(TextOf(texts, "to-extension"));
    if (native) map[prefix + kNamesKey].push_back(kNativeFormat);
  }

  // The native format goes last in each list of an extension and mode; its
  // target extension is the source extension itself. The key's prefix is
  // everything before the mode suffix, so an extension with underscores
  // keeps its keys.
  for (auto& [key, list] : map) {
    if (EndsWith(key, kIdsKey)) {
      MoveToEnd(list, kNone);
    } else if (EndsWith(key, kNamesKey)) {
      if (!MoveToEnd(list, kNativeFormat)) continue;
      std::string prefix = key.substr(0, key.size() - (sizeof kNamesKey - 1));  // "PDF_PAGE"
      std::string extension = prefix.substr(0, prefix.rfind('_'));              // "PDF"
      map[prefix + kToExtensionKey].push_back(LowerCase(extension));
    }
  }
  return true;
}

bool CProcessConfiguration::LoadCustomErrorSettingsToAttribute(const VRNRB_ProcessConfiguration& server,
                                                               CAttribute& tree) {
  const char* source = "CProcessConfiguration::LoadCustomErrorSettingsToAttribute";
  VRNRB_ProcessConfigurationGroup group = server.GetGroup(kCustomErrorGroup);
  CAttribute* base = GroupDirectory(tree, CustomErrorsPath(), source);
  CTextListMap& map = GetCustomErrorTextsMap();
  map.clear();

  for (const VRNRB_ProcessConfigurationItem& item : group) {
    ItemDirectory(base, item, source);
    AttributeTexts texts = ReadAttributes(item);
    std::string language = UpperCase(TextOf(texts, "language"));
    map[language + "_ORIGINAL_ERROR_TEXT"].push_back(TextOf(texts, "original-error-text"));
    map[language + "_NEW_ERROR_TEXT"].push_back(TextOf(texts, "new-error-text"));
    map[language + "_NEW_ERROR_TYPE"].push_back(TextOf(texts, "new-error-type"));
    map[language + "_CLOSE_AFTER_SECONDS"].push_back(TextOf(texts, "close-after-seconds"));
  }
  return true;
}
