// The request road: one CGI request in, exactly one SOAP answer out.
#pragma once

#include "soap_gateway/cgi_io.h"

// Reads the request from in (the CGI variables come from CCgiEnvironment),
// forwards it to the Quillex server and writes the response or the fault
// to out. Never lets an exception out.
void RunSoapGateway(CCgiInput& in, CCgiOutput& out);
