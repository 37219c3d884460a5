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
#include <string_view>

// False as soon as one start tag of body holds more than maxAttributes
// attributes (namespace declarations included); true otherwise, also for
// a body that is no well-formed XML (the parser reports that). Comments,
// CDATA sections, processing instructions and declarations are skipped,
// attribute values are skipped by their quotes. The byte order and width
// of the text (UTF-8 or another byte-wide encoding, UTF-16, UCS-4, EBCDIC)
// are told by its first bytes, as the XML library tells them.
bool StartTagAttributesWithin(std::string_view body, size_t maxAttributes);
