// Names of the repository definitions below the store's root key
// "repository": the template and common keys, the name conversion from ini
// keys to value names, how a setting's text is split into its list, and
// which values are shown masked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace repinfo {

inline constexpr const char* kRootKey = "repository";
inline constexpr const char* kVRep = "v_rep";
inline constexpr const char* kKsvRep = "ksv_rep";
inline constexpr const char* kVRepDefault = "v_rep_default";
inline constexpr const char* kVRepCommon = "v_rep_common";
inline constexpr const char* kKsvRepDefault = "ksv_rep_default";
inline constexpr const char* kKsvRepCommon = "ksv_rep_common";
inline constexpr const char* kItemPosition = "item-position";
inline constexpr const char* kRepositoryName = "repositoryname";
inline constexpr const char* kLdapCategory = "external_repositories";

// Names compare as the ini and the store compare them, without regard to
// ASCII case.

// One of the four template and common key names.
bool IsTemplateOrCommon(std::string_view name);

// The key "repositoryname", in any letter case.
bool IsRepositoryName(std::string_view key);

// A repository of the kind ("v_rep", "ksv_rep"): its name begins with it.
bool IsOfKind(std::string_view name, std::string_view kind);

// The server's value name of an ini key: "_" becomes "-"; a name that
// starts with one character (one UTF-8 sequence, "é" included) and
// "-level" is turned into "level-" and that character ("1-level-abc" ->
// "level-1-abc"); the first "-sort-orders" becomes "-sort-order" and the
// first "-sort-fields" "-sort-field". Names already in server form pass
// through unchanged.
std::string ConvertAttributeName(std::string_view name);

// The tokens of a setting: a comma list (SplitCommaList: split at ",",
// blanks and tabs around each entry removed, empty entries dropped); the
// key "repositoryname" (any case) is never split (a name may hold commas
// and blanks).
std::vector<std::string> SplitSetting(std::string_view key, std::string_view value);


}  // namespace repinfo
