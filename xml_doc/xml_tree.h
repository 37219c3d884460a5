// The document tree of the XML document wrapper.
//
// The wrapper keeps its own tree rather than the XML library's DOM: every
// DOM operation of the library checks its node types at run time (a
// cross-cast per call), which made reading, building and writing cost many
// times what the work itself needs. The tree holds UTF-8 text, exactly what
// the getters return and the writer writes, so nothing is transcoded twice.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vrn_xml {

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

  // A new node of the type, owned by this document.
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

// The tree node behind a wrapper's opaque node pointer.
inline XmlNode* AsNode(void* node) { return static_cast<XmlNode*>(node); }

}  // namespace vrn_xml
