/*
 * Turns the server's reply into the gateway's HTTP answer. WriteSoapResponse looks for qx_root,
 * params and requesttype in that order. It throws a CQxSoapFault when an element is missing or the
 * reply is an "error" reply, and otherwise wraps the qx_root content in a SOAP envelope.
 * WriteSoapFault renders such a fault as a SOAP Fault with escaped texts. Both pass the finished
 * body to WriteAnswer, which adds the header lines and writes once, so a thrown fault leaves the
 * output untouched for the caller's fault answer.
 */
#include "soap_gateway/soap_writer.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "soap_gateway/soap_request.h"
#include "soap_gateway/xml_text.h"

namespace {

const char* const kCrLf = "\r\n";

// Content-Length is body.size(), the byte count of the UTF-8 body, not a character count; the
// blank line after it ends the header block.
void WriteAnswer(const std::string& body, CCgiOutput& out) {
  std::string headers = "Content-Type: text/xml; charset=\"utf-8\"\r\n";
  headers += "Content-Length: " + std::to_string(body.size()) + kCrLf;
  headers += kCrLf;
  // Nothing is left to tell anyone when the web server has gone.
  (void)out.Write({headers, body});
}

// atol's reading, held to the 32-bit range.
int32_t ToInt32(const std::string& text) {
  // Reading stops at the first non-digit and text without digits gives 0, so "abc" yields 0 and
  // "17x" yields 17; values outside int32 are clamped to its limits.
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

}  // namespace

std::string ExtractReplyElement(const std::string& reply, const std::string& name) {
  std::string open = "<" + name + ">";
  std::string close = "</" + name + ">";
  size_t start = reply.find(open);
  size_t end = reply.find(close);
  // Both tags are searched from the start of the reply independently, and only an exact "<name>"
  // matches, so "<ab>" does not open element "a".
  if (start == std::string::npos || end == std::string::npos) return "";
  start += open.size();
  if (end < start) return reply.substr(start);
  return reply.substr(start, end - start);
}

void WriteSoapResponse(const std::string& tag, const std::string& reply, CCgiOutput& out) {
  // Each search starts after the previous tag's text (9 characters for "<qx_root>", 8 for
  // "<params>"), so the tags must come in this order; "<params/>" is not "<params>".
  size_t root = reply.find("<qx_root>");
  size_t params = root == std::string::npos ? root : reply.find("<params>", root + 9);
  size_t type = params == std::string::npos ? params : reply.find("<requesttype>", params + 8);
  if (type == std::string::npos)
    throw CQxSoapFault(CQxSoapFault::kServer, "Request Error", -1, "Veron Quillex not available");

  // 13 is the length of "<requesttype>"; without a closing tag the type runs to the end of the
  // reply.
  size_t typeStart = type + 13;
  size_t typeEnd = reply.find("</requesttype>", typeStart);
  std::string requestType =
      typeEnd == std::string::npos ? reply.substr(typeStart) : reply.substr(typeStart, typeEnd - typeStart);
  // Only the exact lowercase "error" takes this path; "Error" is passed on as a normal response.
  if (requestType == "error") {
    // The server's error string is XML text; the fault holds it as plain
    // text and the fault writer escapes it again.
    throw CQxSoapFault(CQxSoapFault::kServer, "Request Error", ToInt32(ExtractReplyElement(reply, "errorno")),
                       XmlDecodeText(ExtractReplyElement(reply, "errorstring")));
  }

  // Runs from the first <qx_root> to the first </qx_root>, so it includes the params and
  // requesttype elements; with no closing tag it is empty and the envelope is still written.
  std::string content = ExtractReplyElement(reply, "qx_root");
  std::string body;
  body.reserve(content.size() + 512);
  body += "<?xml version='1.0' encoding='UTF-8'?>\r\n";
  body += "<SOAP-ENV:Envelope\r\n";
  body += std::string("xmlns:SOAP-ENV=\"") + kSoapEnvelopeNamespace + "\"\r\n";
  body += std::string("SOAP-ENV:encodingStyle=\"") + kSoapEncodingNamespace + "\">\r\n";
  body += "<SOAP-ENV:Body>\r\n";
  body += "\t<" + tag + " xmlns=\"" + ResponseNamespace() + "\">\r\n";
  body += content;
  body += kCrLf;
  body += "\t</" + tag + ">\r\n";
  body += "</SOAP-ENV:Body>\r\n";
  body += "</SOAP-ENV:Envelope>\r\n";
  WriteAnswer(body, out);
}

void WriteSoapFault(const CQxSoapFault& fault, CCgiOutput& out) {
  // Any kind other than kServer is reported as a client fault.
  std::string code = fault.m_kind == CQxSoapFault::kServer ? "SOAP-ENV:Server" : "SOAP-ENV:Client";
  std::string message = XmlEscape(fault.m_message);
  std::string text = XmlEscape(fault.m_errorText);
  std::string body;
  body += "<?xml version='1.0' encoding='UTF-8'?>\r\n";
  body += std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kSoapEnvelopeNamespace + "\">\r\n";
  body += " <SOAP-ENV:Body>\r\n";
  body += "  <SOAP-ENV:Fault>\r\n";
  body += "   <faultcode>" + code + "</faultcode>\r\n";
  // The ": " separator is written even for an empty error text.
  body += "   <faultstring>" + message + ": " + text + "</faultstring>\r\n";
  body += "   <detail>\r\n";
  body += "    <vrn:fault xmlns:vrn=\"" + XmlEscape(ResponseNamespace()) + "\">\r\n";
  body += "     <errorno>" + std::to_string(fault.m_errorNumber) + "</errorno>\r\n";
  body += "     <errorstring>" + text + "</errorstring>\r\n";
  body += "    </vrn:fault>\r\n";
  body += "   </detail>\r\n";
  body += "  </SOAP-ENV:Fault>\r\n";
  body += " </SOAP-ENV:Body>\r\n";
  body += "</SOAP-ENV:Envelope>\r\n";
  WriteAnswer(body, out);
}
