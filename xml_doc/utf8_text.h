// Text between the wrapper's UTF-8 tree and the XML library's UTF-16.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vrn_xml {

class Utf8Error : public std::runtime_error {
 public:
  Utf8Error() : std::runtime_error("the text is not valid UTF-8") {}
};

// What the setters store: the text as given, checked to be UTF-8 (overlong
// forms, surrogates, truncated sequences and values above U+10FFFF are
// refused with Utf8Error), with the characters no XML file may hold turned
// into blanks (the control bytes, and U+FFFE/U+FFFF).
std::string ForTree(const std::string& text);

// Appends UTF-16 as UTF-8, sized in bytes of the UTF-8 form. A lone
// surrogate (which no parsed document holds) becomes U+FFFD.
void AppendUtf16AsUtf8(std::string& out, const XMLCh* text, size_t length);

// The zero-terminated UTF-16 text as UTF-8 ("" for null).
std::string ToUtf8(const XMLCh* text);

// Checked UTF-8 (what ForTree returns) to the DOM's UTF-16.
std::u16string Widen(const std::string& text);

}  // namespace vrn_xml
