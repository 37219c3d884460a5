#include "soap_gateway/cgi_request.h"

#include <limits>
#include <new>

#include "soap_gateway/cgi_environment.h"
#include "soap_gateway/soap_fault.h"

namespace {

// A decimal number of digits only; false for anything else. Values past
// the 64-bit range are held at its top, which is above every limit.
bool ParseDigits(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (number > (std::numeric_limits<int64_t>::max() - 9) / 10) {
      number = std::numeric_limits<int64_t>::max();
    } else {
      number = number * 10 + (c - '0');
    }
  }
  value = number;
  return true;
}

}  // namespace

int64_t GetMaxRequestBytes(const std::string& instance) {
  std::string text;
  if (!GetInstanceSetting("ZTL_VRN_QX_MAX_REQUEST_BYTES", instance, text)) return kDefaultMaxRequestBytes;
  int64_t limit = 0;
  if (!ParseDigits(text, limit) || limit < 1 || limit > std::numeric_limits<int32_t>::max())
    throw CQxSoapFault(CQxSoapFault::kServer, "Veron SOAP GW: ZTL_VRN_QX_MAX_REQUEST_BYTES invalid", 0, "");
  return limit;
}

void ReadCgiRequest(std::string& body, std::istream& in) {
  std::string method;
  if (!CCgiEnvironment::GetRequestMethod(method) || method != "POST")
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW:RequestMethod is not POST", 0, "");

  std::string lengthText;
  std::string type;
  bool haveLength = CCgiEnvironment::GetVariable(cgi_names::ContentLength, lengthText);
  bool haveType = CCgiEnvironment::GetContentType(type);
  if (!haveLength || !haveType)
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Content Type/Len not set", 0, "");

  // The content type's value is not examined.
  int64_t length = 0;
  if (!ParseDigits(lengthText, length))
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Content Length invalid", 0, "");
  if (length > GetMaxRequestBytes(GetGatewayInstanceName()))
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Request too large", 0, "");

  ReadRequestBody(static_cast<int32_t>(length), body, in);
}

void ReadRequestBody(int32_t length, std::string& body, std::istream& in) {
  if (length < 0) throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Content Length invalid", 0, "");
  try {
    body.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    throw CQxSoapFault(CQxSoapFault::kServer, "Veron SOAP GW: Out Of Memory", 0, "");
  }
  std::streamsize got = 0;
  if (length > 0) {
    in.read(body.data(), length);
    got = in.gcount();
  }
  if (got < length) {
    // The client or the web server broke off: never parse a partial request.
    body.clear();
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Request body incomplete", 0, "");
  }
}
