// Small XML text helpers for the answers the gateway writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/osl/utf8.h"

// Text made safe as XML character data or attribute value: the five markup
// characters become entity references, control characters that XML 1.0
// does not allow become "?", and bytes that are no valid UTF-8 become
// U+FFFD, so that the result is always well-formed.
std::string XmlEscape(std::string_view text);

// XML character data back to plain text: the five predefined entities and
// decimal or hexadecimal character references are replaced; anything else
// (also an unknown or broken reference) stays as it is.
std::string XmlDecodeText(std::string_view text);

