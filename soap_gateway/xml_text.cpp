/*
 * Escapes text for XML output and decodes XML character data. XmlEscape walks byte by byte: it
 * handles ASCII directly and uses ValidSequence either to copy a whole valid UTF-8 sequence or to
 * replace a single bad byte. XmlDecodeText copies text up to each '&' and replaces only references
 * it fully understands.
 */
#include "soap_gateway/xml_text.h"

#include <cstdint>

#include "platform/osl/utf8.h"

namespace {

// Length of the valid UTF-8 sequence at text[i] that encodes a character
// XML allows, 0 when there is none.
size_t ValidSequence(std::string_view text, size_t i, char32_t& code) {
  char32_t c = 0;
  const size_t length = DecodeUtf8(text, i, c);
  // DecodeUtf8 reports an invalid sequence with length 0. U+FFFE and U+FFFF decode fine, but XML
  // does not allow them, so they are rejected too.
  if (length == 0 || c == 0xFFFE || c == 0xFFFF) return 0;
  code = c;
  return length;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  // One eighth extra leaves room for a few entity expansions before the string has to grow.
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      switch (b) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': case '\n': case '\r': out += static_cast<char>(b); break;
        default: out += b < 0x20 ? '?' : static_cast<char>(b);
      }
      ++i;
      continue;
    }
    char32_t code = 0;
    size_t n = ValidSequence(text, i, code);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is consumed, so the next byte is tried as the start of a new sequence.
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string XmlDecodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t semi = text.find(';', i + 1);
    // A ';' more than 12 characters after the '&' does not end a reference; the '&' is copied and
    // scanning resumes after it.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    bool done = true;
    if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "amp") out += '&';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.size() >= 2 && name[0] == '#') {
      // Only a lowercase 'x' marks hex: "&#X41;" fails because 'X' is not a digit, and it stays
      // literal.
      bool hex = name[1] == 'x';
      std::string_view digits = name.substr(hex ? 2 : 1);
      uint32_t code = 0;
      done = !digits.empty();
      for (char c : digits) {
        int v = (c >= '0' && c <= '9') ? c - '0'
                : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
        // Checking before the multiply keeps code*16+15 within uint32_t. For "&#65;", code goes 6,
        // then 65, and "A" is appended.
        if (v < 0 || code > 0x10FFFF) {
          done = false;
          break;
        }
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(v);
      }
      if (done) AppendUtf8(out, code);
    } else {
      done = false;
    }
    if (done) {
      i = semi + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}
