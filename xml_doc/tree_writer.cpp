#include "xml_doc/tree_writer.h"

#include <algorithm>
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

// The output of a big document is written once, front to back, into
// huge pages (os_allocate_large).
XmlOutput::XmlOutput(size_t capacity) : data_(os_allocate_large(capacity)), capacity_(capacity) {}

void XmlOutput::Grow(size_t n) {
  const size_t capacity = std::max(capacity_ * 2, size_ + n);
  os_large_block data = os_allocate_large(capacity);
  std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {

// Writes the text escaped, a piece at a time in room for the most the
// piece can take (every escaped byte takes at most six), so that a long
// text never asks for six times its size at once.
void WriteEscapedText(XmlOutput& out, XmlText text, const EscapeTable& table) {
  constexpr size_t kPiece = 16384;
  constexpr size_t kMaxEscaped = 6;
  for (size_t at = 0; at < text.size; at += kPiece) {
    const XmlText piece{text.data + at, std::min(kPiece, text.size - at)};
    out.Advance(WriteEscaped(out.Room(kMaxEscaped * piece.size), piece, table));
  }
}

}  // namespace

void WriteTreeElement(XmlOutput& out, const XmlNode* element, int depth) {
  const XmlText name = element->value;
  const size_t tabs = static_cast<size_t>(depth > 0 ? depth : 0);
  char* p = out.Room(2 + tabs + 1 + name.size);
  p = Copy(p, "\r\n");
  std::memset(p, '\t', tabs);
  p += tabs;
  *p++ = '<';
  out.Advance(Copy(p, name.View()));
  for (const XmlAttribute* a = element->attributes; a; a = a->next) {
    p = out.Room(1 + a->name.size + 2);
    *p++ = ' ';
    p = Copy(p, a->name.View());
    out.Advance(Copy(p, "=\""));
    WriteEscapedText(out, a->value, kAttributeEscapes);
    out.Append("\"");
  }
  const XmlText* text = FirstText(element);
  const bool has_children = HasElementChild(element);
  if ((!text || text->empty()) && !has_children) {
    out.Append(" />");
    return;
  }
  out.Append(">");
  if (has_children) {
    for (const XmlNode* child = element->first_child; child; child = child->next) {
      if (child->type == kElementNode) WriteTreeElement(out, child, depth + 1);
    }
  }
  if (text) WriteEscapedText(out, *text, kTextEscapes);
  p = out.Room(2 + name.size + 1);
  p = Copy(p, "</");
  p = Copy(p, name.View());
  *p++ = '>';
  out.Advance(p);
}

void AppendTreeElement(std::string& out, const XmlNode* element, int depth) {
  XmlOutput bytes(4096);
  WriteTreeElement(bytes, element, depth);
  out += bytes.View();
}

const std::string& XmlDeclaration() {
  static const std::string declaration = std::string("<?") + "xml" + " " + "version" + "=" +
                                         "\"" + "1.0" + "\"" + " " + "encoding" + "=" + "\"" +
                                         "UTF-8" + "\"" + "?" + ">";
  return declaration;
}

}  // namespace vrn_xml
