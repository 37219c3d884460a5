// The ini routines of the build library and the configuration ini format.
// Free functions without state; every plain read is
// Ini::GetKeyValue(section, key, default, true).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/osl/ini.h"
#include "platform/rb/nocase_string.h"
#include "platform/rb/value.h"

// Key words of the configuration ini format.
namespace vrn_ini {
inline constexpr const char* kRoot = "root";
inline constexpr const char* kSchemaType = "schema_type";
inline constexpr const char* kName = "name";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kItemType = "itemtype";
inline constexpr const char* kProperties = "properties";
inline constexpr const char* kUpdate = "update";
inline constexpr const char* kNew = "new";
inline constexpr const char* kDel = "del";
inline constexpr const char* kAttributes = "__attributes__";
inline constexpr const char* kItem = "__item__";
inline constexpr const char* kDir = "__dir__";
inline constexpr const char* kClass = "__class__";
inline constexpr const char* kNone = "none";
}  // namespace vrn_ini

// Property or attribute name to value; names compare without regard to
// case, the later of two names that differ only in case wins.
using VRNIniPropertyMap = std::map<VRNNoCaseString, VRNRBValue>;

// Splits text at any of the separator characters, without empty tokens
// (os_tokenizer, allow_empty_tokens false); tokens replaces the list.
// Tokens are not trimmed.
void TokenizeText(const std::string& text, std::vector<std::string>& tokens,
                  const std::string& separators);

// The one rule for a comma list in a file that a builder reads (lists of
// children, properties, attributes, validators, repository values): split
// at "," alone, blanks and tabs around each entry removed, entries left
// empty dropped. "a, b" and "a ,b" are the entries a and b; "a, ,b" too.
// Blanks inside an entry stay ("a b" is one entry). tokens replaces the
// list.
void SplitCommaList(std::string_view text, std::vector<std::string>& tokens);

// The key's value (default "") as a comma list (SplitCommaList); absent or
// empty: empty list.
void GetKeyValueList(const Ini& ini, const std::string& section, const std::string& key,
                     std::vector<std::string>& list);

// Splits the comma list of paths; for each in order logs "Loading ini:
// <path>" and merges it with Ini::LoadAdd(path, false). A file that cannot
// be read throws as Ini does (VRNError). The document refuses control
// bytes from then on (Ini::RefuseControlBytes): a file in which a name or
// value holds one throws, naming the file, line and key.
void LoadIniFileList(const std::string& file_list, Ini& ini);

// The child's section: the child name alone under "root", else
// parent + "/" + child.
std::string GetChildSectionName(const std::string& parent_section, const std::string& child);

// "itemtype" of the child's section, default "". When empty logs "Section
// <child section> does not have itemtype" and returns "".
std::string GetItemType(const Ini& ini, const std::string& parent_section,
                        const std::string& child);

// The key's value read with the default "none". Exactly "none" throws
// VRNError("\"<key>\" is missing in section [<section>]", 99, 12,
// "..\\build_lib\\src\\vrn_ini_build", 104).
std::string GetMandatoryKeyValue(const Ini& ini, const std::string& section,
                                 const std::string& key);

// For each name of GetKeyValueList(section, list_key) (a comma list,
// SplitCommaList), in order: the key of
// that name (default ""), exactly "true"/"false" as a boolean, anything
// else as text.
VRNIniPropertyMap ReadSectionProperties(const Ini& ini, const std::string& section,
                                        const std::string& list_key);
