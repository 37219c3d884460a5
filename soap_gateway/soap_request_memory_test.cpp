// What the XML parser allocates while the gateway reads a request: a
// program of its own, which starts the XML library with a memory manager
// that notes the largest block the parser asks for.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "soap_gateway/soap_request.h"

namespace {

class LargestBlock : public xercesc::MemoryManager {
 public:
  void* allocate(XMLSize_t size) override {
    if (size > largest) largest = size;
    return ::operator new(size);
  }
  void deallocate(void* p) override { ::operator delete(p); }
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }

  size_t largest = 0;
};

// A long value reaches the request text in pieces: the parser's own buffer
// for character data stays small (64 Ki characters) instead of holding a
// million characters of it beside the body and the text made from it.
TEST(SoapRequestMemory, ALongValueIsReadInSmallPieces) {
  static LargestBlock manager;  // lives as long as the library
  // The first start of the library in this program: the gateway's own
  // start after it keeps this memory manager.
  xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr, &manager);
  const std::string ns = std::string(VRN_SOAP_REQUEST_NAMESPACE_PREFIX) + "3.5.00";
  const std::string value(8 * 1024 * 1024, 'v');
  std::string body =
      "<?xml version='1.0' encoding='UTF-8'?>"
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV='http://schemas.xmlsoap.org/soap/envelope/'><SOAP-ENV:Body>"
      "<q:params_x xmlns:q='" + ns + "'><a>" + value + "</a></q:params_x></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  std::string tag;
  std::string text;
  ParseSoapRequest(std::move(body), tag, text);
  EXPECT_EQ(tag, "x");
  EXPECT_NE(text.find("a=" + value + "&"), std::string::npos);
  // 64 Ki two-byte characters and some room; left to itself the parser
  // gathers a million characters (2 MiB) before it hands them over.
  EXPECT_LE(manager.largest, 256u * 1024) << manager.largest << " bytes in one block";
}

}  // namespace
