// The XML 1.0 name rule for element and attribute names.
#pragma once

#include <string_view>

namespace vrn_xml {

// True when the checked UTF-8 text is an XML 1.0 name: the test the DOM
// applies to element and attribute names.
bool IsXmlName(std::string_view name);

// Throws the DOM's INVALID_CHARACTER_ERR for a name the DOM would refuse.
void CheckXmlName(std::string_view name);

}  // namespace vrn_xml
