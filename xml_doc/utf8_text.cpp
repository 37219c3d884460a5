/*
 * Moves text between the UTF-8 kept in the document's arena and the UTF-16 the XML library uses.
 * StoreCheckedText copies a setter's text into the arena, taking an ASCII fast path and otherwise
 * validating the rest in CopyChecked. CopyChecked only keeps or shrinks bytes, so one allocation
 * of the input's size suffices. Utf8Size and Utf16ToUtf8 measure and encode library strings, and
 * ToUtf8 sizes a buffer by MaxUtf8Size and then trims it. Widen turns already checked UTF-8 back
 * into UTF-16.
 */
#include "xml_doc/utf8_text.h"

#include <xercesc/util/XMLString.hpp>

#include <cstring>

#include "platform/osl/utf8.h"
#include "xml_doc/xml_escape.h"

using namespace xercesc;

namespace vrn_xml {

namespace {

// Copies the checked rest of a text from p to dest (see StoreCheckedText).
void CopyChecked(const unsigned char* p, const unsigned char* end, char*& dest) {
  while (p < end) {
    const unsigned char* at = p;
    unsigned char c = *p++;
    if (c < 0x80) {
      *dest++ = IsXmlForbiddenChar(c) ? ' ' : static_cast<char>(c);
      continue;
    }
    int extra;
    char32_t cp, min;
    // min rejects overlong forms: the two bytes 0xC0 0x80 decode to 0, which is below 0x80, and
    // throw.
    if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      // A continuation byte or a byte 0xF8-0xFF in lead position is refused.
      throw Utf8Error();
    }
    if (end - p < extra) throw Utf8Error();
    for (int i = 0; i < extra; ++i) {
      unsigned char n = *p++;
      if ((n & 0xC0) != 0x80) throw Utf8Error();
      cp = (cp << 6) | (n & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw Utf8Error();
    // Three input bytes become one blank, so the output can end shorter than the input.
    if (cp == 0xFFFE || cp == 0xFFFF) {
      *dest++ = ' ';
    } else {
      std::memcpy(dest, at, static_cast<size_t>(p - at));
      dest += p - at;
    }
  }
}

}  // namespace

XmlText StoreCheckedText(XmlDocument& document, std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  // The common case: printable ASCII only, stored as it is.
  while (p < end && *p >= 0x20 && *p < 0x80) ++p;
  if (p == end) return document.CopyText(text);
  // Nothing grows: a blank replaces a byte, or the three bytes of U+FFFE
  // or U+FFFF.
  char* out = document.arena.AllocateChars(text.size());
  std::memcpy(out, text.data(), static_cast<size_t>(p - begin));
  char* dest = out + (p - begin);
  try {
    CopyChecked(p, end, dest);
  } catch (...) {
    // The partly written buffer goes back to the arena before the Utf8Error propagates.
    document.arena.Release(out);
    throw;
  }
  // Gives back the unused tail: a 10-byte input holding one U+FFFF ends at 8 bytes, releasing 2.
  document.arena.Release(dest);  // what blanks saved
  return {out, static_cast<size_t>(dest - out)};
}

size_t Utf8Size(const XMLCh* text, size_t length) {
  size_t size = 0;
  for (size_t i = 0; i < length; ++i) {
    const XMLCh c = text[i];
    if (c < 0x80) {
      size += 1;
    } else if (c < 0x800) {
      size += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
               text[i + 1] <= 0xDFFF) {
      // A surrogate pair is one code point above U+FFFF and takes four bytes; both units are
      // consumed.
      size += 4;
      ++i;
    } else {
      size += 3;  // a lone surrogate too, as U+FFFD
    }
  }
  return size;
}

size_t Utf16ToUtf8(char* out, const XMLCh* text, size_t length) {
  char* dest = out;
  size_t i = 0;
  while (i < length) {
    // ASCII runs are copied unit by unit.
    while (i < length && text[i] < 0x80) *dest++ = static_cast<char>(text[i++]);
    if (i == length) break;
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    ++i;
    char bytes[4];
    const size_t n = EncodeUtf8(cp, bytes);  // a lone surrogate is written as U+FFFD
    std::memcpy(dest, bytes, n);
    dest += n;
  }
  return static_cast<size_t>(dest - out);
}

std::string ToUtf8(const XMLCh* text) {
  std::string out;
  if (!text) return out;
  const size_t length = XMLString::stringLen(text);
  // Three bytes per unit is enough, because a pair takes two units but only four bytes.
  out.resize(MaxUtf8Size(length));
  out.resize(Utf16ToUtf8(out.data(), text, length));
  return out;
}

std::u16string Widen(std::string_view text) {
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
      // Nothing checks bounds or continuation bytes here, so the input must be StoreCheckedText's
      // output.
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
      // 0x1F600 - 0x10000 = 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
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
