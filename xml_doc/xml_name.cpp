#include "xml_doc/xml_name.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLChar.hpp>

#include <algorithm>
#include <array>

#include "xml_doc/utf8_text.h"
#include "xml_doc/xml_library.h"

using namespace xercesc;

namespace vrn_xml {

bool IsXmlName(std::string_view name) {
  // Most names are short ASCII: no conversion needed beyond widening.
  std::array<XMLCh, 64> small;
  if (name.size() < small.size() &&
      std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::copy(name.begin(), name.end(), small.begin());
    small[name.size()] = 0;
    return XMLChar1_0::isValidName(small.data());
  }
  return XMLChar1_0::isValidName(Widen(name).c_str());
}

void CheckXmlName(std::string_view name) {
  if (!IsXmlName(name)) {
    // The exception takes its text from the library, which may not have
    // started yet.
    StartXmlLibrary();
    throw DOMException(DOMException::INVALID_CHARACTER_ERR, 0, XMLPlatformUtils::fgMemoryManager);
  }
}

}  // namespace vrn_xml
