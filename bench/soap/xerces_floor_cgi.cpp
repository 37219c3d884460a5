// The floor of any gateway on this XML library that talks to the Quillex
// server: read the body, start the library, parse the body from memory
// with namespaces (no validation), send the server the same frame the
// gateway sends (script name, request text, environment block, each after
// its length field), read the server's reply to its end, and write it
// inside a fixed SOAP envelope. The request text, which the gateway
// derives from the body, is given whole in VRN_FLOOR_REQUEST_TEXT. Used as
// the second throughput floor: what the gateway costs beyond it is its
// own work (the request's reading and the answer's writing).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace {

// A length field of `width` bytes: the decimal digits, then NUL bytes
// (`zeros`: leading zeros instead).
std::string Field(size_t value, size_t width, bool zeros) {
  std::string digits = std::to_string(value);
  if (zeros) return std::string(width - digits.size(), '0') + digits;
  digits.resize(width, '\0');
  return digits;
}

// The one exchange with the server at ZTL_VRN_QX_HOST (a dotted address)
// and ZTL_VRN_QX_PORT; the reply, or "" when it fails.
std::string Exchange() {
  const char* host = std::getenv("ZTL_VRN_QX_HOST");
  const char* port = std::getenv("ZTL_VRN_QX_PORT");
  const char* text = std::getenv("VRN_FLOOR_REQUEST_TEXT");
  const char* script = std::getenv("SCRIPT_NAME");
  if (!host || !port || !text || !script) return "";
  // The variables the gateway passes on, in its order.
  std::string env;
  for (const char* name : {"REMOTE_ADDR", "REMOTE_HOST", "REMOTE_USER", "REMOTE_PASSWORD", "HTTP_USER_AGENT",
                           "HTTP_ACCEPT_LANGUAGE", "SERVER_SOFTWARE", "ZTL_VRN_QX_SPECIAL_VARIABLE"}) {
    if (const char* value = std::getenv(name)) env.append(name).append("=").append(value).push_back('\0');
  }
  const std::string request_text(text);
  const std::string script_name(script);
  std::string frame = Field(script_name.size(), 2, false) + script_name + Field(request_text.size(), 12, false) +
                      request_text + Field(env.size(), 8, true) + env;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return "";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
  std::string reply;
  if (::inet_pton(AF_INET, host, &address.sin_addr) == 1 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    linger no_linger{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
    size_t sent = 0;
    while (sent < frame.size()) {
      ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char chunk[16384];
    ssize_t n;
    while (sent == frame.size() && (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) reply.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return reply;
}

}  // namespace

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
  static const char head[] =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>";
  static const char tail[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
  const std::string reply = parsed ? Exchange() : std::string();
  const std::string answer_body = std::string(head) + (reply.empty() ? std::string("<bad/>") : reply) + tail;
  std::string answer = "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(answer_body.size()) +
                       "\r\n\r\n" + answer_body;
  return write(1, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 1;
}
