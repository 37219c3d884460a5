// The XML 1.0 name rule for element and attribute names.
#pragma once

#include <string>

namespace vrn_xml {

// True when the checked UTF-8 text is an XML 1.0 name: the test the DOM
// applies to element and attribute names.
bool IsXmlName(const std::string& name);

// Throws the DOM's INVALID_CHARACTER_ERR for a name the DOM would refuse.
void CheckXmlName(const std::string& name);

}  // namespace vrn_xml
