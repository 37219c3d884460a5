// Feeds arbitrary bytes to the XML wrapper's reader and checks what must
// hold for every input: it either refuses the bytes with CXmlDocException or
// holds a document; a held document is written in the wrapper's own layout,
// that output reads back, and writing it again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xml_doc/xml_doc.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

// Every element and attribute reachable through the wrapper's own getters.
size_t Walk(CXmlElem& element, int depth) {
  Check(depth <= 1100);
  std::string name, text;
  element.GetName(name);
  element.GetText(text);
  std::map<std::string, std::string> attributes;
  element.GetAllAttr(attributes);
  size_t count = 1;
  CXmlNodeIterator it;
  element.GetChildsIter(it);
  Check(element.HasChildren() == it.HasMore());
  for (; it.HasMore(); it.Next()) count += Walk(*it.Current(), depth + 1);
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CXmlDoc doc;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    doc.ReadXmlText(input);
  } catch (const CXmlDocException& e) {
    Check(!e.GetMessage().empty());
    Check(!doc.HasDocument());
    return 0;
  }
  Check(doc.HasDocument());
  Walk(doc, 0);
  const std::string first = doc.WriteXmlText();
  Check(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<", 0) == 0);
  CXmlDoc again;
  try {
    again.ReadXmlText(first);
  } catch (const CXmlDocException&) {
    std::abort();  // the wrapper wrote what it cannot read
  }
  Check(again.WriteXmlText() == first);
  return 0;
}
