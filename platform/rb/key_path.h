// Key paths: "/ZTL_Software/vrnkel/Config/" followed by the names from the
// root key down, joined with "/". Inside a name "/" is written "%2F" and
// "%" is written "%25". VRNRBKey::ChangeKey and VRNRB_ComponentID use this
// form; the store tool's sections use the part below the prefix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "/ZTL_Software/vrnkel/Config"
const std::string& VRNRBKeyPathPrefix();

std::string VRNRBEncodeName(std::string_view name);
// Throws VRNRBexception on a "%" that is not "%2F" or "%25" (any case).
std::string VRNRBDecodeName(std::string_view text);

// Full key path of the names.
std::string VRNRBJoinKeyPath(const std::vector<std::string>& names);
// The relative form: encoded names joined with "/".
std::string VRNRBJoinRelativePath(const std::vector<std::string>& names);

// Splits a path into decoded names. A path that begins with the prefix is
// absolute (absolute is set true); any other text is relative to some key.
// Empty names (two "/" in a row) throw VRNRBexception; one leading or
// trailing "/" on a relative path is ignored.
std::vector<std::string> VRNRBSplitKeyPath(std::string_view path, bool* absolute);
