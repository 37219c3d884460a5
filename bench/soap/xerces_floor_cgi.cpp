// The floor of any CGI program on this XML library: read the body, start
// the library, parse the body from memory with namespaces (no
// validation), and write a fixed SOAP answer. Used as the second
// throughput floor: what the gateway costs beyond it is its own work.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

int main() {
  const char* length = std::getenv("CONTENT_LENGTH");
  long want = length ? std::strtol(length, nullptr, 10) : 0;
  std::string body;
  char buffer[65536];
  while (want > 0) {
    ssize_t n = read(0, buffer, want < static_cast<long>(sizeof buffer) ? want : sizeof buffer);
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
    want -= n;
  }
  bool parsed = false;
  try {
    xercesc::XMLPlatformUtils::Initialize();
    xercesc::XercesDOMParser parser;
    xercesc::HandlerBase handler;  // throws on every report
    parser.setErrorHandler(&handler);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(true);
    parser.setCreateEntityReferenceNodes(true);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), "SoapMessage",
                                      false);
    source.setCopyBufToStream(false);
    parser.parse(source);
    parsed = parser.getDocument() != nullptr && parser.getDocument()->getDocumentElement() != nullptr;
  } catch (...) {
  }
  static const char ok[] =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ok/></SOAP-ENV:Body>"
      "</SOAP-ENV:Envelope>\r\n";
  static const char bad[] =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><bad/></SOAP-ENV:Body>"
      "</SOAP-ENV:Envelope>\r\n";
  const char* text = parsed ? ok : bad;
  size_t size = parsed ? sizeof ok - 1 : sizeof bad - 1;
  std::string answer = "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(size) +
                       "\r\n\r\n" + std::string(text, size);
  return write(1, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 1;
}
