// Small byte-string functions shared by the settings library and its users:
// trimming, case handling, number texts, replacement, escaping for HTML, XML
// and JavaScript, and the system's own URL coding of request parameters.
// Nothing here logs or throws; every input passes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string TrimLeft(std::string_view text);   // leading ' ' only
std::string TrimRight(std::string_view text);  // trailing ' ' only

// Byte-wise comparison after lower-casing 'A'-'Z'. Bytes 0x80-0xFF count as
// negative (signed char), so they sort before every ASCII byte. At the first
// difference: lowered a minus lowered b; else length of a minus length of b.
int CompareNoCase(std::string_view a, std::string_view b);

std::string UnsignedToString(uint32_t number);
// Up to 32 significant digits, shortest of fixed and exponent notation,
// no trailing zeros and no trailing '.'.
std::string DoubleToString(double number);

std::string LowerCase(std::string_view text);
void LowerCaseInPlace(std::string& text);
std::string UpperCase(std::string_view text);

// Every '/' becomes the operating system's separator.
void ToNativePathSeparators(std::string& path);
// Never true here: the tool set does not run on the Windows 9x family.
bool IsWindows9x();

void ReplaceChar(char from, char to, std::string& text);
// Replaces every occurrence of pattern; the search goes on after each
// inserted replacement, so it is never replaced again. Empty pattern: no-op.
void ReplaceAll(std::string_view pattern, std::string_view replacement, std::string& text);

// '"', '&', '<', '>' and the apostrophe become entities. With blanks true,
// every blank that follows a blank becomes "&nbsp;".
void HtmlEscapeInPlace(std::string& text, bool blanks = false);
std::string HtmlEscape(std::string_view text, bool blanks = false);

// '"', '&', '<', '>' and the apostrophe become entities; unless keep_control,
// control bytes other than tab, LF and CR become blanks.
bool IsXmlControlChar(unsigned char byte);
void XmlEscapeInPlace(std::string& text, bool keep_control = false);
std::string XmlEscape(std::string_view text, bool keep_control = false);

// For a JavaScript string literal: drops CR and LF, puts a backslash before
// '"', '\'' and '\\', and writes "</" as "<\u002f".
void JavaScriptEscapeInPlace(std::string& text);
std::string JavaScriptEscape(std::string_view text);

// The system's own URL coding: '#' is "%FE", '&' is "%FF", a blank is '+'.
void UrlEncodeInPlace(std::string& text);
std::string UrlEncode(std::string_view text);
void UrlDecodeInPlace(std::string& text);
// Standard percent-encoding of the same character set, blanks as "%20".
std::string UrlEncodeStandard(std::string_view text);
