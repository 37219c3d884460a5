// ztl-vrn-qx-soapgw: the CGI program between a web server and the Quillex
// server. One request per process; always exits with 0.
#include <csignal>

#include "platform/net/tcp_socket.h"
#include "soap_gateway/cgi_io.h"
#include "soap_gateway/soap_gateway.h"

int main(int, char**) {
#if defined(VRN_SOAP_FULLY_STATIC)
  // A static C library cannot load the system's resolver modules.
  os_set_host_lookup(os_host_lookup::files_only);
#endif
  // A web server or Quillex server that goes away early must not kill the
  // process before it has answered or ended cleanly.
  std::signal(SIGPIPE, SIG_IGN);
  // Standard input and output carry bytes unchanged on this system; no
  // mode to set.
  CFdInput in(0);
  CFdOutput out(1);
  // Standard error is the web server's error log.
  CFdOutput errorLog(2);
  RunSoapGateway(in, out, errorLog);
  return 0;
}
