// ztl-vrn-qx-soapgw: the CGI program between a web server and the Quillex
// server. One request per process; always exits with 0.
#include <csignal>
#include <iostream>

#include "soap_gateway/soap_gateway.h"

int main(int, char**) {
  // A web server or Quillex server that goes away early must not kill the
  // process before it has answered or ended cleanly.
  std::signal(SIGPIPE, SIG_IGN);
  // Standard streams carry bytes unchanged on this system; no mode to set.
  RunSoapGateway(std::cin, std::cout);
  return 0;
}
