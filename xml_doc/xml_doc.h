// A small XML document wrapper: CXmlDoc holds one document, CXmlElem one
// element, CXmlNodeIterator walks child elements;
// every failure inside the wrapper leaves it as CXmlDocException, whose
// message names the failing operation. Documents are written by the
// wrapper's own writer (WriteXmlElement), so the layout is fixed here:
// CR LF and one tab per depth before each start tag, attributes in name
// order, " />" for an element without text and children, children before
// the text, no line end after the root's end tag.
//
// The document is the wrapper's own tree (xml_tree.h), read with the
// Xerces-C 3 parser; it holds UTF-8 text under any locale. The tree holds the real
// (decoded) text: the setters store what they are given (control bytes
// 0x00-0x08, 0x0B, 0x0C, 0x0E-0x1F become blanks), the getters return it,
// the writer escapes it once. So a literal "&lt;" is written as "&amp;lt;"
// and reads back as "&lt;", however often it is read and written.
//
// Reading: no DTD or external entity is ever loaded (a DOCTYPE is refused),
// whitespace-only text between elements is dropped. Writing goes through a
// temporary file renamed over the target; a failure throws and leaves the
// old file. The XML library is initialised with the first CXmlDoc and
// terminated at process exit; callers need nothing else.
//
// Ownership: every wrapper that CreateElem or an iterator makes belongs to
// the document wrapper and lives until the document is cleared (DeleteDoc,
// CreateDoc, ReadXml, the CXmlDoc destructor). Callers never delete them.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "xml_doc/xml_doc_exception.h"
#include "xml_doc/xml_escape.h"

class CXmlDoc;
class CXmlElem;

class CXmlNode {
 public:
  // A wrapper of a node of the document tree (opaque here); a wrapper
  // constructed without an owner is its own owner.
  explicit CXmlNode(void* dom_node = nullptr, CXmlNode* owner = nullptr);
  virtual ~CXmlNode();
  CXmlNode(const CXmlNode&) = delete;
  CXmlNode& operator=(const CXmlNode&) = delete;

  // Appends a wrapper to the list this wrapper owns.
  void AddToNodesContainer(CXmlNode* node);
  // Deletes every listed wrapper, then empties the list.
  void ClearNodesContainer();

  // The document wrapper this wrapper belongs to (itself for a document).
  CXmlNode* GetOwner() const { return owner_; }
  // The wrapped tree node, null when none.
  void* GetDomNode() const { return node_; }

 protected:
  // The document tree the node belongs to: its owner's.
  virtual void* GetDocument() const;

  void* node_;
  CXmlNode* owner_;
  std::vector<CXmlNode*> nodes_;

  friend class CXmlElem;
  friend class CXmlNodeIterator;
};

// Walks the child elements of an element (CXmlElem::GetChildsIter). The
// wrappers it hands out belong to the document wrapper.
class CXmlNodeIterator {
 public:
  CXmlNodeIterator() = default;
  // Wraps every child of a tree node (parent, opaque here) whose node type
  // equals node_type (1: element, 3: text, as the DOM numbers them), in
  // order, registered with owner.
  CXmlNodeIterator(const void* parent, short node_type, CXmlNode* owner);

  // True while the position is not at the end.
  bool HasMore() const { return position_ < nodes_.size(); }
  // The wrapper at the position; throws at the end.
  CXmlElem* Current() const;
  // One step on.
  void Next() { ++position_; }
  // How many wrappers the iterator holds.
  size_t Size() const { return nodes_.size(); }

 private:
  friend class CXmlElem;
  std::vector<CXmlElem*> nodes_;
  size_t position_ = 0;
};

class CXmlElem : public CXmlNode {
 public:
  explicit CXmlElem(void* dom_node = nullptr, CXmlNode* owner = nullptr)
      : CXmlNode(dom_node, owner) {}
  ~CXmlElem() override;

  // A new child element, appended as the last child of this element.
  CXmlElem* CreateElem(const std::string& name);
  // Appends a text node; of two texts only the first is read and written.
  void SetText(const std::string& text);
  // Sets the attribute, replacing one of the same name.
  void SetAttr(const std::string& name, const std::string& value);

  // The element's tag name.
  void GetName(std::string& name) const;
  // The first text child's text, "" when there is none.
  void GetText(std::string& text) const;
  // Adds every attribute to the map (name to value).
  void GetAllAttr(std::map<std::string, std::string>& attributes) const;
  // True when the element has a child element.
  bool HasChildren() const;
  // Sets the iterator to the child elements, in order.
  void GetChildsIter(CXmlNodeIterator& iterator) const;

  std::string GetName() const { std::string s; GetName(s); return s; }
  std::string GetText() const { std::string s; GetText(s); return s; }
};

class CXmlDoc : public CXmlElem {
 public:
  CXmlDoc();
  ~CXmlDoc() override;

  // Replaces the held document by a new one with that root element.
  void CreateDoc(const std::string& root_name);
  // Replaces the held document by the parsed file. A file that cannot be
  // read or parsed into a document with a root element throws, with the
  // context "CXmlDoc::ReadXml"; the wrapper then holds no document.
  void ReadXml(const std::string& path);
  // The same from the file's contents in memory (fuzzing, tests).
  void ReadXmlText(std::string_view text);
  // Writes the held document (nothing, and no file, when none is held),
  // owner-only (0600), through a temporary file renamed over the target.
  void WriteXml(const std::string& path) const;
  // The bytes WriteXml writes ("" when no document is held).
  std::string WriteXmlText() const;
  // Deletes all wrappers and releases the document; the parser stays.
  void DeleteDoc();
  // True while a document is held.
  bool HasDocument() const { return document_ != nullptr; }

 protected:
  void* GetDocument() const override { return document_; }

 private:
  // Holds a document the reader made (the document tree, owned from now on).
  void Hold(void* document);

  void* document_ = nullptr;  // the document tree, owned
  void* builder_ = nullptr;   // the parser, owned
};

// CR LF, depth tabs, then the element with its attributes, its child
// elements (depth + 1) and its text, or " />" when it has neither.
void WriteXmlElement(std::ostream& out, const CXmlElem& element, int depth);
