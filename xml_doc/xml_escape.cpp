/*
 * Escapes text for XML and reverses it, both in place: each function rewrites the text into a new
 * string and swaps it in, and GetEscapedXmlText and GetUnescapedXmlText run them on a copy.
 */
#include "xml_doc/xml_escape.h"

#include <string_view>

#include "text/text_functions.h"

bool IsXmlForbiddenChar(unsigned char c) { return IsXmlControlChar(c); }

void EscapeXmlText(std::string& text, bool keep_control) {
  // A first pass sizes the output: each entity adds its length minus one, so '"' adds 5 bytes and
  // '<' adds 3.
  size_t extra = 0;
  bool control = false;
  for (char c : text) {
    switch (c) {
      case '"': extra += 5; break;
      case '&': extra += 4; break;
      case '<': case '>': extra += 3; break;
      default: control = control || IsXmlForbiddenChar(static_cast<unsigned char>(c));
    }
  }
  // When nothing needs replacing, the text stays as it is and no string is allocated.
  if (extra == 0 && (keep_control || !control)) return;
  std::string out;
  out.reserve(text.size() + extra);
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        out += (!keep_control && IsXmlForbiddenChar(static_cast<unsigned char>(c))) ? ' ' : c;
    }
  }
  text.swap(out);
}

void UnescapeXmlText(std::string& text) {
  // Without an '&' no entity can occur, so the text is returned unchanged.
  if (text.find('&') == std::string::npos) return;
  static const struct {
    std::string_view entity;
    char c;
  } kEntities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        // compare clips at the end of the text, so an '&' near the end simply fails to match;
        // "&amp;lt;" matches &amp; and skips 5 bytes, leaving "lt;" as plain text.
        if (text.compare(i, e.entity.size(), e.entity) == 0) {
          out += e.c;
          i += e.entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  text.swap(out);
}

std::string GetEscapedXmlText(const std::string& text, bool keep_control) {
  std::string copy = text;
  EscapeXmlText(copy, keep_control);
  return copy;
}

std::string GetUnescapedXmlText(const std::string& text) {
  std::string copy = text;
  UnescapeXmlText(copy);
  return copy;
}
