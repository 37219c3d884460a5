/*
 * Runs one CGI request end to end. It reads the body, parses the SOAP envelope into the server
 * request text, routes and exchanges it with the Quillex server, and writes the SOAP response. A
 * throw from any of these steps becomes a SOAP fault written to out.
 */
#include "soap_gateway/soap_gateway.h"

#include <algorithm>
#include <utility>

#include "soap_gateway/cgi_environment.h"
#include "soap_gateway/cgi_request.h"
#include "soap_gateway/server_link.h"
#include "soap_gateway/soap_fault.h"
#include "soap_gateway/soap_request.h"
#include "soap_gateway/soap_writer.h"

void RunSoapGateway(CCgiInput& in, CCgiOutput& out, CCgiOutput& errorLog) {
  std::string body;
  std::string tag;
  std::string requestText;
  std::string reply;
  CServerLink link(&errorLog);
  try {
    ReadCgiRequest(body, in);
    // Nested values are coded again at every level: bound the request text
    // by a multiple of the body limit.
    std::string instance = GetGatewayInstanceName();
    // A body limit of 1000 bytes allows 4000 bytes of text, but never less than
    // kDefaultMaxRequestTextBytes.
    size_t textLimit = std::max<size_t>(kDefaultMaxRequestTextBytes,
                                        4 * static_cast<size_t>(GetMaxRequestBytes(instance)));
    size_t maxElements = static_cast<size_t>(GetMaxElements(instance));
    ParseSoapRequest(std::move(body), tag, requestText, textLimit, maxElements);
    uint16_t port = ResolveServerPort(instance);
    std::string host = ResolveServerHost(instance, requestText);
    link.Connect(host, port);
    link.SendRequest(requestText);
    link.ReceiveReply(reply);
    WriteSoapResponse(tag, reply, out);
  } catch (const CQxSoapFault& fault) {
    // A failure while writing the fault is swallowed, so no exception leaves the gateway.
    try {
      WriteSoapFault(fault, out);
    } catch (...) {
    }
  } catch (...) {
    try {
      WriteSoapFault(CQxSoapFault(CQxSoapFault::kServer, "SOAP GW Unhandled exception", 0, ""), out);
    } catch (...) {
    }
  }
}
