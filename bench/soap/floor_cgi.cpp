// The least a CGI program can do for a POST: read CONTENT_LENGTH bytes of
// body and write a fixed SOAP answer. Used as the throughput floor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main() {
  const char* length = std::getenv("CONTENT_LENGTH");
  long want = length ? std::strtol(length, nullptr, 10) : 0;
  char buffer[65536];
  while (want > 0) {
    ssize_t n = read(0, buffer, want < static_cast<long>(sizeof buffer) ? want : sizeof buffer);
    if (n <= 0) break;
    want -= n;
  }
  static const char body[] =
      "<?xml version='1.0' encoding='UTF-8'?>\r\n<SOAP-ENV:Envelope "
      "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><ok/></SOAP-ENV:Body>"
      "</SOAP-ENV:Envelope>\r\n";
  std::string answer = "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " +
                       std::to_string(sizeof body - 1) + "\r\n\r\n" + body;
  return write(1, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size()) ? 0 : 1;
}
