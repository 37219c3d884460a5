// The two answers of the gateway: a SOAP response built from the Quillex
// server's reply, or a SOAP fault; each with its CGI header lines.
#pragma once

#include <string>

#include "soap_gateway/cgi_io.h"

#include "soap_gateway/soap_fault.h"

// Writes the response for tag from the server's reply; a reply without
// its expected elements, or an error reply, is thrown as a server fault
// (nothing is written then).
void WriteSoapResponse(const std::string& tag, const std::string& reply, CCgiOutput& out);

// Writes the fault answer; its texts are XML-escaped.
void WriteSoapFault(const CQxSoapFault& fault, CCgiOutput& out);

// The text between the first "<name>" and the first "</name>" of reply;
// "" when either is missing; to the end of the reply when the end tag comes
// before the start tag.
std::string ExtractReplyElement(const std::string& reply, const std::string& name);
