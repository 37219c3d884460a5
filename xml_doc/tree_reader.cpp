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
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <string_view>
#include <vector>

#include "xml_doc/error_guard.h"
#include "xml_doc/file_input.h"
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

bool IsXmlSpaceOnly(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return true;
}

// Builds the tree from the parser's events. Adjacent character data makes
// one text node (a comment between pieces does not separate them; a
// processing instruction, a CDATA section or an element does); comments go;
// and the whitespace-only texts of an element that has child elements (the
// layout of the file) go too. Character data is gathered until the next
// event that ends it, so layout whitespace beside elements never reaches
// the tree, and element and attribute names repeat as shared bytes.
class TreeBuilder : public XMLDocumentHandler {
 public:
  void Reset(XmlDocument* document) {
    document_ = document;
    open_.clear();
    pending_.clear();
    too_deep_ = false;
    version_.clear();
    names_.fill(XmlText{});
  }
  // Lets go of the document; what the parse found stays readable.
  void Detach() {
    document_ = nullptr;
    open_.clear();
    pending_.clear();
    names_.fill(XmlText{});
  }
  bool TooDeep() const { return too_deep_; }
  const std::string& Version() const { return version_; }

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdata) override {
    if (open_.empty() || too_deep_) return;
    if (cdata) {
      // A CDATA section is a node of its own, which is neither read nor
      // written (only text nodes are), and it ends the text before it.
      EndText(false);
      Append(document_->NewNode(kCDataNode));
      return;
    }
    const size_t at = pending_.size();
    pending_.resize(at + MaxUtf8Size(length));
    pending_.resize(at + Utf16ToUtf8(pending_.data() + at, chars, length));
  }
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                           const bool cdata) override {
    docCharacters(chars, length, cdata);
  }
  void docComment(const XMLCh* const) override {}
  void docPI(const XMLCh* const, const XMLCh* const) override {
    if (open_.empty() || too_deep_) return;
    EndText(false);
    Append(document_->NewNode(kInstructionNode));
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
    element->value = Name(decl.getFullName());
    // The tree keeps attributes in name order; a file written here has
    // them in that order already.
    sorted_.clear();
    bool in_order = true;
    for (XMLSize_t i = 0; i < count; ++i) {
      const XMLAttr* attribute = attributes.elementAt(i);
      const XMLCh* value = attribute->getValue();
      sorted_.push_back(document_->NewAttribute(Name(attribute->getQName()),
                                                Convert(value, XMLString::stringLen(value))));
      in_order = in_order && (i == 0 || sorted_[i - 1]->name.View() < sorted_[i]->name.View());
    }
    if (!in_order) {
      std::sort(sorted_.begin(), sorted_.end(), [](const XmlAttribute* x, const XmlAttribute* y) {
        return x->name.View() < y->name.View();
      });
    }
    XmlAttribute** tail = &element->attributes;
    for (XmlAttribute* attribute : sorted_) {
      *tail = attribute;
      tail = &attribute->next;
    }
    if (open_.empty()) {
      document_->root = element;
    } else {
      // The parent has a child element now: its layout whitespace goes.
      open_.back().has_element_child = true;
      EndText(true);
      Append(element);
    }
    open_.push_back({element, false, false});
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
  struct Open {
    XmlNode* element;
    bool has_element_child;
    bool has_space_text;  // a whitespace-only text node was kept
  };

  void Append(XmlNode* child) { AppendChild(open_.back().element, child); }

  // Ends the character data gathered in the open element: a text node,
  // unless it is layout whitespace (whitespace only, and drop_space set).
  void EndText(bool drop_space) {
    if (pending_.empty()) return;
    const bool space_only = IsXmlSpaceOnly(pending_);
    if (!(drop_space && space_only)) {
      XmlNode* text = document_->NewNode(kTextNode);
      text->value = document_->CopyText(pending_);
      Append(text);
      if (space_only) open_.back().has_space_text = true;
    }
    pending_.clear();
  }

  void Close() {
    const Open open = open_.back();
    EndText(open.has_element_child);
    open_.pop_back();
    if (!open.has_element_child || !open.has_space_text) return;
    // Whitespace-only texts kept before a processing instruction or a
    // CDATA section go now that the element is known to have elements.
    XmlNode* previous = nullptr;
    for (XmlNode* child = open.element->first_child; child;) {
      XmlNode* next = child->next;
      if (child->type == kTextNode && IsXmlSpaceOnly(child->value.View())) {
        (previous ? previous->next : open.element->first_child) = next;
        if (open.element->last_child == child) open.element->last_child = previous;
      } else {
        previous = child;
      }
      child = next;
    }
  }

  // The UTF-16 text as UTF-8 in the arena: a short one in room for the
  // most it can need, given back after, a long one in its exact size.
  XmlText Convert(const XMLCh* text, size_t length) {
    if (length == 0) return {};
    const size_t room = length <= kShortText ? MaxUtf8Size(length) : Utf8Size(text, length);
    char* out = document_->arena.AllocateChars(room);
    const size_t size = Utf16ToUtf8(out, text, length);
    document_->arena.Release(out + size);
    return {out, size};
  }
  static constexpr size_t kShortText = 1024;

  // An element or attribute name in the arena. Names repeat: a name met
  // before is found again by its UTF-16 units and shares the bytes.
  XmlText Name(const XMLCh* name) {
    const size_t length = XMLString::stringLen(name);
    if (length == 0) return {};
    XmlText& cached = names_[(length * 31 + name[0] * 7u + name[length - 1]) % names_.size()];
    if (cached.size == length && SameAscii(cached.data, name, length)) return cached;
    cached = Convert(name, length);
    return cached;
  }
  static bool SameAscii(const char* text, const XMLCh* name, size_t length) {
    for (size_t i = 0; i < length; ++i) {
      if (name[i] >= 0x80 || static_cast<unsigned char>(text[i]) != name[i]) return false;
    }
    return true;
  }

  XmlDocument* document_ = nullptr;
  std::vector<Open> open_;
  std::string pending_;  // character data of the open element, as UTF-8
  std::array<XmlText, 256> names_;
  std::vector<XmlAttribute*> sorted_;  // the attributes of one start tag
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
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, name.c_str(), false);
  return Parse(source, name, size, nullptr);
}

std::unique_ptr<XmlDocument> XmlTreeReader::ReadFile(const std::string& path) {
  XmlInputFile file(path);
  if (!file.Open(path)) {
    Fail("CXmlDoc::ReadXml",
         "cannot read " + path + ": " + (errno == EINVAL ? "it is not a regular file" : std::strerror(errno)));
  }
  return Parse(file, path, file.Size(), &file.ReadError());
}

std::unique_ptr<XmlDocument> XmlTreeReader::Parse(const InputSource& source, const std::string& name,
                                                  size_t size, const int* read_error) {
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
  try {
    builder->parser.parse(source);
  } catch (const ParseStopped&) {
    // The handler or the parser kept why.
  } catch (...) {
    builder->tree.Detach();
    throw;
  }
  builder->tree.Detach();
  if (read_error && *read_error) {
    Fail("CXmlDoc::ReadXml", "cannot read " + name + ": " + std::strerror(*read_error));
  }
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
  document->source_size = size;
  return document;
}

}  // namespace vrn_xml
