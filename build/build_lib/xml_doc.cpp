/*
 * Wraps a Xerces DOM document in CXmlDoc, CXmlElem and CXmlNodeIterator, and holds the XML text
 * escaping helpers. Reading loads the whole file and parses it with a DOM LS parser that refuses
 * document types and outside loads, then drops layout whitespace and checks the depth. Writing
 * serialises the tree itself, with CRLF and tabs, attributes sorted by name, and only the first
 * text node of each element. Element wrappers are heap objects registered with the document's
 * wrapper and freed together when the document is deleted or replaced. The wrapper methods pass
 * their errors through Guarded, which turns them into CXmlDocException.
 */
#include "build/build_lib/xml_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/osl/file_system.h"
#include "platform/toolkit/toolkit_error.h"
#include "text/text_functions.h"

using namespace xercesc;

namespace {

// Documents nested deeper than this are refused when read: the writer
// walks the tree recursively.
constexpr int kMaxReadDepth = 1024;
// Entity references the parser expands in one document, at most.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

// Thrown by FromUtf8; as a std::exception it reaches the caller through Guarded as a
// CXmlDocException naming the setter.
class Utf8Error : public std::runtime_error {
 public:
  Utf8Error() : std::runtime_error("the text is not valid UTF-8") {}
};

// UTF-8 to the DOM's UTF-16. Invalid UTF-8 (overlong forms, surrogates,
// truncated sequences, values above U+10FFFF) is refused.
std::u16string FromUtf8(std::string_view text) {
  // A UTF-8 byte never yields more than one UTF-16 unit, because a four-byte sequence gives two
  // units, so this reserve is never exceeded.
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p++;
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    int extra;
    char32_t cp, min;
    // The lead byte gives the count of continuation bytes and the smallest code point that length
    // may carry: for 0xC3 0xA9, extra is 1 and cp starts at 0x03, then (0x03 << 6) | 0x29 = 0xE9,
    // which is at least 0x80, so é is accepted.
    if ((c & 0xE0) == 0xC0) {
      extra = 1; cp = c & 0x1F; min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2; cp = c & 0x0F; min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3; cp = c & 0x07; min = 0x10000;
    } else {
      // A stray continuation byte (10xxxxxx) or a lead byte from 0xF8 up lands here.
      throw Utf8Error();
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // never reads past it.
    if (end - p < extra) throw Utf8Error();
    for (int i = 0; i < extra; ++i) {
      unsigned char n = *p++;
      if ((n & 0xC0) != 0x80) throw Utf8Error();
      cp = (cp << 6) | (n & 0x3F);
    }
    // Overlong forms fail the minimum: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw Utf8Error();
    // Above U+FFFF the value becomes a surrogate pair: for U+1F600, 0x1F600 - 0x10000 = 0xF600,
    // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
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

// The DOM's UTF-16 to UTF-8, sized in bytes of the UTF-8 form. A lone
// surrogate (which no parsed document holds) becomes U+FFFD.
std::string ToUtf8(const XMLCh* text) {
  std::string out;
  if (!text) return out;
  XMLSize_t length = XMLString::stringLen(text);
  // A guess for mostly ASCII text; the string grows past it when needed.
  out.reserve(length + length / 4);
  for (XMLSize_t i = 0; i < length; ++i) {
    char32_t cp = text[i];
    // A high surrogate joins the low one after it; any other surrogate unit falls to the next
    // branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// What the setters store: the text as given, with the characters no XML
// file may hold turned into blanks (the control bytes, and U+FFFE/U+FFFF).
std::u16string ForDom(const std::string& text) {
  // The forbidden characters are blanked byte by byte in the UTF-8 first; FromUtf8 then throws on
  // invalid UTF-8, so a setter given such text fails instead of storing it.
  std::string copy = text;
  for (char& c : copy) {
    if (IsXmlForbiddenChar(static_cast<unsigned char>(c))) c = ' ';
  }
  std::u16string out = FromUtf8(copy);
  for (char16_t& c : out) {
    // U+FFFE and U+FFFF are three-byte sequences, so they can only be caught after decoding.
    if (c == 0xFFFE || c == 0xFFFF) c = u' ';
  }
  return out;
}

// The pointer is valid only while the string lives; the callers pass a temporary ForDom result,
// which lasts until the end of the full expression that holds the call.
const XMLCh* X(const std::u16string& s) { return s.c_str(); }

// Turns every exception of the body into CXmlDocException, naming the
// operation (context) in its message.
template <typename Body>
auto Guarded(const char* context, Body&& body) -> decltype(body()) {
  // The context names the outer operation; a body that calls other guarded methods keeps the
  // message of the innermost one.
  const std::string during = std::string(" during ") + context;
  const std::string message = "  Exception message: ";
  try {
    return body();
  } catch (const CXmlDocException&) {
    // A CXmlDocException passes unchanged, so a Fail inside the body or a nested Guarded call is
    // not wrapped a second time.
    throw;
  } catch (const XMLException& e) {
    // The library's message is UTF-16 and is turned into UTF-8 for the exception.
    throw CXmlDocException("XMLException" + during + message + ToUtf8(e.getMessage()));
  } catch (const DOMException& e) {
    throw CXmlDocException("DOMException" + during + message + "DOMExceptionCode " +
                           std::to_string(static_cast<int>(e.code)));
  } catch (const os_file_toolkit_error& e) {
    throw CXmlDocException("os_file_toolkit_error" + during + message + e.what());
  } catch (const std::exception& e) {
    throw CXmlDocException("os_exception" + during + message + e.what());
  } catch (...) {
    throw CXmlDocException("Unexpected exception" + during);
  }
}

// Always throws; the guarded callers pass the message on unchanged.
[[noreturn]] void Fail(const char* context, const std::string& what) {
  throw CXmlDocException(std::string("Error during ") + context + ": " + what);
}

// An empty wrapper, or one over a node that is no element, raises an error here instead of being
// cast.
DOMElement* AsElement(void* node, const char* context) {
  auto* n = static_cast<DOMNode*>(node);
  if (!n || n->getNodeType() != DOMNode::ELEMENT_NODE) Fail(context, "the wrapper holds no element");
  return static_cast<DOMElement*>(n);
}

// Starts and ends the XML library for the process.
struct XMLPlatformUtilsAutoInitializer {
  // Built once, by the function-local static in the CXmlDoc constructor; the destructor runs at
  // process exit.
  XMLPlatformUtilsAutoInitializer() {
    Guarded("XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Initialize(); });
  }
  ~XMLPlatformUtilsAutoInitializer() {
    // An error from Terminate is dropped, since an exception must not leave a destructor.
    try {
      Guarded("~XMLPlatformUtilsAutoInitializer", [] { XMLPlatformUtils::Terminate(); });
    } catch (const CXmlDocException&) {
      // Nothing is left to report to at process exit.
    }
  }
};

// Collects the first error the parser reports and stops the parse.
class FirstErrorHandler : public DOMErrorHandler {
 public:
  // Warnings return true and the parse goes on; an error keeps only the first message, prefixed
  // with its line and column when the parser gives them, and returns false so that the parse
  // stops.
  bool handleError(const DOMError& error) override {
    if (error.getSeverity() == DOMError::DOM_SEVERITY_WARNING) return true;
    if (message.empty()) {
      const DOMLocator* at = error.getLocation();
      message = ToUtf8(error.getMessage());
      if (at) {
        message = "line " + std::to_string(at->getLineNumber()) + ", column " +
                  std::to_string(at->getColumnNumber()) + ": " + message;
      }
    }
    return false;
  }
  std::string message;
};

// The parser with what it keeps pointers to.
struct XmlBuilder {
  // The parser's configuration keeps pointers to security and errors, so both live in this struct
  // for as long as the parser does; the destructor releases the parser.
  DOMLSParser* parser = nullptr;
  SecurityManager security;
  FirstErrorHandler errors;
  ~XmlBuilder() {
    if (parser) parser->release();
  }
};

// A null or empty text counts as space only; these four are the only characters XML treats as
// whitespace.
bool IsXmlSpaceOnly(const XMLCh* text) {
  for (; text && *text; ++text) {
    if (*text != u' ' && *text != u'\t' && *text != u'\r' && *text != u'\n') return false;
  }
  return true;
}

// Drops the whitespace-only text between elements (the layout of the file)
// and checks the depth, without recursion.
void TidyParsedTree(DOMElement* root) {
  // An explicit stack of (element, depth) with the root at depth 1, so 1024 nested elements pass
  // and a 1025th fails when it is popped.
  std::vector<std::pair<DOMElement*, int>> pending{{root, 1}};
  std::vector<DOMNode*> layout;
  while (!pending.empty()) {
    auto [element, depth] = pending.back();
    pending.pop_back();
    if (depth > kMaxReadDepth) {
      Fail("CXmlDoc::ReadXml",
           "the document is nested deeper than " + std::to_string(kMaxReadDepth) + " elements");
    }
    // Blank text is removed only from an element that has element children, so a text-only element
    // such as <a> </a> keeps its blanks.
    bool has_element = false;
    layout.clear();
    for (DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
        has_element = true;
        pending.emplace_back(static_cast<DOMElement*>(child), depth + 1);
      } else if (child->getNodeType() == DOMNode::TEXT_NODE && IsXmlSpaceOnly(child->getNodeValue())) {
        layout.push_back(child);
      }
    }
    if (!has_element) continue;
    // removeChild hands the node back and release frees it; the nodes are removed after the
    // sibling walk, so the walk never follows a removed node.
    for (DOMNode* text : layout) element->removeChild(text)->release();
  }
}

// Names escape only the special characters and blank the forbidden ones; text also writes CR as a
// reference, and attribute values also write tab and LF as references.
enum class XmlPart { kName, kText, kAttribute };

// Appends the DOM text as UTF-8, escaped as EscapeXmlText does (without the
// keep-control flag), in one pass. Beyond that, a reader normalises a
// carriage return in text to a line feed, and tab, line feed and carriage
// return in an attribute value to blanks: those are written as character
// references, so that they read back as they were.
void AppendEscaped(std::string& out, const XMLCh* text, XmlPart part) {
  if (!text) return;
  for (const XMLCh* p = text; *p; ++p) {
    char32_t cp = *p;
    if (cp < 0x80) {
      switch (cp) {
        // The quote is escaped in every part, text and names included, as EscapeXmlText does; the
        // apostrophe is never escaped.
        case '"': out += "&quot;"; continue;
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '\t':
          if (part == XmlPart::kAttribute) { out += "&#9;"; continue; }
          break;
        case '\n':
          if (part == XmlPart::kAttribute) { out += "&#10;"; continue; }
          break;
        case '\r':
          if (part != XmlPart::kName) { out += "&#13;"; continue; }
          break;
        default:
          // Only this branch blanks forbidden characters; in a name, tab, LF and CR leave the
          // switch above and are written as they are.
          if (IsXmlForbiddenChar(static_cast<unsigned char>(cp))) cp = ' ';
      }
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // p[1] may be the terminating zero, which fails the range test, so a high surrogate at the end
    // becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    // cp is at least 0x80 here, so the two-byte form covers 0x80 to 0x7FF.
    if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

// Orders UTF-16 texts as their UTF-8 bytes order (by code point).
bool Utf16CodePointLess(const XMLCh* a, const XMLCh* b) {
  // UTF-16 order differs from code point order only where units from E000 to FFFF meet surrogates:
  // the key moves E000–FFFF down by 0x800 to D800–F7FF and D800–DFFF up by 0x2000 to F800–FFFF, so
  // a pair (above U+FFFF) sorts after U+FFFF, as in UTF-8.
  auto key = [](XMLCh c) -> uint32_t {
    return c >= 0xE000 ? c - 0x800u : (c >= 0xD800 ? c + 0x2000u : c);
  };
  for (;; ++a, ++b) {
    // Stops at the first unequal unit or at the common end; the terminator keys to 0, so a prefix
    // sorts before the longer name.
    if (*a != *b || !*a) return key(*a) < key(*b);
  }
}

// The writer over the DOM itself.
void WriteDomElement(std::string& out, const DOMElement* element, int depth) {
  // Each element starts on a new line indented by one tab per level; a negative depth is taken as
  // 0.
  out += "\r\n";
  out.append(static_cast<size_t>(depth > 0 ? depth : 0), '\t');
  const XMLCh* name = element->getTagName();
  out += '<';
  AppendEscaped(out, name, XmlPart::kName);
  if (const DOMNamedNodeMap* list = element->getAttributes()) {
    const XMLSize_t count = list->getLength();
    std::vector<std::pair<const XMLCh*, const XMLCh*>> attributes;
    attributes.reserve(count);
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* a = list->item(i);
      attributes.emplace_back(a->getNodeName(), a->getNodeValue());
    }
    // Sorting by name makes the output independent of the order in which the DOM keeps attributes.
    std::sort(attributes.begin(), attributes.end(),
              [](const auto& x, const auto& y) { return Utf16CodePointLess(x.first, y.first); });
    for (const auto& [attribute, value] : attributes) {
      out += ' ';
      AppendEscaped(out, attribute, XmlPart::kName);
      out += "=\"";
      AppendEscaped(out, value, XmlPart::kAttribute);
      out += '"';
    }
  }
  // The text is that of the first text node; later ones are not written.
  const XMLCh* text = nullptr;
  bool has_children = false;
  for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
      has_children = true;
    } else if (child->getNodeType() == DOMNode::TEXT_NODE && !text) {
      text = child->getNodeValue();
      if (!text) text = u"";
    }
  }
  // An element with no element children and no text, or only empty text, is written as "<name />",
  // so reading the result back gives no text node.
  if ((!text || !*text) && !has_children) {
    out += " />";
    return;
  }
  out += '>';
  // Child elements come first and the text after them, with no line break before the end tag: an
  // element a with child b and text x at depth 0 gives CRLF, "<a>", CRLF, tab, "<b />x</a>".
  for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
      WriteDomElement(out, static_cast<const DOMElement*>(child), depth + 1);
    }
  }
  AppendEscaped(out, text, XmlPart::kText);
  out += "</";
  AppendEscaped(out, name, XmlPart::kName);
  out += '>';
}

// The bytes of a regular file, read in one go (no zero-filling first).
struct FileBytes {
  // Allocated without initialisation, since the reads overwrite every byte that is kept.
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
  // One spare byte lets the end-of-file read of zero bytes run without growing: for a 100-byte
  // file the capacity is 101, the first read takes 100 and the next returns 0.
  size_t capacity = ok ? static_cast<size_t>(st.st_size) + 1 : 0;
  if (ok) bytes.data = std::make_unique_for_overwrite<char[]>(capacity);
  while (ok) {
    // A file that grows after fstat fills the buffer, which then doubles and keeps its bytes.
    if (bytes.size == capacity) {  // the file grew since fstat
      auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(larger.get(), bytes.data.get(), bytes.size);
      bytes.data = std::move(larger);
      capacity *= 2;
    }
    ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    // A read cut short by a signal is repeated, not taken as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.size += static_cast<size_t>(n);
  }
  // errno is kept across close, so the caller reports the error of the read, not of the close.
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// Built once on first use; the text is <?xml version="1.0" encoding="UTF-8"?>, with no line break,
// since the root element starts its own line.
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

// A wrapper without a node gives null, which the callers report as holding no document.
void* CXmlNode::GetDocument() const {
  return Guarded("CXmlNode::GetDocument", [&]() -> void* {
    auto* node = static_cast<DOMNode*>(node_);
    return node ? node->getOwnerDocument() : nullptr;
  });
}

// The container takes ownership: each node added here is deleted by ClearNodesContainer.
void CXmlNode::AddToNodesContainer(CXmlNode* node) {
  Guarded("CXmlNode::AddToNodesContainer", [&] { nodes_.push_back(node); });
}

void CXmlNode::ClearNodesContainer() {
  Guarded("CXmlNode::ClearNodesContainer", [&] {
    // The container is emptied before any delete, so nodes_ never holds a pointer to a deleted
    // wrapper.
    std::vector<CXmlNode*> nodes;
    nodes.swap(nodes_);
    for (CXmlNode* node : nodes) delete node;
  });
}

// ---- CXmlNodeIterator ----

CXmlNodeIterator::CXmlNodeIterator(const void* dom_node_list, short node_type, CXmlNode* owner) {
  // A null list or owner gives an empty iterator; each node of the requested type gets a wrapper
  // owned by owner, which lives until the owner's container is cleared.
  Guarded("CXmlNodeIterator::CXmlNodeIterator", [&] {
    const auto* list = static_cast<const DOMNodeList*>(dom_node_list);
    if (!list || !owner) return;
    for (XMLSize_t i = 0; i < list->getLength(); ++i) {
      DOMNode* node = list->item(i);
      if (node->getNodeType() != node_type) continue;
      auto* wrapper = new CXmlElem(node, owner);
      owner->AddToNodesContainer(wrapper);
      nodes_.push_back(wrapper);
    }
  });
}

CXmlElem* CXmlNodeIterator::Current() const {
  return Guarded("CXmlNodeIterator::Current", [&]() -> CXmlElem* {
    // Reading past the end raises an error instead of indexing past the vector.
    if (position_ >= nodes_.size()) Fail("CXmlNodeIterator::Current", "the iterator is at its end");
    return nodes_[position_];
  });
}

// ---- CXmlElem ----

CXmlElem::~CXmlElem() = default;

CXmlElem* CXmlElem::CreateElem(const std::string& name) {
  return Guarded("CXmlElem::CreateElem", [&]() -> CXmlElem* {
    // The new element is appended after the existing children; its wrapper belongs to owner_, so
    // the returned pointer lasts until the document is deleted or replaced.
    DOMElement* parent = AsElement(node_, "CXmlElem::CreateElem");
    auto* document = static_cast<DOMDocument*>(GetDocument());
    if (!document) Fail("CXmlElem::CreateElem", "the wrapper holds no document");
    DOMElement* child = document->createElement(X(ForDom(name)));
    parent->appendChild(child);
    auto* wrapper = new CXmlElem(child, owner_);
    owner_->AddToNodesContainer(wrapper);
    return wrapper;
  });
}

void CXmlElem::SetText(const std::string& text) {
  Guarded("CXmlElem::SetText", [&] {
    DOMElement* element = AsElement(node_, "CXmlElem::SetText");
    auto* document = static_cast<DOMDocument*>(GetDocument());
    if (!document) Fail("CXmlElem::SetText", "the wrapper holds no document");
    // Each call appends another text node; GetText and the writer use only the first, so a second
    // SetText changes neither what is read nor what is written.
    element->appendChild(document->createTextNode(X(ForDom(text))));
  });
}

void CXmlElem::SetAttr(const std::string& name, const std::string& value) {
  Guarded("CXmlElem::SetAttr", [&] {
    // setAttribute replaces the value of an attribute that already has this name.
    AsElement(node_, "CXmlElem::SetAttr")->setAttribute(X(ForDom(name)), X(ForDom(value)));
  });
}

void CXmlElem::GetName(std::string& name) const {
  Guarded("CXmlElem::GetName",
          [&] { name = ToUtf8(AsElement(node_, "CXmlElem::GetName")->getTagName()); });
}

void CXmlElem::GetText(std::string& text) const {
  Guarded("CXmlElem::GetText", [&] {
    // Without a text node the result is empty; CDATA sections count as text because the parser is
    // set to merge them.
    text.clear();
    for (DOMNode* child = AsElement(node_, "CXmlElem::GetText")->getFirstChild(); child;
         child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::TEXT_NODE) {
        text = ToUtf8(child->getNodeValue());
        return;
      }
    }
  });
}

// The map is not cleared: attributes are added to what it holds, and an equal name overwrites the
// earlier value.
void CXmlElem::GetAllAttr(std::map<std::string, std::string>& attributes) const {
  Guarded("CXmlElem::GetAllAttr", [&] {
    const DOMNamedNodeMap* list = AsElement(node_, "CXmlElem::GetAllAttr")->getAttributes();
    for (XMLSize_t i = 0; list && i < list->getLength(); ++i) {
      const DOMNode* a = list->item(i);
      attributes[ToUtf8(a->getNodeName())] = ToUtf8(a->getNodeValue());
    }
  });
}

bool CXmlElem::HasChildren() const {
  // Only element children count; text does not.
  return Guarded("CXmlElem::HasChildren", [&] {
    for (DOMNode* child = AsElement(node_, "CXmlElem::HasChildren")->getFirstChild(); child;
         child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::ELEMENT_NODE) return true;
    }
    return false;
  });
}

void CXmlElem::GetChildsIter(CXmlNodeIterator& iterator) const {
  Guarded("CXmlElem::GetChildsIter", [&] {
    DOMElement* element = AsElement(node_, "CXmlElem::GetChildsIter");
    // Along the siblings: a node list finds its n-th item from the start.
    CXmlNodeIterator children;
    for (DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
      if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
      auto* wrapper = new CXmlElem(child, owner_);
      owner_->AddToNodesContainer(wrapper);
      // Each call makes new wrappers, all owned by owner_, so repeated walks keep every earlier
      // wrapper until the document is deleted.
      children.nodes_.push_back(wrapper);
    }
    // The given iterator is replaced as a whole; its former wrappers stay with their owner.
    iterator = std::move(children);
  });
}

// ---- CXmlDoc ----

CXmlDoc::CXmlDoc() {
  // The library starts once, when the first CXmlDoc is built (a function-local static is
  // initialised once even across threads), and stops at process exit.
  static XMLPlatformUtilsAutoInitializer library;
  (void)library;
}

CXmlDoc::~CXmlDoc() {
  try {
    // The document is released before the parser that read it is deleted.
    DeleteDoc();
  } catch (const CXmlDocException&) {
    // A destructor cannot report; the memory goes with the process.
  }
  // A document that was never read has no parser, and deleting null does nothing.
  delete static_cast<XmlBuilder*>(builder_);
}

void CXmlDoc::DeleteDoc() {
  Guarded("CXmlDoc::DeleteDoc", [&] {
    // Every wrapper handed out for this document is deleted here, so any CXmlElem pointer taken
    // from it no longer holds after this call.
    owner_->ClearNodesContainer();
    if (auto* document = static_cast<DOMDocument*>(document_)) {
      document_ = nullptr;
      node_ = nullptr;
      document->release();
    }
    document_ = nullptr;
    node_ = nullptr;
  });
}

void CXmlDoc::CreateDoc(const std::string& root_name) {
  Guarded("CXmlDoc::CreateDoc", [&] {
    // Any current document and its wrappers go first; the root element's name passes through
    // ForDom like every setter's text.
    DeleteDoc();
    static const XMLCh core[] = u"Core";
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core);
    if (!implementation) {
      throw CXmlDocException(
          "Error during CXmlDoc::CreateDoc: requested implementation is not supported");
    }
    DOMDocument* document = implementation->createDocument(nullptr, X(ForDom(root_name)), nullptr);
    document_ = document;
    node_ = document->getDocumentElement();
  });
}

void CXmlDoc::ParseBuffer(const char* data, size_t size, const std::string& name) {
  // The parser is made on the first read and reused for every later read of this CXmlDoc.
  auto* builder = static_cast<XmlBuilder*>(builder_);
  if (!builder) {
    static const XMLCh ls[] = u"LS";
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(ls);
    if (!implementation) Fail("CXmlDoc::ReadXml", "requested implementation is not supported");
    auto made = std::make_unique<XmlBuilder>();
    made->parser = static_cast<DOMImplementationLS*>(implementation)
                       ->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
    DOMConfiguration* config = made->parser->getDomConfig();
    // No document type: no DTD, no entity declarations, nothing loaded from
    // outside the file.
    config->setParameter(XMLUni::fgDOMDisallowDoctype, true);
    config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(XMLUni::fgXercesSkipDTDValidation, true);
    config->setParameter(XMLUni::fgDOMValidate, false);
    // Without namespaces, a prefixed name such as a:b stays one plain tag name and is written back
    // as it was read.
    config->setParameter(XMLUni::fgDOMNamespaces, false);
    config->setParameter(XMLUni::fgXercesSchema, false);
    config->setParameter(XMLUni::fgXercesDoXInclude, false);
    // Caps entity references expanded in one document at kEntityExpansionLimit (10000).
    made->security.setEntityExpansionLimit(kEntityExpansionLimit);
    config->setParameter(XMLUni::fgXercesSecurityManager, &made->security);
    // CDATA sections read as text, so that their content is kept.
    config->setParameter(XMLUni::fgDOMCDATASections, false);
    // Comments are dropped when read, so they are not written back.
    config->setParameter(XMLUni::fgDOMComments, false);
    // The wrapper owns the parsed document and releases it.
    config->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
    config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&made->errors));
    builder = made.release();
    builder_ = builder;
  }
  // Cleared so that the error of an earlier parse is not reported for this one.
  builder->errors.message.clear();
  // Neither source adopts what it is given: the bytes and the stack-held source must outlive the
  // parse, which they do, since it runs within this call.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, name.c_str(), false);
  Wrapper4InputSource input(&source, false);
  DOMDocument* document = nullptr;
  std::string failure;
  try {
    document = builder->parser->parse(&input);
  } catch (...) {
    failure = builder->errors.message;
    // An exception with no collected message is passed on, and Guarded in the caller turns it into
    // CXmlDocException.
    if (failure.empty()) throw;
  }
  if (failure.empty()) failure = builder->errors.message;
  // Only a failed parse is relabelled, and only when the text holds "<!DOCTYPE" somewhere.
  if (!failure.empty() && std::string_view(data, size).find("<!DOCTYPE") != std::string_view::npos) {
    failure = "a document type declaration is not accepted (" + failure + ")";
  }
  if (!failure.empty() || !document || !document->getDocumentElement()) {
    if (document) document->release();
    Fail("CXmlDoc::ReadXml",
         name + " is no XML document" + (failure.empty() ? std::string() : ": " + failure));
  }
  // The writer writes XML 1.0, which cannot hold every name and character
  // of a 1.1 document.
  if (const XMLCh* version = document->getXmlVersion()) {
    // The document is released before Fail, since nothing else holds it yet.
    if (ToUtf8(version) != "1.0") {
      document->release();
      Fail("CXmlDoc::ReadXml", name + ": only XML 1.0 documents are read");
    }
  }
  try {
    // A depth error releases the document before it is passed on.
    TidyParsedTree(document->getDocumentElement());
  } catch (...) {
    document->release();
    throw;
  }
  // The document is kept only after every check has passed; a failed read leaves the wrapper
  // empty, because DeleteDoc ran first.
  document_ = document;
  node_ = document->getDocumentElement();
}

void CXmlDoc::ReadXml(const std::string& path) {
  Guarded("CXmlDoc::ReadXml", [&] {
    // The old document and its wrappers go before the file is read, even when the read then fails.
    DeleteDoc();
    FileBytes bytes;
    if (!ReadWholeFile(path, bytes)) {
      // errno still holds the cause set by ReadWholeFile; EINVAL stands for a path that is no
      // regular file.
      Fail("CXmlDoc::ReadXml", "cannot read " + path + ": " +
                                   (errno == EINVAL ? "it is not a regular file" : std::strerror(errno)));
    }
    ParseBuffer(bytes.data.get(), bytes.size, path);
  });
}

void CXmlDoc::ReadXmlText(std::string_view text) {
  // Shares the ReadXml context; messages name the input "the text" in place of a path.
  Guarded("CXmlDoc::ReadXml", [&] {
    DeleteDoc();
    ParseBuffer(text.data(), text.size(), "the text");
  });
}

std::string CXmlDoc::WriteXmlText() const {
  return Guarded("CXmlDoc::WriteXml", [&] {
    std::string out;
    // Without a document the result is empty, without even the declaration.
    if (!document_ || !node_) return out;
    out = XmlDeclaration();
    WriteDomElement(out, static_cast<const DOMElement*>(node_), 0);
    return out;
  });
}

void CXmlDoc::WriteXml(const std::string& path) const {
  Guarded("CXmlDoc::WriteXml", [&] {
    // With no document nothing is written and no error is raised.
    if (!document_) return;
    std::string error;
    // The whole text is built in memory first and then given to SaveFileReplacing, whose error
    // text goes into the message.
    if (!SaveFileReplacing(path, WriteXmlText(), &error)) {
      Fail("CXmlDoc::WriteXml", "cannot write " + path + ": " + error);
    }
  });
}

// ---- Text ----

bool IsXmlForbiddenChar(unsigned char c) { return IsXmlControlChar(c); }

// The first pass counts the bytes the entities add, so the output is reserved once: "a<b" adds 3
// and becomes "a&lt;b", 3 + 3 bytes. Unlike the writer, it turns no tab, LF or CR into a
// reference.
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
  // Nothing to change: no special character, and control characters are absent or kept, so the
  // text is left untouched.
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

// Only these four names are replaced, in one left-to-right pass: "&amp;lt;" becomes "&lt;", not
// "<"; &apos; and character references stay as written.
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

// A wrapper over no element writes nothing; the output starts with CRLF and the indent, without a
// declaration.
void WriteXmlElement(std::ostream& out, const CXmlElem& element, int depth) {
  auto* node = static_cast<DOMNode*>(element.GetDomNode());
  if (!node || node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  std::string text;
  WriteDomElement(text, static_cast<const DOMElement*>(node), depth);
  out << text;
}
