// The settings of each file extension, below User.Extentions: one directory
// per extension, named by the extension word, with the leaves forceindex,
// openwithoutqxmenu, Icon, IconHighlight, MimeType and Converter. The entry
// "ExtDefault" holds the icons of extensions that have none.
#pragma once

#include <string>
#include <vector>

#include "settings/name_path.h"
#include "settings/name_table.h"

const CNameId& ExtentionsId();      // "Extentions" (spelled so in every tree)
const CNameId& IconId();            // "Icon"
const CNameId& IconHighlightId();   // "IconHighlight"
const CNamePath& ExtentionsPath();  // User.Extentions

// Clears out; the id of every child of User.Extentions (none when missing,
// no record).
void ListExtensionEntries(std::vector<CNameId>& out);

// Flags (false and one record when missing).
bool GetExtensionForceIndex(const CNameId& extension);
bool GetExtensionOpenWithoutQxMenu(const CNameId& extension);
// Texts (the empty text and one record when missing).
const std::string& GetExtensionIcon(const CNameId& extension);
const std::string& GetExtensionIconHighlight(const CNameId& extension);
const std::string& GetExtensionMimeType(const CNameId& extension);

// The icon and highlighted icon of the extension, without any record: when
// it has neither, those of ExtDefault ("unknown.gif" / "unknown_on.gif"
// when ExtDefault has neither); when it has one, that one for both.
void GetExtensionIcons(const CNameId& extension, std::string& icon, std::string& highlight);
