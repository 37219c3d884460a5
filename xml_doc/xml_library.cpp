#include "xml_doc/xml_library.h"

#include <xercesc/util/PlatformUtils.hpp>

#include "xml_doc/error_guard.h"

using namespace xercesc;

namespace vrn_xml {

namespace {

// Starts and ends the XML library for the process.
struct XMLPlatformUtilsAutoInitializer {
  XMLPlatformUtilsAutoInitializer() {
    Guarded("XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Initialize(); });
  }
  ~XMLPlatformUtilsAutoInitializer() {
    try {
      Guarded("~XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Terminate(); });
    } catch (const CXmlDocException&) {
      // Nothing is left to report to at process exit.
    }
  }
};

}  // namespace

void StartXmlLibrary() {
  static XMLPlatformUtilsAutoInitializer library;
  (void)library;
}

}  // namespace vrn_xml
