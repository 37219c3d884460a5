#include "xml_doc/xml_doc.h"

#include <xercesc/dom/DOM.hpp>

#include <memory>

#include "platform/osl/file_system.h"
#include "xml_doc/error_guard.h"
#include "xml_doc/tree_reader.h"
#include "xml_doc/tree_writer.h"
#include "xml_doc/utf8_text.h"
#include "xml_doc/xml_library.h"
#include "xml_doc/xml_name.h"
#include "xml_doc/xml_tree.h"

using namespace xercesc;
using namespace vrn_xml;

namespace {

XmlNode* AsElement(void* node, const char* context) {
  auto* n = AsNode(node);
  if (!n || n->type != kElementNode) Fail(context, "the wrapper holds no element");
  return n;
}

}  // namespace

// ---- CXmlNode ----

CXmlNode::CXmlNode(void* dom_node, CXmlNode* owner)
    : node_(dom_node), owner_(owner ? owner : this) {}

CXmlNode::~CXmlNode() = default;

void* CXmlNode::GetDocument() const {
  // Every wrapper but the document's own belongs to the document wrapper.
  return Guarded("CXmlNode::GetDocument",
                 [&]() -> void* { return owner_ != this ? owner_->GetDocument() : nullptr; });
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

CXmlNodeIterator::CXmlNodeIterator(const void* parent_node, short node_type, CXmlNode* owner) {
  Guarded("CXmlNodeIterator::CXmlNodeIterator", [&] {
    const auto* parent = static_cast<const XmlNode*>(parent_node);
    if (!parent || !owner) return;
    for (XmlNode* node = parent->first_child; node; node = node->next) {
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
    const XmlText tag = StoreCheckedText(*document, name);
    CheckXmlName(tag.View());
    XmlNode* child = document->NewNode(kElementNode);
    child->value = tag;
    AppendChild(parent, child);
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
    const XmlText value = StoreCheckedText(*document, text);
    XmlNode* node = document->NewNode(kTextNode);
    node->value = value;
    AppendChild(element, node);
  });
}

void CXmlElem::SetAttr(const std::string& name, const std::string& value) {
  Guarded("CXmlElem::SetAttr", [&] {
    XmlNode* element = AsElement(node_, "CXmlElem::SetAttr");
    auto* document = static_cast<XmlDocument*>(GetDocument());
    if (!document) Fail("CXmlElem::SetAttr", "the wrapper holds no document");
    const XmlText stored_value = StoreCheckedText(*document, value);
    // Attributes are kept in name order. A stored name is valid UTF-8
    // without control bytes, so the name as given finds it exactly when
    // its checked form would.
    XmlAttribute** at = &element->attributes;
    for (; *at && (*at)->name.View() < name; at = &(*at)->next) {
    }
    if (*at && (*at)->name.View() == name) {
      (*at)->value = stored_value;
      return;
    }
    // A name that passes the check is stored as it was given (a blank for a
    // control byte is no name character), so its place is the one found.
    const XmlText stored_name = StoreCheckedText(*document, name);
    CheckXmlName(stored_name.View());
    XmlAttribute* attribute = document->NewAttribute(stored_name, stored_value);
    attribute->next = *at;
    *at = attribute;
  });
}

void CXmlElem::GetName(std::string& name) const {
  Guarded("CXmlElem::GetName", [&] { name = AsElement(node_, "CXmlElem::GetName")->value.View(); });
}

void CXmlElem::GetText(std::string& text) const {
  Guarded("CXmlElem::GetText", [&] {
    text.clear();
    for (const XmlNode* child = AsElement(node_, "CXmlElem::GetText")->first_child; child;
         child = child->next) {
      if (child->type == kTextNode) {
        text = child->value.View();
        return;
      }
    }
  });
}

void CXmlElem::GetAllAttr(std::map<std::string, std::string>& attributes) const {
  Guarded("CXmlElem::GetAllAttr", [&] {
    for (const XmlAttribute* a = AsElement(node_, "CXmlElem::GetAllAttr")->attributes; a; a = a->next) {
      attributes[a->name.String()] = a->value.View();
    }
  });
}

bool CXmlElem::HasChildren() const {
  return Guarded("CXmlElem::HasChildren", [&] {
    for (const XmlNode* child = AsElement(node_, "CXmlElem::HasChildren")->first_child; child;
         child = child->next) {
      if (child->type == kElementNode) return true;
    }
    return false;
  });
}

void CXmlElem::GetChildsIter(CXmlNodeIterator& iterator) const {
  Guarded("CXmlElem::GetChildsIter", [&] {
    XmlNode* element = AsElement(node_, "CXmlElem::GetChildsIter");
    iterator = CXmlNodeIterator(element, kElementNode, owner_);
  });
}

// ---- CXmlDoc ----

// The XML library is started when a document is first read or a root
// name needs its check, not for every document: a program that only
// builds and writes documents (the tree and its writer are the wrapper's
// own) never pays for its start, which builds its tables of Unicode
// ranges. The document still makes sure the library ends after it (its
// reader holds the library's parser).
CXmlDoc::CXmlDoc() { KeepXmlLibraryBeyond(); }

CXmlDoc::~CXmlDoc() {
  try {
    DeleteDoc();
  } catch (const CXmlDocException&) {
    // A destructor cannot report; the memory goes with the process.
  }
  delete static_cast<XmlTreeReader*>(builder_);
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
    // The root name is checked as the DOM checks a document's qualified
    // name (a name; a prefix only with a namespace): a name without a
    // colon that passes the name rule passes it, and any other (and
    // "xmlns", which the namespace rules treat apart) is given to the DOM,
    // which makes the document once and refuses it as it would. The tree
    // takes the name of its root.
    auto document = std::make_unique<XmlDocument>();
    const XmlText name = StoreCheckedText(*document, root_name);
    const std::string_view view = name.View();
    if (view.find(':') != std::string_view::npos || view == "xmlns" || !IsXmlName(view)) {
      StartXmlLibrary();
      static const XMLCh core[] = u"Core";
      DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(core);
      if (!implementation) {
        throw CXmlDocException(
            "Error during CXmlDoc::CreateDoc: requested implementation is not supported");
      }
      DOMDocument* dom = implementation->createDocument(nullptr, Widen(view).c_str(), nullptr);
      std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> release(
          dom, [](DOMDocument* d) { d->release(); });
    }
    document->root = document->NewNode(kElementNode);
    document->root->value = name;
    node_ = document->root;
    document_ = document.release();
  });
}

namespace {

// The document wrapper's reader, made on its first read.
XmlTreeReader& ReaderOf(void*& builder) {
  StartXmlLibrary();
  if (!builder) builder = new XmlTreeReader;
  return *static_cast<XmlTreeReader*>(builder);
}

}  // namespace

void CXmlDoc::Hold(void* document) {
  auto* held = static_cast<XmlDocument*>(document);
  node_ = held->root;
  document_ = held;
}

void CXmlDoc::ReadXml(const std::string& path) {
  Guarded("CXmlDoc::ReadXml", [&] {
    DeleteDoc();
    Hold(ReaderOf(builder_).ReadFile(path).release());
  });
}

void CXmlDoc::ReadXmlText(std::string_view text) {
  Guarded("CXmlDoc::ReadXml", [&] {
    DeleteDoc();
    Hold(ReaderOf(builder_).Read(text.data(), text.size(), "the text").release());
  });
}

namespace {

// The document's bytes as WriteXml writes them.
std::unique_ptr<XmlOutput> WriteDocument(const XmlDocument& document) {
  // About what it was read from, or what its tree holds.
  const size_t expected = document.source_size ? document.source_size + document.source_size / 8
                                               : document.arena.Reserved();
  auto out = std::make_unique<XmlOutput>(expected + 4096);
  out->Append(XmlDeclaration());
  WriteTreeElement(*out, document.root, 0);
  return out;
}

}  // namespace

std::string CXmlDoc::WriteXmlText() const {
  return Guarded("CXmlDoc::WriteXml", [&] {
    if (!document_ || !node_) return std::string();
    return std::string(WriteDocument(*static_cast<const XmlDocument*>(document_))->View());
  });
}

void CXmlDoc::WriteXml(const std::string& path) const {
  Guarded("CXmlDoc::WriteXml", [&] {
    if (!document_ || !node_) return;
    std::string error;
    // Owner-only: an update list holds configuration values, secrets too.
    if (!SavePrivateFileReplacing(path, WriteDocument(*static_cast<const XmlDocument*>(document_))->View(),
                                  &error)) {
      Fail("CXmlDoc::WriteXml", "cannot write " + path + ": " + error);
    }
  });
}

void WriteXmlElement(std::ostream& out, const CXmlElem& element, int depth) {
  const XmlNode* node = AsNode(element.GetDomNode());
  if (!node || node->type != kElementNode) return;
  std::string text;
  AppendTreeElement(text, node, depth);
  out << text;
}
