// Name and value rules of the configuration builder and extractor.
//
// A configuration, folder, item, attribute or schema name that holds "/"
// would change the key paths it is written under, and one that is "." or
// ".." could never be extracted (it names no file and no section of its
// own), so the builders refuse both.
// The extractor turns names into file names and ini sections and keys, and
// values into ini values; what the ini cannot carry back is refused there,
// with an error that names the offending object and never shows a value.
#pragma once

#include <string>
#include <string_view>

// The extractor's name rules (IsPathSafeName, HasControlByteOrTab,
// HasLineBreak) are the shared ones of the portability layer.
#include "platform/osl/strings.h"

// Throws VRNError (code 99, severity 12) when name holds "/" or is "." or
// "..": what names the kind ("folder", "item", "attribute",
// "configuration", "child"), where the section or object it came from.
void CheckBuildName(const std::string& name, const std::string& what, const std::string& where);
