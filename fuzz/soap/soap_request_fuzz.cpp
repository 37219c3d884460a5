// Feeds arbitrary bytes to the envelope checks as a request body, and the
// same bytes to the answer writers as a server reply. Every outcome must
// be a result or a CQxSoapFault; nothing else may escape or crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "soap_gateway/soap_fault.h"
#include "soap_gateway/soap_request.h"
#include "soap_gateway/soap_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string tag = "x";
  std::string text;
  try {
    ParseSoapRequest(input, tag, text, 1024 * 1024);
  } catch (const CQxSoapFault& fault) {
    std::ostringstream out;
    WriteSoapFault(fault, out);
  }
  std::ostringstream out;
  try {
    WriteSoapResponse(tag, input, out);
  } catch (const CQxSoapFault& fault) {
    WriteSoapFault(fault, out);
  }
  return 0;
}
