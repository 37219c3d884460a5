#include "xml_doc/xml_library.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <mutex>

#include "xml_doc/error_guard.h"

using namespace xercesc;

namespace vrn_xml {

namespace {

// Starts the library once and ends it at process exit, if it started. The
// object itself is made without starting anything (KeepXmlLibraryBeyond),
// so that it is destroyed after every object made after it.
class XmlLibrary {
 public:
  void Start() {
    std::call_once(started_, [this] {
      Guarded("XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Initialize(); });
      running_ = true;
    });
  }
  ~XmlLibrary() {
    if (!running_) return;
    try {
      Guarded("~XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Terminate(); });
    } catch (const CXmlDocException&) {
      // Nothing is left to report to at process exit.
    }
  }

 private:
  std::once_flag started_;  // a start that throws leaves it unset: tried again
  bool running_ = false;
};

XmlLibrary& Library() {
  static XmlLibrary library;
  return library;
}

}  // namespace

void StartXmlLibrary() { Library().Start(); }

void KeepXmlLibraryBeyond() { (void)Library(); }

}  // namespace vrn_xml
