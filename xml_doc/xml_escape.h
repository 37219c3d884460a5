// Escaping and unescaping of text for XML, as the wrapper's callers use it.
#pragma once

#include <string>

// The characters the writer turns into blanks: 0x00-0x08, 0x0B, 0x0C,
// 0x0E-0x1F.
bool IsXmlForbiddenChar(unsigned char c);
// In place, one pass: '"' -> &quot;, '&' -> &amp;, '<' -> &lt;, '>' -> &gt;;
// the apostrophe stays; without keep_control the forbidden characters
// become blanks. Bytes 0x80 and above are unchanged.
void EscapeXmlText(std::string& text, bool keep_control = false);
// In place: &quot; &lt; &gt; &amp; become their characters, in one pass
// (&amp;lt; gives &lt;).
void UnescapeXmlText(std::string& text);
// EscapeXmlText on a copy.
std::string GetEscapedXmlText(const std::string& text, bool keep_control = false);
// UnescapeXmlText on a copy.
std::string GetUnescapedXmlText(const std::string& text);
