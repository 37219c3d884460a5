#include "xml_doc/xml_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/osl/file_system.h"
#include "platform/osl/utf8.h"
#include "platform/toolkit/toolkit_error.h"
#include "text/text_functions.h"

using namespace xercesc;

namespace {

// Documents nested deeper than this are refused when read: the writer
// walks the tree recursively.
constexpr int kMaxReadDepth = 1024;
// Entity references the parser expands in one document, at most.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// ---- The document tree ----
//
// The wrapper keeps its own tree rather than the XML library's DOM: every
// DOM operation of the library checks its node types at run time (a
// cross-cast per call), which made reading, building and writing cost many
// times what the work itself needs. The tree holds UTF-8 text, exactly what
// the getters return and the writer writes, so nothing is transcoded twice.

// Node types, numbered as the DOM numbers them (CXmlNodeIterator takes one).
constexpr short kElementNode = 1;
constexpr short kTextNode = 3;
// A CDATA section and a processing instruction inside an element: neither
// is read nor written, but each separates the texts before and after it.
constexpr short kCDataNode = 4;
constexpr short kInstructionNode = 7;

struct XmlDocument;

struct XmlAttribute {
  std::string name;
  std::string value;
};

struct XmlNode {
  short type = kElementNode;
  XmlDocument* document = nullptr;
  std::string value;  // an element's tag name, a text node's text
  std::vector<XmlAttribute> attributes;
  std::vector<XmlNode*> children;
};

// Owns every node of one document; nodes are allocated in blocks and freed
// with the document.
struct XmlDocument {
  static constexpr size_t kBlock = 256;
  std::vector<std::unique_ptr<XmlNode[]>> blocks;
  size_t used = kBlock;
  XmlNode* root = nullptr;

  XmlNode* NewNode(short type) {
    if (used == kBlock) {
      blocks.push_back(std::make_unique<XmlNode[]>(kBlock));
      used = 0;
    }
    XmlNode* node = &blocks.back()[used++];
    node->type = type;
    node->document = this;
    return node;
  }
};

XmlNode* AsNode(void* node) { return static_cast<XmlNode*>(node); }

class Utf8Error : public std::runtime_error {
 public:
  Utf8Error() : std::runtime_error("the text is not valid UTF-8") {}
};

// What the setters store: the text as given, checked to be UTF-8 (overlong
// forms, surrogates, truncated sequences and values above U+10FFFF are
// refused), with the characters no XML file may hold turned into blanks
// (the control bytes, and U+FFFE/U+FFFF).
std::string ForTree(const std::string& text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  // The common case: printable ASCII only, stored as it is.
  while (p < end && *p >= 0x20 && *p < 0x80) ++p;
  if (p == end) return text;
  std::string out(text, 0, static_cast<size_t>(p - begin));
  out.reserve(text.size());
  while (p < end) {
    const unsigned char* at = p;
    unsigned char c = *p++;
    if (c < 0x80) {
      out.push_back(IsXmlForbiddenChar(c) ? ' ' : static_cast<char>(c));
      continue;
    }
    int extra;
    char32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      throw Utf8Error();
    }
    if (end - p < extra) throw Utf8Error();
    for (int i = 0; i < extra; ++i) {
      unsigned char n = *p++;
      if ((n & 0xC0) != 0x80) throw Utf8Error();
      cp = (cp << 6) | (n & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw Utf8Error();
    if (cp == 0xFFFE || cp == 0xFFFF) {
      out.push_back(' ');
    } else {
      out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(p - at));
    }
  }
  return out;
}

// Appends UTF-16 as UTF-8, sized in bytes of the UTF-8 form. A lone
// surrogate (which no parsed document holds) becomes U+FFFD.
void AppendUtf16AsUtf8(std::string& out, const XMLCh* text, size_t length) {
  size_t i = 0;
  // ASCII runs go in one piece.
  while (i < length) {
    size_t run = i;
    while (run < length && text[run] < 0x80) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      char* dest = out.data() + at;
      for (size_t k = i; k < run; ++k) *dest++ = static_cast<char>(text[k]);
      i = run;
      if (i == length) break;
    }
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    ++i;
    AppendUtf8(out, cp);  // a lone surrogate is written as U+FFFD
  }
}

std::string ToUtf8(const XMLCh* text) {
  std::string out;
  if (text) AppendUtf16AsUtf8(out, text, XMLString::stringLen(text));
  return out;
}

// Checked UTF-8 (what ForTree returns) to the DOM's UTF-16.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p++;
    char32_t cp;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = (c & 0x1F) << 6 | (p[0] & 0x3F);
      p += 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = (c & 0x0F) << 12 | (p[0] & 0x3F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else {
      cp = (c & 0x07) << 18 | (p[0] & 0x3F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// True when the checked UTF-8 text is an XML 1.0 name: the test the DOM
// applies to element and attribute names.
bool IsXmlName(const std::string& name) {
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

// A name the DOM would refuse fails as the DOM fails.
void CheckXmlName(const std::string& name) {
  if (!IsXmlName(name)) {
    throw DOMException(DOMException::INVALID_CHARACTER_ERR, 0, XMLPlatformUtils::fgMemoryManager);
  }
}

// Turns every exception of the body into CXmlDocException, naming the
// operation (context) in its message. The message texts are built only
// when something is thrown.
template <typename Body>
auto Guarded(const char* context, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const CXmlDocException&) {
    throw;
  } catch (const XMLException& e) {
    throw CXmlDocException(std::string("XMLException during ") + context +
                           "  Exception message: " + ToUtf8(e.getMessage()));
  } catch (const DOMException& e) {
    throw CXmlDocException(std::string("DOMException during ") + context +
                           "  Exception message: DOMExceptionCode " +
                           std::to_string(static_cast<int>(e.code)));
  } catch (const os_file_toolkit_error& e) {
    throw CXmlDocException(std::string("os_file_toolkit_error during ") + context +
                           "  Exception message: " + e.what());
  } catch (const std::exception& e) {
    throw CXmlDocException(std::string("os_exception during ") + context +
                           "  Exception message: " + e.what());
  } catch (...) {
    throw CXmlDocException(std::string("Unexpected exception during ") + context);
  }
}

[[noreturn]] void Fail(const char* context, const std::string& what) {
  throw CXmlDocException(std::string("Error during ") + context + ": " + what);
}

XmlNode* AsElement(void* node, const char* context) {
  auto* n = AsNode(node);
  if (!n || n->type != kElementNode) Fail(context, "the wrapper holds no element");
  return n;
}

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

// The event parser, refusing any document type declaration: no DTD, no
// entity declarations, nothing loaded from outside the file.
class NoDoctypeParser : public SAXParser {
 public:
  NoDoctypeParser() {
    // The scanner's own switch; the parser offers it only read-only.
    const_cast<XMLScanner&>(getScanner()).setDisallowDTD(true);
  }
};

// The parser with what it keeps pointers to.
struct XmlBuilder {
  NoDoctypeParser parser;
  SecurityManager security;
  FirstErrorHandler errors;
  TreeBuilder tree;
};

// Which bytes the writer cannot copy as they are, per part of the file.
// Beyond the four escaped characters, a reader normalises a carriage return
// in text to a line feed, and tab, line feed and carriage return in an
// attribute value to blanks: those are written as character references, so
// that they read back as they were.
enum class XmlPart { kName, kText, kAttribute };

using EscapeTable = std::array<std::array<bool, 256>, 3>;

EscapeTable MakeEscapeTable() {
  EscapeTable special{};
  for (auto& table : special) {
    for (int c = 0; c < 0x20; ++c) table[c] = IsXmlForbiddenChar(static_cast<unsigned char>(c));
    table['"'] = table['&'] = table['<'] = table['>'] = true;
  }
  special[static_cast<int>(XmlPart::kText)]['\r'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\t'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\n'] = true;
  special[static_cast<int>(XmlPart::kAttribute)]['\r'] = true;
  return special;
}

// Appends the UTF-8 text escaped as EscapeXmlText does (without the
// keep-control flag), in one pass, plus the character references above.
void AppendEscaped(std::string& out, const std::string& text, XmlPart part) {
  static const EscapeTable kEscape = MakeEscapeTable();
  const auto& special = kEscape[static_cast<int>(part)];
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* run = p;
    while (run < end && !special[static_cast<unsigned char>(*run)]) ++run;
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    switch (*run) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += ' ';  // a control byte
    }
    p = run + 1;
  }
}

// The writer over the tree itself.
void WriteTreeElement(std::string& out, const XmlNode* element, int depth) {
  out += "\r\n";
  out.append(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
  out += '<';
  AppendEscaped(out, element->value, XmlPart::kName);
  // Attributes in name order: byte order of the UTF-8 names is code point
  // order. A document read from a file written here is in order already.
  auto write_attribute = [&out](const XmlAttribute& a) {
    out += ' ';
    AppendEscaped(out, a.name, XmlPart::kName);
    out += "=\"";
    AppendEscaped(out, a.value, XmlPart::kAttribute);
    out += '"';
  };
  auto by_name = [](const XmlAttribute& x, const XmlAttribute& y) { return x.name < y.name; };
  if (std::is_sorted(element->attributes.begin(), element->attributes.end(), by_name)) {
    for (const XmlAttribute& a : element->attributes) write_attribute(a);
  } else {
    std::vector<const XmlAttribute*> attributes;
    attributes.reserve(element->attributes.size());
    for (const XmlAttribute& a : element->attributes) attributes.push_back(&a);
    std::sort(attributes.begin(), attributes.end(),
              [&](const XmlAttribute* x, const XmlAttribute* y) { return by_name(*x, *y); });
    for (const XmlAttribute* a : attributes) write_attribute(*a);
  }
  // The text is that of the first text node; later ones are not written.
  const std::string* text = nullptr;
  bool has_children = false;
  for (const XmlNode* child : element->children) {
    if (child->type == kElementNode) {
      has_children = true;
    } else if (child->type == kTextNode && !text) {
      text = &child->value;
    }
  }
  if ((!text || text->empty()) && !has_children) {
    out += " />";
    return;
  }
  out += '>';
  for (const XmlNode* child : element->children) {
    if (child->type == kElementNode) WriteTreeElement(out, child, depth + 1);
  }
  if (text) AppendEscaped(out, *text, XmlPart::kText);
  out += "</";
  AppendEscaped(out, element->value, XmlPart::kName);
  out += '>';
}

// The bytes of a regular file, read in one go (no zero-filling first).
struct FileBytes {
  std::unique_ptr<char[]> data;
  size_t size = 0;
};

// False with errno set when the file cannot be read; a path that is not a
// regular file gives EINVAL (a directory, a pipe, a device).
bool ReadWholeFile(const std::string& path, FileBytes& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    ok = false;
    errno = EINVAL;
  }
  size_t capacity = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  if (ok) bytes.data = std::make_unique_for_overwrite<char[]>(capacity);
  while (ok) {
    if (bytes.size == capacity) {  // the file grew since fstat
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
      capacity *= 2;
    }
    ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.size += static_cast<size_t>(n);
  }
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

const std::string& XmlDeclaration() {
  static const std::string declaration = std::string("<?") + "xml" + " " + "version" + "=" +
                                         "\"" + "1.0" + "\"" + " " + "encoding" + "=" + "\"" +
                                         "UTF-8" + "\"" + "?" + ">";
  return declaration;
}

}  // namespace

// ---- CXmlNode ----

CXmlNode::CXmlNode(void* dom_node, CXmlNode* owner)
    : node_(dom_node), owner_(owner ? owner : this) {}

CXmlNode::~CXmlNode() = default;

void* CXmlNode::GetDocument() const {
  return Guarded("CXmlNode::GetDocument", [&]() -> void* {
    XmlNode* node = AsNode(node_);
    return node ? node->document : nullptr;
  });
}

void CXmlNode::AddToNodesContainer(CXmlNode* node) {
  Guarded("CXmlNode::AddToNodesContainer", [&] { nodes_.push_back(node); });
}

void CXmlNode::ClearNodesContainer() {
  Guarded("CXmlNode::ClearNodesContainer", [&] {
    std::vector<CXmlNode*> nodes;
    nodes.swap(nodes_);
    for (CXmlNode* node : nodes) delete node;
  });
}

// ---- CXmlNodeIterator ----

CXmlNodeIterator::CXmlNodeIterator(const void* node_list, short node_type, CXmlNode* owner) {
  Guarded("CXmlNodeIterator::CXmlNodeIterator", [&] {
    const auto* list = static_cast<const std::vector<XmlNode*>*>(node_list);
    if (!list || !owner) return;
    for (XmlNode* node : *list) {
      if (node->type != node_type) continue;
      auto* wrapper = new CXmlElem(node, owner);
      owner->AddToNodesContainer(wrapper);
      nodes_.push_back(wrapper);
    }
  });
}

CXmlElem* CXmlNodeIterator::Current() const {
  return Guarded("CXmlNodeIterator::Current", [&]() -> CXmlElem* {
    if (position_ >= nodes_.size()) Fail("CXmlNodeIterator::Current", "the iterator is at its end");
    return nodes_[position_];
  });
}

// ---- CXmlElem ----

CXmlElem::~CXmlElem() = default;

CXmlElem* CXmlElem::CreateElem(const std::string& name) {
  return Guarded("CXmlElem::CreateElem", [&]() -> CXmlElem* {
    XmlNode* parent = AsElement(node_, "CXmlElem::CreateElem");
    auto* document = static_cast<XmlDocument*>(GetDocument());
    if (!document) Fail("CXmlElem::CreateElem", "the wrapper holds no document");
    std::string tag = ForTree(name);
    CheckXmlName(tag);
    XmlNode* child = document->NewNode(kElementNode);
    child->value = std::move(tag);
    parent->children.push_back(child);
    auto wrapper = std::make_unique<CXmlElem>(child, owner_);
    owner_->AddToNodesContainer(wrapper.get());
    return wrapper.release();
  });
}

void CXmlElem::SetText(const std::string& text) {
  Guarded("CXmlElem::SetText", [&] {
    XmlNode* element = AsElement(node_, "CXmlElem::SetText");
    auto* document = static_cast<XmlDocument*>(GetDocument());
    if (!document) Fail("CXmlElem::SetText", "the wrapper holds no document");
    std::string value = ForTree(text);
    XmlNode* node = document->NewNode(kTextNode);
    node->value = std::move(value);
    element->children.push_back(node);
  });
}

void CXmlElem::SetAttr(const std::string& name, const std::string& value) {
  Guarded("CXmlElem::SetAttr", [&] {
    XmlNode* element = AsElement(node_, "CXmlElem::SetAttr");
    std::string stored_value = ForTree(value);
    std::string stored_name = ForTree(name);
    for (XmlAttribute& a : element->attributes) {
      if (a.name == stored_name) {
        a.value = std::move(stored_value);
        return;
      }
    }
    CheckXmlName(stored_name);
    element->attributes.push_back({std::move(stored_name), std::move(stored_value)});
  });
}

void CXmlElem::GetName(std::string& name) const {
  Guarded("CXmlElem::GetName", [&] { name = AsElement(node_, "CXmlElem::GetName")->value; });
}

void CXmlElem::GetText(std::string& text) const {
  Guarded("CXmlElem::GetText", [&] {
    text.clear();
    for (const XmlNode* child : AsElement(node_, "CXmlElem::GetText")->children) {
      if (child->type == kTextNode) {
        text = child->value;
        return;
      }
    }
  });
}

void CXmlElem::GetAllAttr(std::map<std::string, std::string>& attributes) const {
  Guarded("CXmlElem::GetAllAttr", [&] {
    for (const XmlAttribute& a : AsElement(node_, "CXmlElem::GetAllAttr")->attributes) {
      attributes[a.name] = a.value;
    }
  });
}

bool CXmlElem::HasChildren() const {
  return Guarded("CXmlElem::HasChildren", [&] {
    for (const XmlNode* child : AsElement(node_, "CXmlElem::HasChildren")->children) {
      if (child->type == kElementNode) return true;
    }
    return false;
  });
}

void CXmlElem::GetChildsIter(CXmlNodeIterator& iterator) const {
  Guarded("CXmlElem::GetChildsIter", [&] {
    XmlNode* element = AsElement(node_, "CXmlElem::GetChildsIter");
    iterator = CXmlNodeIterator(&element->children, kElementNode, owner_);
  });
}

// ---- CXmlDoc ----

CXmlDoc::CXmlDoc() {
  static XMLPlatformUtilsAutoInitializer library;
  (void)library;
}

CXmlDoc::~CXmlDoc() {
  try {
    DeleteDoc();
  } catch (const CXmlDocException&) {
    // A destructor cannot report; the memory goes with the process.
  }
  delete static_cast<XmlBuilder*>(builder_);
}

void CXmlDoc::DeleteDoc() {
  Guarded("CXmlDoc::DeleteDoc", [&] {
    owner_->ClearNodesContainer();
    auto* document = static_cast<XmlDocument*>(document_);
    document_ = nullptr;
    node_ = nullptr;
    delete document;
  });
}

void CXmlDoc::CreateDoc(const std::string& root_name) {
  Guarded("CXmlDoc::CreateDoc", [&] {
    DeleteDoc();
    static const XMLCh core[] = u"Core";
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core);
    if (!implementation) {
      throw CXmlDocException(
          "Error during CXmlDoc::CreateDoc: requested implementation is not supported");
    }
    // The root name is checked as the DOM checks a document's qualified
    // name (a name; a prefix only with a namespace): the DOM makes the
    // document once, and the tree takes the name of its root.
    const std::u16string name = Widen(ForTree(root_name));
    DOMDocument* dom = implementation->createDocument(nullptr, name.c_str(), nullptr);
    std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> release(
        dom, [](DOMDocument* d) { d->release(); });
    auto document = std::make_unique<XmlDocument>();
    document->root = document->NewNode(kElementNode);
    document->root->value = ToUtf8(dom->getDocumentElement()->getTagName());
    node_ = document->root;
    document_ = document.release();
  });
}

void CXmlDoc::ParseBuffer(const char* data, size_t size, const std::string& name) {
  auto* builder = static_cast<XmlBuilder*>(builder_);
  if (!builder) {
    auto made = std::make_unique<XmlBuilder>();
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
    builder = made.release();
    builder_ = builder;
  }
  builder->errors.message.clear();
  auto document = std::make_unique<XmlDocument>();
  builder->tree.Reset(document.get());
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, name.c_str(), false);
  std::string failure;
  try {
    builder->parser.parse(source);
  } catch (...) {
    failure = builder->errors.message;
    builder->tree.Detach();
    if (failure.empty()) throw;
  }
  builder->tree.Detach();
  if (failure.empty()) failure = builder->errors.message;
  if (!failure.empty() && std::string_view(data, size).find("<!DOCTYPE") != std::string_view::npos) {
    failure = "a document type declaration is not accepted (" + failure + ")";
  }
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
  node_ = document->root;
  document_ = document.release();
}

void CXmlDoc::ReadXml(const std::string& path) {
  Guarded("CXmlDoc::ReadXml", [&] {
    DeleteDoc();
    FileBytes bytes;
    if (!ReadWholeFile(path, bytes)) {
      Fail("CXmlDoc::ReadXml", "cannot read " + path + ": " +
                                   (errno == EINVAL ? "it is not a regular file" : std::strerror(errno)));
    }
    ParseBuffer(bytes.data.get(), bytes.size, path);
  });
}

void CXmlDoc::ReadXmlText(std::string_view text) {
  Guarded("CXmlDoc::ReadXml", [&] {
    DeleteDoc();
    ParseBuffer(text.data(), text.size(), "the text");
  });
}

std::string CXmlDoc::WriteXmlText() const {
  return Guarded("CXmlDoc::WriteXml", [&] {
    std::string out;
    if (!document_ || !node_) return out;
    out = XmlDeclaration();
    WriteTreeElement(out, AsNode(node_), 0);
    return out;
  });
}

void CXmlDoc::WriteXml(const std::string& path) const {
  Guarded("CXmlDoc::WriteXml", [&] {
    if (!document_) return;
    std::string error;
    // Owner-only: an update list holds configuration values, secrets too.
    if (!SavePrivateFileReplacing(path, WriteXmlText(), &error)) {
      Fail("CXmlDoc::WriteXml", "cannot write " + path + ": " + error);
    }
  });
}

// ---- Text ----

bool IsXmlForbiddenChar(unsigned char c) { return IsXmlControlChar(c); }

void EscapeXmlText(std::string& text, bool keep_control) {
  size_t extra = 0;
  bool control = false;
  for (char c : text) {
    switch (c) {
      case '"': extra += 5; break;
      case '&': extra += 4; break;
      case '<': case '>': extra += 3; break;
      default: control = control || IsXmlForbiddenChar(static_cast<unsigned char>(c));
    }
  }
  if (extra == 0 && (keep_control || !control)) return;
  std::string out;
  out.reserve(text.size() + extra);
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        out += (!keep_control && IsXmlForbiddenChar(static_cast<unsigned char>(c))) ? ' ' : c;
    }
  }
  text.swap(out);
}

void UnescapeXmlText(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  static const struct {
    std::string_view entity;
    char c;
  } kEntities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        if (text.compare(i, e.entity.size(), e.entity) == 0) {
          out += e.c;
          i += e.entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  text.swap(out);
}

std::string GetEscapedXmlText(const std::string& text, bool keep_control) {
  std::string copy = text;
  EscapeXmlText(copy, keep_control);
  return copy;
}

std::string GetUnescapedXmlText(const std::string& text) {
  std::string copy = text;
  UnescapeXmlText(copy);
  return copy;
}

void WriteXmlElement(std::ostream& out, const CXmlElem& element, int depth) {
  const XmlNode* node = AsNode(element.GetDomNode());
  if (!node || node->type != kElementNode) return;
  std::string text;
  WriteTreeElement(text, node, depth);
  out << text;
}
