// The request road: one CGI request in, exactly one SOAP answer out.
#pragma once

#include "soap_gateway/cgi_io.h"

// Reads the request from in (the CGI variables come from CCgiEnvironment),
// forwards it to the Quillex server and writes the response or the fault
// to out. What the client is not told of a failure to reach the server
// (its host, port and the reason) goes as one line to errorLog, the web
// server's error log. Never lets an exception out.
void RunSoapGateway(CCgiInput& in, CCgiOutput& out, CCgiOutput& errorLog);
