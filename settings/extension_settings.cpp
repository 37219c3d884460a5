#include "settings/extension_settings.h"

#include "settings/attribute.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"

#define VRN_DEFINE_WORD(accessor, word) \
  const CNameId& accessor() {           \
    static const CNameId id(word);      \
    return id;                          \
  }
VRN_DEFINE_WORD(ExtentionsId, "Extentions")
VRN_DEFINE_WORD(IconId, "Icon")
VRN_DEFINE_WORD(IconHighlightId, "IconHighlight")
namespace {
VRN_DEFINE_WORD(ForceIndexId, "forceindex")
VRN_DEFINE_WORD(OpenWithoutQxMenuId, "openwithoutqxmenu")
VRN_DEFINE_WORD(ExtensionMimeTypeId, "mimetype")
}  // namespace
#undef VRN_DEFINE_WORD

const CNamePath& ExtentionsPath() {
  static const CNamePath path = CNamePath(UserPath()).Add(ExtentionsId());
  return path;
}

namespace {

CNamePath ExtensionLeafPath(const CNameId& extension, const CNameId& leaf) {
  return CNamePath(ExtentionsPath()).Add(extension).Add(leaf);
}

// The text of the leaf when it exists, else the empty text; no record.
std::string ExistingText(const CNamePath& path) {
  return HasSetting(path) ? GetSettingString(path) : std::string();
}

}  // namespace

void ListExtensionEntries(std::vector<CNameId>& out) {
  out.clear();
  const CAttribute* node = GetSysConfiguration()->FindPath(ExtentionsPath());
  if (!node) return;
  for (const CAttribute* child : node->Children()) out.push_back(child->GetNameId());
}

bool GetExtensionForceIndex(const CNameId& extension) {
  return GetSettingFlag(ExtensionLeafPath(extension, ForceIndexId()));
}

bool GetExtensionOpenWithoutQxMenu(const CNameId& extension) {
  return GetSettingFlag(ExtensionLeafPath(extension, OpenWithoutQxMenuId()));
}

const std::string& GetExtensionIcon(const CNameId& extension) {
  return GetSettingString(ExtensionLeafPath(extension, IconId()));
}

const std::string& GetExtensionIconHighlight(const CNameId& extension) {
  return GetSettingString(ExtensionLeafPath(extension, IconHighlightId()));
}

const std::string& GetExtensionMimeType(const CNameId& extension) {
  return GetSettingString(ExtensionLeafPath(extension, ExtensionMimeTypeId()));
}

void GetExtensionIcons(const CNameId& extension, std::string& icon, std::string& highlight) {
  icon = ExistingText(ExtensionLeafPath(extension, IconId()));
  highlight = ExistingText(ExtensionLeafPath(extension, IconHighlightId()));
  if (icon.empty() && highlight.empty()) {
    if (extension == GetExtDefaultId()) {
      icon = "unknown.gif";
      highlight = "unknown_on.gif";
    } else {
      GetExtensionIcons(GetExtDefaultId(), icon, highlight);
    }
    return;
  }
  if (icon.empty()) icon = highlight;
  if (highlight.empty()) highlight = icon;
}
