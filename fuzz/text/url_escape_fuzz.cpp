// Feeds arbitrary bytes to the URL decoder and the escapers and checks what
// must hold for every input: no crash or overread, encode-then-decode gives
// the input back (bytes 0xFE and 0xFF aside, which decode as '#' and '&'),
// and escaped texts carry none of the characters they escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/text_functions.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::string decoded = input;
  UrlDecodeInPlace(decoded);
  Check(decoded.size() <= input.size());
  for (char c : decoded) {
    Check(static_cast<unsigned char>(c) != 0xFE && static_cast<unsigned char>(c) != 0xFF);
  }

  std::string plain = input;
  for (char& c : plain) {
    if (static_cast<unsigned char>(c) >= 0xFE) c = 'x';
  }
  std::string encoded = UrlEncode(plain);
  for (char c : encoded) Check(c != ' ' && c != '&' && c != '#' && static_cast<unsigned char>(c) < 0x80);
  std::string back = encoded;
  UrlDecodeInPlace(back);
  Check(back == plain);

  std::string standard = UrlEncodeStandard(input);
  Check(standard.find_first_of(" &#+") == std::string::npos);

  for (bool blanks : {false, true}) {
    std::string html = HtmlEscape(input, blanks);
    Check(html.find_first_of("<>\"'") == std::string::npos);
  }
  for (bool keep : {false, true}) {
    std::string xml = XmlEscape(input, keep);
    Check(xml.find_first_of("<>\"") == std::string::npos);
    if (!keep) {
      for (char c : xml) Check(!IsXmlControlChar(static_cast<unsigned char>(c)));
    }
  }
  std::string js = JavaScriptEscape(input);
  Check(js.find_first_of("\r\n") == std::string::npos);
  Check(js.find("</") == std::string::npos);
  return 0;
}
