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

// Why an extraction could not write the name of a configuration, folder
// or item back as that same name, or "" when it can. The name becomes an
// ini section (or part of one, or the file name), an entry of its
// parent's comma list and, for a configuration, the "name" value; the
// rebuild reads all of it with the ini reader and its variable step. So
// the name must be path-safe (IsPathSafeName), hold no "," and no "$("
// and neither begin nor end with a blank or tab; a child of the
// configuration's root folder must not be named "root" (in any letter
// case), whose section is the configuration's own. The reason reads after
// "the name", e.g. "holds \",\"".
std::string UnextractableNameReason(std::string_view name, bool below_configuration_root = false);

// The longest extracted file name, "<schema type>_<name>.ini", in bytes
// (the file systems' limit).
inline constexpr size_t kMaxExtractedFileName = 255;

// As UnextractableNameReason for the schema type and name of a
// configuration, which also make the extracted file's name and go into
// "comlist.xml": both UTF-8 without U+FFFE or U+FFFF (which no XML file
// holds), and the file name at most kMaxExtractedFileName bytes. `which`
// tells which of the two the reason is about ("schema type" or "name").
std::string UnextractableConfigurationReason(std::string_view schema_type, std::string_view name,
                                             std::string* which = nullptr);

// Throws VRNError (code 99, severity 12) when an extraction could not
// write the name back (UnextractableNameReason): what names the kind
// ("folder", "item", "child"), where the list or schema it came from.
// Nothing is stored under such a name, so that one name never blocks the
// extraction of the whole store.
void CheckExtractableName(const std::string& name, const std::string& what,
                          const std::string& where, bool below_configuration_root = false);
// The same for a configuration (UnextractableConfigurationReason).
void CheckExtractableConfiguration(const std::string& schema_type, const std::string& name);
