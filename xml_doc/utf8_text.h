// Text between the wrapper's UTF-8 tree and the XML library's UTF-16.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xml_doc/xml_tree.h"

namespace vrn_xml {

class Utf8Error : public std::runtime_error {
 public:
  Utf8Error() : std::runtime_error("the text is not valid UTF-8") {}
};

// What the setters store, copied into the document's arena: the text as
// given, checked to be UTF-8 (overlong forms, surrogates, truncated
// sequences and values above U+10FFFF are refused with Utf8Error), with
// the characters no XML file may hold turned into blanks (the control
// bytes, and U+FFFE/U+FFFF).
XmlText StoreCheckedText(XmlDocument& document, std::string_view text);

// The most UTF-8 bytes that length UTF-16 units can give.
constexpr size_t MaxUtf8Size(size_t length) { return 3 * length; }

// The UTF-8 bytes of the UTF-16 text, as Utf16ToUtf8 writes them.
size_t Utf8Size(const XMLCh* text, size_t length);

// Writes the UTF-16 text as UTF-8 to out, which has room for
// MaxUtf8Size(length) bytes, and returns the bytes written. A lone
// surrogate (which no parsed document holds) becomes U+FFFD.
size_t Utf16ToUtf8(char* out, const XMLCh* text, size_t length);

// The zero-terminated UTF-16 text as UTF-8 ("" for null).
std::string ToUtf8(const XMLCh* text);

// Checked UTF-8 (what StoreCheckedText stores) to the DOM's UTF-16.
std::u16string Widen(std::string_view text);

}  // namespace vrn_xml
