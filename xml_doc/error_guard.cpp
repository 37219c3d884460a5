#include "xml_doc/error_guard.h"

namespace vrn_xml {

[[noreturn]] void Fail(const char* context, const std::string& what) {
  throw CXmlDocException(std::string("Error during ") + context + ": " + what);
}

}  // namespace vrn_xml
