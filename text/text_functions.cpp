/*
 * Small byte-string helpers: trimming blanks, case-blind comparison, number texts, character and
 * substring replacement, escaping for HTML, XML and JavaScript, and the system's own URL coding.
 * Each escape function builds a new string and swaps it into the argument; the copying forms wrap
 * the in-place ones. The URL coder writes '#' and '&' as "%FE" and "%FF" and blanks as '+'.
 * UrlDecodeInPlace reverses that, and UrlEncodeStandard rewrites those three into standard
 * percent-codes.
 */
#include "text/text_functions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/osl/strings.h"
#include "platform/toolkit/path.h"

// All-blank or empty input gives an empty string.
std::string TrimLeft(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Signed bytes as the original ordering has them, lowered without ever
    // handing a negative value to tolower.
    int ca = static_cast<signed char>(AsciiLower(a[i]));
    int cb = static_cast<signed char>(AsciiLower(b[i]));
    // Example: "a" against "B" compares 97 with 98 and returns -1; "ab" against "a" returns 1 from
    // the lengths.
    if (ca != cb) return ca - cb;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Goes through int64_t so values above INT32_MAX stay positive.
std::string UnsignedToString(uint32_t number) { return ItoA(static_cast<int64_t>(number)); }

std::string DoubleToString(double number) {
  // A whole number below 2^53 prints its digits under %.32g, which to_chars
  // writes many times faster; -0 and everything else take the printf path.
  constexpr double kExactIntegers = 9007199254740992.0;
  // 42.0 takes the fast path and gives "42"; -0.0 and 0.5 take snprintf and give "-0" and "0.5".
  if (std::trunc(number) == number && std::fabs(number) < kExactIntegers &&
      !(number == 0 && std::signbit(number))) {
    char digits[24];
    // Below 2^53 the value fits int64_t and needs at most 17 characters, well inside the buffer.
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(number));
    return std::string(digits, result.ptr);
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.32g", number);
  std::string text = buffer;
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string LowerCase(std::string_view text) { return ToLower(text); }
void LowerCaseInPlace(std::string& text) { ToLower2(text); }
std::string UpperCase(std::string_view text) { return ToUpper(text); }

void ToNativePathSeparators(std::string& path) {
  ReplaceChar('/', os_path::default_path_separator(), path);
}

bool IsWindows9x() { return false; }

void ReplaceChar(char from, char to, std::string& text) {
  for (char& c : text) {
    if (c == from) c = to;
  }
}

void ReplaceAll(std::string_view pattern, std::string_view replacement, std::string& text) {
  if (pattern.empty()) return;
  size_t pos = 0;
  // The search resumes after the inserted replacement, so replacing "a" with "aa" in "aa" ends at
  // "aaaa".
  while ((pos = text.find(pattern, pos)) != std::string::npos) {
    text.replace(pos, pattern.size(), replacement);
    pos += replacement.size();
  }
}

void HtmlEscapeInPlace(std::string& text, bool blanks) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&#39;"; break;
      case ' ':
        out += ' ';
        if (blanks) {
          // "a   b" with blanks gives "a &nbsp;&nbsp;b": the first blank stays and each following
          // one becomes an entity.
          while (i + 1 < text.size() && text[i + 1] == ' ') {
            out += "&nbsp;";
            ++i;
          }
        }
        break;
      default: out += c;
    }
  }
  text.swap(out);
}

std::string HtmlEscape(std::string_view text, bool blanks) {
  std::string copy(text);
  HtmlEscapeInPlace(copy, blanks);
  return copy;
}

bool IsXmlControlChar(unsigned char byte) {
  // Tab 0x09, LF 0x0A and CR 0x0D fall outside these ranges and are kept.
  return byte <= 0x08 || byte == 0x0B || byte == 0x0C || (byte >= 0x0E && byte <= 0x1F);
}

void XmlEscapeInPlace(std::string& text, bool keep_control) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (!keep_control && IsXmlControlChar(static_cast<unsigned char>(c))) {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
  text.swap(out);
}

std::string XmlEscape(std::string_view text, bool keep_control) {
  std::string copy(text);
  XmlEscapeInPlace(copy, keep_control);
  return copy;
}

void JavaScriptEscapeInPlace(std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    if (c == '"' || c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  // Runs after the backslash escaping, so the backslash inserted here is not doubled.
  ReplaceAll("</", "<\\u002f", out);
  text.swap(out);
}

std::string JavaScriptEscape(std::string_view text) {
  std::string copy(text);
  JavaScriptEscapeInPlace(copy);
  return copy;
}

namespace {

bool UrlEncodesByte(unsigned char b) {
  // '#', '&' and the blank are handled by the caller before this check; letters, digits and
  // unlisted punctuation such as '-', '.' and '@' pass unchanged.
  if (b < 0x20 || b >= 0x80) return true;
  switch (b) {
    case '!': case '"': case '$': case '%': case '\'': case '(': case ')':
    case '*': case '+': case '/': case ':': case '<': case '=': case '>':
    case '?': case '\\': case '^': case '{': case '|': case '}': case '~':
      return true;
    default:
      return false;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void UrlEncodeInPlace(std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    // '#' and '&' are checked first so they become "%FE" and "%FF" rather than "%23" and "%26":
    // "a&b c" gives "a%FFb+c".
    if (c == '#') {
      out += "%FE";
    } else if (c == '&') {
      out += "%FF";
    } else if (c == ' ') {
      out += '+';
    } else if (UrlEncodesByte(b)) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  text.swap(out);
}

std::string UrlEncode(std::string_view text) {
  std::string copy(text);
  UrlEncodeInPlace(copy);
  return copy;
}

void UrlDecodeInPlace(std::string& text) {
  // '+' is turned into a blank before decoding, so "%2B" still decodes to a literal '+'.
  ReplaceChar('+', ' ', text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 2 >= text.size()) {
      // Fewer than two characters follow: the rest of the text is dropped.
      break;
    }
    char h1 = text[i + 1], h2 = text[i + 2];
    // "%ff" and "%fe" are matched in either letter case.
    if (AsciiUpper(h1) == 'F' && AsciiUpper(h2) == 'F') {
      out += '&';
    } else if (AsciiUpper(h1) == 'F' && AsciiUpper(h2) == 'E') {
      out += '#';
    } else {
      int v1 = HexValue(h1), v2 = HexValue(h2);
      if (v1 < 0) {
        // Not a hexadecimal pair: the '%' stays as it is and the two
        // characters are read as ordinary text.
        out += '%';
        continue;
      }
      // Like a "%x" reading: one digit when the second is no hex digit.
      out += static_cast<char>(v2 < 0 ? v1 : v1 * 16 + v2);
    }
    i += 2;
  }
  // Raw 0xFF and 0xFE bytes in the input also end up as '&' and '#'.
  for (char& c : out) {
    if (static_cast<unsigned char>(c) == 0xFF) {
      c = '&';
    } else if (static_cast<unsigned char>(c) == 0xFE) {
      c = '#';
    }
  }
  text.swap(out);
}

// Rewrites the system codes: "a b&c" gives "a%20b%26c". A '+' in the input was already coded
// "%2B", so only blanks become "%20".
std::string UrlEncodeStandard(std::string_view text) {
  std::string out = UrlEncode(text);
  ReplaceAll("%FF", "%26", out);
  ReplaceAll("%FE", "%23", out);
  ReplaceAll("+", "%20", out);
  return out;
}
