#include "xml_doc/utf8_text.h"

#include <xercesc/util/XMLString.hpp>

#include "platform/osl/utf8.h"
#include "xml_doc/xml_escape.h"

using namespace xercesc;

namespace vrn_xml {

std::string ForTree(const std::string& text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  // The common case: printable ASCII only, stored as it is.
  while (p < end && *p >= 0x20 && *p < 0x80) ++p;
  if (p == end) return text;
  std::string out(text, 0, static_cast<size_t>(p - begin));
  out.reserve(text.size());
  while (p < end) {
    const unsigned char* at = p;
    unsigned char c = *p++;
    if (c < 0x80) {
      out.push_back(IsXmlForbiddenChar(c) ? ' ' : static_cast<char>(c));
      continue;
    }
    int extra;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      throw Utf8Error();
    }
    if (end - p < extra) throw Utf8Error();
    for (int i = 0; i < extra; ++i) {
      unsigned char n = *p++;
      if ((n & 0xC0) != 0x80) throw Utf8Error();
      cp = (cp << 6) | (n & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw Utf8Error();
    if (cp == 0xFFFE || cp == 0xFFFF) {
      out.push_back(' ');
    } else {
      out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(p - at));
    }
  }
  return out;
}

void AppendUtf16AsUtf8(std::string& out, const XMLCh* text, size_t length) {
  size_t i = 0;
  // ASCII runs go in one piece.
  while (i < length) {
    size_t run = i;
    while (run < length && text[run] < 0x80) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      char* dest = out.data() + at;
      for (size_t k = i; k < run; ++k) *dest++ = static_cast<char>(text[k]);
      i = run;
      if (i == length) break;
    }
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    ++i;
    AppendUtf8(out, cp);  // a lone surrogate is written as U+FFFD
  }
}

std::string ToUtf8(const XMLCh* text) {
  std::string out;
  if (text) AppendUtf16AsUtf8(out, text, XMLString::stringLen(text));
  return out;
}

std::u16string Widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p++;
    char32_t cp;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = (c & 0x1F) << 6 | (p[0] & 0x3F);
      p += 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = (c & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else {
      cp = (c & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace vrn_xml
