// Reads XML text into the wrapper's tree with the XML library's event
// parser: adjacent character data makes one text node, comments go, the
// whitespace-only texts beside child elements (the layout of the file) go;
// no DTD or external entity is ever loaded (a DOCTYPE is refused), and
// documents deeper than kMaxReadDepth are refused.
#pragma once

#include <xercesc/sax/InputSource.hpp>

#include <cstddef>
#include <memory>
#include <string>

#include "xml_doc/xml_tree.h"

namespace vrn_xml {

// Documents nested deeper than this are refused when read: the writer
// walks the tree recursively.
constexpr int kMaxReadDepth = 1024;

class XmlTreeReader {
 public:
  XmlTreeReader();
  ~XmlTreeReader();
  XmlTreeReader(const XmlTreeReader&) = delete;
  XmlTreeReader& operator=(const XmlTreeReader&) = delete;

  // The document the bytes hold; name names them in messages. Bytes that
  // are no XML 1.0 document with a root element, or that are refused,
  // throw CXmlDocException with the context "CXmlDoc::ReadXml". The parser
  // is made on the first call and kept for later ones.
  std::unique_ptr<XmlDocument> Read(const char* data, size_t size, const std::string& name);
  // The same from the file at path, read a piece at a time; a file that
  // cannot be opened or read throws too.
  std::unique_ptr<XmlDocument> ReadFile(const std::string& path);

 private:
  std::unique_ptr<XmlDocument> Parse(const xercesc::InputSource& source, const std::string& name,
                                     size_t size, const int* read_error);

  struct Parts;  // the parser with what it keeps pointers to
  std::unique_ptr<Parts> parts_;
};

}  // namespace vrn_xml
