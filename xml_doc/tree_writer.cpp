#include "xml_doc/tree_writer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "xml_doc/xml_escape.h"

namespace vrn_xml {

namespace {

// Which bytes the writer cannot copy as they are, per part of the file.
// Beyond the four escaped characters, a reader normalises a carriage return
// in text to a line feed, and tab, line feed and carriage return in an
// attribute value to blanks: those are written as character references, so
// that they read back as they were.
enum class XmlPart { kName, kText, kAttribute };

using EscapeTable = std::array<std::array<bool, 256>, 3>;

EscapeTable MakeEscapeTable() {
  EscapeTable special{};
  for (auto& table : special) {
    for (int c = 0; c < 0x20; ++c) table[c] = IsXmlForbiddenChar(static_cast<unsigned char>(c));
    table['"'] = table['&'] = table['<'] = table['>'] = true;
  }
  special[static_cast<int>(XmlPart::kText)]['\r'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\t'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\n'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\r'] = true;
  return special;
}

// Appends the UTF-8 text escaped as EscapeXmlText does (without the
// keep-control flag), in one pass, plus the character references above.
void AppendEscaped(std::string& out, XmlText text, XmlPart part) {
  static const EscapeTable kEscape = MakeEscapeTable();
  const auto& special = kEscape[static_cast<int>(part)];
  const char* p = text.data;
  const char* end = p + text.size;
  while (p < end) {
    const char* run = p;
    while (run < end && !special[static_cast<unsigned char>(*run)]) ++run;
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    switch (*run) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += ' ';  // a control byte
    }
    p = run + 1;
  }
}

}  // namespace

void WriteTreeElement(std::string& out, const XmlNode* element, int depth) {
  out += "\r\n";
  out.append(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
  out += '<';
  AppendEscaped(out, element->value, XmlPart::kName);
  // Attributes in name order: byte order of the UTF-8 names is code point
  // order. A document read from a file written here is in order already.
  auto write_attribute = [&out](const XmlAttribute& a) {
    out += ' ';
    AppendEscaped(out, a.name, XmlPart::kName);
    out += "=\"";
    AppendEscaped(out, a.value, XmlPart::kAttribute);
    out += '"';
  };
  auto by_name = [](const XmlAttribute* x, const XmlAttribute* y) {
    return x->name.View() < y->name.View();
  };
  bool sorted = true;
  for (const XmlAttribute* a = element->attributes; a && a->next && sorted; a = a->next) {
    sorted = !by_name(a->next, a);
  }
  if (sorted) {
    for (const XmlAttribute* a = element->attributes; a; a = a->next) write_attribute(*a);
  } else {
    std::vector<const XmlAttribute*> attributes;
    for (const XmlAttribute* a = element->attributes; a; a = a->next) attributes.push_back(a);
    std::stable_sort(attributes.begin(), attributes.end(), by_name);
    for (const XmlAttribute* a : attributes) write_attribute(*a);
  }
  // The text is that of the first text node; later ones are not written.
  const XmlText* text = nullptr;
  bool has_children = false;
  for (const XmlNode* child = element->first_child; child; child = child->next) {
    if (child->type == kElementNode) {
      has_children = true;
    } else if (child->type == kTextNode && !text) {
      text = &child->value;
    }
  }
  if ((!text || text->empty()) && !has_children) {
    out += " />";
    return;
  }
  out += '>';
  if (has_children) {
    for (const XmlNode* child = element->first_child; child; child = child->next) {
      if (child->type == kElementNode) WriteTreeElement(out, child, depth + 1);
    }
  }
  if (text) AppendEscaped(out, *text, XmlPart::kText);
  out += "</";
  AppendEscaped(out, element->value, XmlPart::kName);
  out += '>';
}

const std::string& XmlDeclaration() {
  static const std::string declaration = std::string("<?") + "xml" + " " + "version" + "=" +
                                         "\"" + "1.0" + "\"" + " " + "encoding" + "=" + "\"" +
                                         "UTF-8" + "\"" + "?" + ">";
  return declaration;
}

}  // namespace vrn_xml
