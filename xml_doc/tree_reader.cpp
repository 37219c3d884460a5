#include "xml_doc/tree_reader.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <algorithm>
#include <vector>

#include "xml_doc/error_guard.h"
#include "xml_doc/utf8_text.h"

using namespace xercesc;

namespace vrn_xml {

namespace {

// Entity references the parser expands in one document, at most.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Thrown to stop a parse after the first error; the message is kept by
// the handler.
struct ParseStopped {};

// Collects the first error the parser reports and stops the parse.
class FirstErrorHandler : public ErrorHandler {
 public:
  void warning(const SAXParseException&) override {}
  void error(const SAXParseException& e) override { Stop(e); }
  void fatalError(const SAXParseException& e) override { Stop(e); }
  void resetErrors() override {}
  std::string message;

 private:
  void Stop(const SAXParseException& e) {
    if (message.empty()) {
      message = "line " + std::to_string(e.getLineNumber()) + ", column " +
                std::to_string(e.getColumnNumber()) + ": " + ToUtf8(e.getMessage());
    }
    throw ParseStopped();
  }
};

bool IsXmlSpaceOnly(const std::string& text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Builds the tree from the parser's events: adjacent character data makes
// one text node, comments are dropped, and the
// whitespace-only texts of an element that has child elements (the layout
// of the file) are dropped when the element ends.
class TreeBuilder : public XMLDocumentHandler {
 public:
  void Reset(XmlDocument* document) {
    document_ = document;
    open_.clear();
    too_deep_ = false;
    version_.clear();
  }
  // Lets go of the document; what the parse found stays readable.
  void Detach() {
    document_ = nullptr;
    open_.clear();
  }
  bool TooDeep() const { return too_deep_; }
  const std::string& Version() const { return version_; }

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdata) override {
    if (open_.empty() || too_deep_) return;
    XmlNode* parent = open_.back();
    if (cdata) {
      // A CDATA section is a node of its own, which is neither read nor
      // written (only text nodes are), and it ends the text before it.
      parent->children.push_back(document_->NewNode(kCDataNode));
      return;
    }
    XmlNode* text;
    if (!parent->children.empty() && parent->children.back()->type == kTextNode) {
      text = parent->children.back();
    } else {
      text = document_->NewNode(kTextNode);
      parent->children.push_back(text);
    }
    AppendUtf16AsUtf8(text->value, chars, length);
  }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                           const bool cdata) override {
    docCharacters(chars, length, cdata);
  }
  void docComment(const XMLCh* const) override {}
  void docPI(const XMLCh* const, const XMLCh* const) override {
    if (open_.empty() || too_deep_) return;
    open_.back()->children.push_back(document_->NewNode(kInstructionNode));
  }
  void startElement(const XMLElementDecl& decl, const unsigned int, const XMLCh* const,
                    const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count,
                    const bool is_empty, const bool) override {
    if (too_deep_) return;
    if (open_.size() >= static_cast<size_t>(kMaxReadDepth)) {
      // The rest is parsed for errors only; the read fails anyway.
      too_deep_ = true;
      return;
    }
    XmlNode* element = document_->NewNode(kElementNode);
    element->value = ToUtf8(decl.getFullName());
    element->attributes.resize(count);
    for (XMLSize_t i = 0; i < count; ++i) {
      const XMLAttr* attribute = attributes.elementAt(i);
      element->attributes[i].name = ToUtf8(attribute->getQName());
      element->attributes[i].value = ToUtf8(attribute->getValue());
    }
    if (open_.empty()) {
      document_->root = element;
    } else {
      open_.back()->children.push_back(element);
    }
    open_.push_back(element);
    if (is_empty) Close();
  }
  void endElement(const XMLElementDecl&, const unsigned int, const bool,
                  const XMLCh* const) override {
    if (too_deep_ || open_.empty()) return;
    Close();
  }
  void XMLDecl(const XMLCh* const version, const XMLCh* const, const XMLCh* const,
               const XMLCh* const) override {
    version_ = ToUtf8(version);
  }
  void endDocument() override {}
  void resetDocument() override {}
  void startDocument() override {}
  void startEntityReference(const XMLEntityDecl&) override {}
  void endEntityReference(const XMLEntityDecl&) override {}

 private:
  void Close() {
    XmlNode* element = open_.back();
    open_.pop_back();
    auto& children = element->children;
    const bool has_element = std::any_of(children.begin(), children.end(),
                                         [](const XmlNode* c) { return c->type == kElementNode; });
    if (has_element) {
      std::erase_if(children, [](const XmlNode* c) {
        return c->type == kTextNode && IsXmlSpaceOnly(c->value);
      });
    }
  }

  XmlDocument* document_ = nullptr;
  std::vector<XmlNode*> open_;
  bool too_deep_ = false;
  std::string version_;
};

// The event parser, refusing any document type declaration: the scanner
// reports the declaration before it reads either subset, and the parse
// stops there, so no DTD and no entity declaration is ever read and nothing
// is loaded from outside the file. The parser passes the scanner's DTD
// events on only while it has a DTD handler, so it always has one.
class NoDoctypeParser : public SAXParser, private DTDHandler {
 public:
  NoDoctypeParser() { setDTDHandler(this); }
  void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                   const bool) override {
    refused_doctype = true;
    throw ParseStopped();
  }
  bool refused_doctype = false;

 private:
  void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
  void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                          const XMLCh* const) override {}
  void resetDocType() override {}
};

}  // namespace

struct XmlTreeReader::Parts {
  NoDoctypeParser parser;
  SecurityManager security;
  FirstErrorHandler errors;
  TreeBuilder tree;
};

XmlTreeReader::XmlTreeReader() = default;
XmlTreeReader::~XmlTreeReader() = default;

std::unique_ptr<XmlDocument> XmlTreeReader::Read(const char* data, size_t size, const std::string& name) {
  if (!parts_) {
    auto made = std::make_unique<Parts>();
    SAXParser& parser = made->parser;
    parser.setLoadExternalDTD(false);
    parser.setSkipDTDValidation(true);
    parser.setValidationScheme(SAXParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    made->security.setEntityExpansionLimit(kEntityExpansionLimit);
    parser.setSecurityManager(&made->security);
    parser.setErrorHandler(&made->errors);
    parser.installAdvDocHandler(&made->tree);
    parts_ = std::move(made);
  }
  Parts* builder = parts_.get();
  builder->errors.message.clear();
  builder->parser.refused_doctype = false;
  auto document = std::make_unique<XmlDocument>();
  builder->tree.Reset(document.get());
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, name.c_str(), false);
  try {
    builder->parser.parse(source);
  } catch (const ParseStopped&) {
    // The handler or the parser kept why.
  } catch (...) {
    builder->tree.Detach();
    throw;
  }
  builder->tree.Detach();
  const std::string failure = builder->parser.refused_doctype
                                  ? "a document type declaration is not accepted"
                                  : builder->errors.message;
  if (!failure.empty() || !document->root) {
    Fail("CXmlDoc::ReadXml",
         name + " is no XML document" + (failure.empty() ? std::string() : ": " + failure));
  }
  // The writer writes XML 1.0, which cannot hold every name and character
  // of a 1.1 document.
  const std::string& version = builder->tree.Version();
  if (!version.empty() && version != "1.0") {
    Fail("CXmlDoc::ReadXml", name + ": only XML 1.0 documents are read");
  }
  if (builder->tree.TooDeep()) {
    Fail("CXmlDoc::ReadXml",
         "the document is nested deeper than " + std::to_string(kMaxReadDepth) + " elements");
  }
  return document;
}

}  // namespace vrn_xml
