#include "xml_doc/tree_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "xml_doc/xml_escape.h"

namespace vrn_xml {

namespace {

// What replaces a byte that cannot be copied as it is.
constexpr std::string_view kReplacements[] = {
    {},        // 0: copied as it is
    "&quot;",  // 1
    "&amp;",   // 2
    "&lt;",    // 3
    "&gt;",    // 4
    "&#9;",    // 5
    "&#10;",   // 6
    "&#13;",   // 7
    " ",       // 8: a control byte
};

// Which bytes the writer cannot copy as they are, per part of the file: an
// index into kReplacements. Beyond the four escaped characters (what
// EscapeXmlText escapes, without its keep-control flag), a reader
// normalises a carriage return in text to a line feed, and tab, line feed
// and carriage return in an attribute value to blanks: those are written
// as character references, so that they read back as they were. Names
// need no table: a name of the tree is an XML name, which holds none of
// these bytes.
using EscapeTable = std::array<uint8_t, 256>;

EscapeTable MakeEscapeTable(bool attribute) {
  EscapeTable table{};
  for (int c = 0; c < 0x20; ++c) {
    if (IsXmlForbiddenChar(static_cast<unsigned char>(c))) table[c] = 8;
  }
  table['"'] = 1;
  table['&'] = 2;
  table['<'] = 3;
  table['>'] = 4;
  table['\r'] = 7;
  if (attribute) {
    table['\t'] = 5;
    table['\n'] = 6;
  }
  return table;
}

const EscapeTable kTextEscapes = MakeEscapeTable(false);
const EscapeTable kAttributeEscapes = MakeEscapeTable(true);

size_t EscapedSize(XmlText text, const EscapeTable& table) {
  size_t size = text.size;
  for (size_t i = 0; i < text.size; ++i) {
    const uint8_t kind = table[static_cast<unsigned char>(text.data[i])];
    if (kind) size += kReplacements[kind].size() - 1;
  }
  return size;
}

char* Copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WriteEscaped(char* out, XmlText text, const EscapeTable& table) {
  const char* p = text.data;
  const char* end = p + text.size;
  while (p < end) {
    const char* run = p;
    while (run < end && !table[static_cast<unsigned char>(*run)]) ++run;
    out = Copy(out, std::string_view(p, static_cast<size_t>(run - p)));
    if (run == end) break;
    out = Copy(out, kReplacements[table[static_cast<unsigned char>(*run)]]);
    p = run + 1;
  }
  return out;
}

// The text that is written: that of the first text node; later ones are not.
const XmlText* FirstText(const XmlNode* element) {
  for (const XmlNode* child = element->first_child; child; child = child->next) {
    if (child->type == kTextNode) return &child->value;
  }
  return nullptr;
}

bool HasElementChild(const XmlNode* element) {
  for (const XmlNode* child = element->first_child; child; child = child->next) {
    if (child->type == kElementNode) return true;
  }
  return false;
}

}  // namespace

size_t TreeElementSize(const XmlNode* element, int depth) {
  const size_t name = element->value.size;
  size_t size = 2 + static_cast<size_t>(depth > 0 ? depth : 0) + 1 + name;
  for (const XmlAttribute* a = element->attributes; a; a = a->next) {
    size += 1 + a->name.size + 2 + EscapedSize(a->value, kAttributeEscapes) + 1;
  }
  const XmlText* text = FirstText(element);
  const bool has_children = HasElementChild(element);
  if ((!text || text->empty()) && !has_children) return size + 3;
  size += 1;
  if (has_children) {
    for (const XmlNode* child = element->first_child; child; child = child->next) {
      if (child->type == kElementNode) size += TreeElementSize(child, depth + 1);
    }
  }
  if (text) size += EscapedSize(*text, kTextEscapes);
  return size + 2 + name + 1;
}

char* WriteTreeElement(char* out, const XmlNode* element, int depth) {
  out = Copy(out, "\r\n");
  const size_t tabs = static_cast<size_t>(depth > 0 ? depth : 0);
  std::memset(out, '\t', tabs);
  out += tabs;
  *out++ = '<';
  out = Copy(out, element->value.View());
  for (const XmlAttribute* a = element->attributes; a; a = a->next) {
    *out++ = ' ';
    out = Copy(out, a->name.View());
    out = Copy(out, "=\"");
    out = WriteEscaped(out, a->value, kAttributeEscapes);
    *out++ = '"';
  }
  const XmlText* text = FirstText(element);
  const bool has_children = HasElementChild(element);
  if ((!text || text->empty()) && !has_children) return Copy(out, " />");
  *out++ = '>';
  if (has_children) {
    for (const XmlNode* child = element->first_child; child; child = child->next) {
      if (child->type == kElementNode) out = WriteTreeElement(out, child, depth + 1);
    }
  }
  if (text) out = WriteEscaped(out, *text, kTextEscapes);
  out = Copy(out, "</");
  out = Copy(out, element->value.View());
  *out++ = '>';
  return out;
}

void AppendTreeElement(std::string& out, const XmlNode* element, int depth) {
  const size_t at = out.size();
  out.resize(at + TreeElementSize(element, depth));
  WriteTreeElement(out.data() + at, element, depth);
}

const std::string& XmlDeclaration() {
  static const std::string declaration = std::string("<?") + "xml" + " " + "version" + "=" +
                                         "\"" + "1.0" + "\"" + " " + "encoding" + "=" + "\"" +
                                         "UTF-8" + "\"" + "?" + ">";
  return declaration;
}

}  // namespace vrn_xml
