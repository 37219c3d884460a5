/*
 * Reads the per-extension leaves of the current settings tree through paths rooted at
 * User.Extentions. Each getter builds the leaf path for one extension and hands it to the settings
 * access layer, which decides what a missing leaf gives. GetExtensionIcons instead probes with
 * HasSetting first, so it writes no record, and falls back to ExtDefault and then to fixed file
 * names.
 */
#include "settings/extension_settings.h"

#include "settings/attribute.h"
#include "settings/settings_access.h"
#include "settings/sys_configuration.h"

VRN_NAME_ID_ACCESSOR(ExtentionsId, "Extentions")
VRN_NAME_ID_ACCESSOR(IconId, "Icon")
VRN_NAME_ID_ACCESSOR(IconHighlightId, "IconHighlight")
namespace {
VRN_NAME_ID_ACCESSOR(ForceIndexId, "forceindex")
VRN_NAME_ID_ACCESSOR(OpenWithoutQxMenuId, "openwithoutqxmenu")
VRN_NAME_ID_ACCESSOR(ExtensionMimeTypeId, "mimetype")
}  // namespace

const CNamePath& ExtentionsPath() {
  // Function-local static: it is built on the first call and shared afterwards, so callers may
  // keep the returned reference.
  static const CNamePath path = CNamePath(UserPath()).Add(ExtentionsId());
  return path;
}

namespace {

// Copies the shared base path before adding to it, so ExtentionsPath itself stays unchanged; for
// example, pdf and Icon give User.Extentions.pdf.Icon.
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
    // The recursion is at most one level deep, because the ExtDefault call only takes the fixed
    // names and never recurses again.
    if (extension == GetExtDefaultId()) {
      icon = "unknown.gif";
      highlight = "unknown_on.gif";
    } else {
      GetExtensionIcons(GetExtDefaultId(), icon, highlight);
    }
    return;
  }
  // For example, when only Icon is set to a.gif, both outputs become a.gif.
  if (icon.empty()) icon = highlight;
  if (highlight.empty()) highlight = icon;
}
