// The wrapper's own writer of its tree: CR LF and one tab per depth before
// each start tag, attributes in name order, " />" for an element without
// text and children, children before the text, no line end after the
// root's end tag; every text escaped once. The tree keeps every element's
// attributes in name order already (XmlNode), so they are written as
// they stand.
#pragma once

#include <cstddef>
#include <string>

#include "xml_doc/xml_tree.h"

namespace vrn_xml {

// The XML declaration every written document begins with.
const std::string& XmlDeclaration();

// The bytes WriteTreeElement writes for the element at the depth.
size_t TreeElementSize(const XmlNode* element, int depth);

// Writes CR LF, depth tabs, then the element with its attributes, its
// child elements (depth + 1) and its first text, or " />" when it has
// neither, to out, which has room for TreeElementSize bytes; returns the
// end of what it wrote.
char* WriteTreeElement(char* out, const XmlNode* element, int depth);

// Appends what WriteTreeElement writes to out.
void AppendTreeElement(std::string& out, const XmlNode* element, int depth);

}  // namespace vrn_xml
