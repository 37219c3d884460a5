// The wrapper's own writer of its tree: CR LF and one tab per depth before
// each start tag, attributes in name order, " />" for an element without
// text and children, children before the text, no line end after the
// root's end tag; every text escaped once.
#pragma once

#include <string>

#include "xml_doc/xml_tree.h"

namespace vrn_xml {

// The XML declaration every written document begins with.
const std::string& XmlDeclaration();

// Appends CR LF, depth tabs, then the element with its attributes, its
// child elements (depth + 1) and its first text, or " />" when it has
// neither.
void WriteTreeElement(std::string& out, const XmlNode* element, int depth);

}  // namespace vrn_xml
