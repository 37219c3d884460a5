// The one rule for values that are never shown: a value whose name holds
// "password" or "secret" (in any letter case) is printed and logged as
// kMaskedValue instead, by every program.
#pragma once

#include <string>
#include <string_view>

// What a secret value is shown as.
inline constexpr std::string_view kMaskedValue = "*****";

// True when the name holds "password" or "secret", in any letter case.
bool IsSecretName(std::string_view name);

// The text to show for a value of this name: kMaskedValue when the name is
// secret (IsSecretName), else the value itself.
std::string ShownValue(std::string_view name, std::string_view value);
