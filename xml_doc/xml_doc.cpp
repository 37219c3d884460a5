#include "xml_doc/xml_doc.h"

#include <xercesc/dom/DOM.hpp>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/osl/file_system.h"
#include "xml_doc/error_guard.h"
#include "xml_doc/file_bytes.h"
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

CXmlDoc::CXmlDoc() { StartXmlLibrary(); }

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
  auto* reader = static_cast<XmlTreeReader*>(builder_);
  if (!reader) {
    reader = new XmlTreeReader;
    builder_ = reader;
  }
  std::unique_ptr<XmlDocument> document = reader->Read(data, size, name);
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

void WriteXmlElement(std::ostream& out, const CXmlElem& element, int depth) {
  const XmlNode* node = AsNode(element.GetDomNode());
  if (!node || node->type != kElementNode) return;
  std::string text;
  WriteTreeElement(text, node, depth);
  out << text;
}
