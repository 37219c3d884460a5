// A look at a request's raw bytes before the XML library reads them.
//
// The library's scanner builds every attribute and namespace binding of a
// start tag before it reports the element, at a cost of several hundred
// bytes each, so a bound checked when the element is reported comes too
// late for one start tag holding a million attributes. This check counts
// the attributes of each start tag in one linear pass over the bytes and
// stops at the first tag past the bound.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// False as soon as one start tag of body holds more than maxAttributes
// attributes (namespace declarations included); true otherwise, also for
// a body that is no well-formed XML (the parser reports that). Comments,
// CDATA sections, processing instructions and declarations are skipped,
// attribute values are skipped by their quotes. The byte order and width
// of the text (UTF-8 or another byte-wide encoding, UTF-16, UCS-4, EBCDIC)
// are told by its first bytes, as the XML library tells them.
bool StartTagAttributesWithin(std::string_view body, size_t maxAttributes);

// True when the body's XML declaration, if it has one, names an encoding
// that the look above reads as the XML library will: UTF-8 or US-ASCII in
// a body whose first bytes are byte-wide ASCII, UTF-16 (or UTF-16LE,
// UTF-16BE in the byte order found) in a UTF-16 body; names compare
// without regard to case. A declaration that names any other encoding,
// or one that does not fit the first bytes, would have the library switch
// to bytes the look read otherwise: false, with declared set to the name
// as written (characters outside letters, digits, ".", "_" and "-" as
// "?", at most 64 of them). A body in EBCDIC (which only a declaration
// can start) is refused as such, declared naming "EBCDIC" when its
// declaration names no encoding. The declaration is read in the width and
// byte order its first bytes give.
bool DeclaredEncodingReadable(std::string_view body, std::string& declared);

// True when the document's prolog (before its first element, past the XML
// declaration, processing instructions, comments and blanks) holds a
// document type declaration, which the gateway refuses: its fault then
// says so. Linear in the prolog's length.
bool PrologHoldsDoctype(std::string_view body);
