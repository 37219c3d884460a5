#include "soap_gateway/cgi_request.h"

#include <limits>
#include <new>

#include "platform/toolkit/large_buffer.h"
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

namespace {

// A count setting: name (instance form first), else the default. A value
// that is not a number from 1 to 2147483647 is a server fault.
int64_t GetCountSetting(const char* name, const std::string& instance, int64_t defaultValue) {
  std::string text;
  if (!GetInstanceSetting(name, instance, text)) return defaultValue;
  int64_t value = 0;
  if (!ParseDigits(text, value) || value < 1 || value > std::numeric_limits<int32_t>::max())
    throw CQxSoapFault(CQxSoapFault::kServer, std::string("Veron SOAP GW: ") + name + " invalid", 0, "");
  return value;
}

}  // namespace

int64_t GetMaxRequestBytes(const std::string& instance) {
  return GetCountSetting("ZTL_VRN_QX_MAX_REQUEST_BYTES", instance, kDefaultMaxRequestBytes);
}

int64_t GetMaxElements(const std::string& instance) {
  return GetCountSetting("ZTL_VRN_QX_MAX_ELEMENTS", instance, kDefaultMaxRequestElements);
}

void ReadCgiRequest(std::string& body, CCgiInput& in) {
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

void ReadRequestBody(int32_t length, std::string& body, CCgiInput& in) {
  if (length < 0) throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Content Length invalid", 0, "");
  try {
    os_reserve_large(body, static_cast<size_t>(length));
    body.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    throw CQxSoapFault(CQxSoapFault::kServer, "Veron SOAP GW: Out Of Memory", 0, "");
  }
  size_t got = 0;
  const auto want = static_cast<size_t>(length);
  while (got < want) {
    size_t n = in.Read(body.data() + got, want - got);
    if (n == 0) break;
    got += n;
  }
  if (got < want) {
    // The client or the web server broke off: never parse a partial request.
    body.clear();
    throw CQxSoapFault(CQxSoapFault::kClient, "Veron SOAP GW: Request body incomplete", 0, "");
  }
}
