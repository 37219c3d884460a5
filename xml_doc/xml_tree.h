// The document tree of the XML document wrapper.
//
// The wrapper keeps its own tree rather than the XML library's DOM: every
// DOM operation of the library checks its node types at run time (a
// cross-cast per call), which made reading, building and writing cost many
// times what the work itself needs. The tree holds UTF-8 text, exactly what
// the getters return and the writer writes, so nothing is transcoded twice.
//
// Every node, attribute and text of a document lives in the document's
// arena and goes with the document at once: no allocation per node, no
// destructor per node, and a whole update list in a few large blocks.
// Texts are never changed in place once stored (a new value is stored
// anew), so equal names may share their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/large_buffer.h"

namespace vrn_xml {

// Node types, numbered as the DOM numbers them (CXmlNodeIterator takes one).
constexpr short kElementNode = 1;
constexpr short kTextNode = 3;
// A CDATA section and a processing instruction inside an element: neither
// is read nor written, but each separates the texts before and after it.
constexpr short kCDataNode = 4;
constexpr short kInstructionNode = 7;

// Memory handed out in blocks and released all at once.
class XmlArena {
 public:
  XmlArena() = default;
  XmlArena(const XmlArena&) = delete;
  XmlArena& operator=(const XmlArena&) = delete;

  // size bytes aligned for any object of the tree.
  void* Allocate(size_t size) {
    size_t pad = static_cast<size_t>(-reinterpret_cast<uintptr_t>(top_)) & (kAlign - 1);
    if (static_cast<size_t>(end_ - top_) < size + pad) return AllocateInNewBlock(size, kAlign);
    char* at = top_ + pad;
    top_ = at + size;
    return at;
  }
  // size bytes for characters, not aligned.
  char* AllocateChars(size_t size) {
    if (static_cast<size_t>(end_ - top_) < size) return static_cast<char*>(AllocateInNewBlock(size, 1));
    char* at = top_;
    top_ += size;
    return at;
  }
  // Where the next allocation would start (for Release).
  char* Top() const { return top_; }
  // Gives back everything allocated since mark (a Top() of the current
  // block); does nothing when the block has changed since.
  void Release(char* mark) {
    if (mark >= block_begin_ && mark <= top_) top_ = mark;
  }
  // Bytes that can be had at Top() without a new block.
  size_t Room() const { return static_cast<size_t>(end_ - top_); }
  // Bytes taken from the system so far.
  size_t Reserved() const { return reserved_; }

 private:
  // Enough for every object of the tree (pointers and sizes; see the
  // checks below XmlDocument), and no more: each node is padded to it.
  static constexpr size_t kAlign = alignof(void*);
  static constexpr size_t kFirstBlock = 4096;
  // Blocks double up to this; the large ones come in huge pages
  // (os_allocate_large), so a big document is faulted in 2 MiB at a time.
  static constexpr size_t kLargestBlock = size_t{8} << 20;

  void* AllocateInNewBlock(size_t size, size_t align);

  std::vector<os_large_block> blocks_;
  char* block_begin_ = nullptr;
  char* top_ = nullptr;
  char* end_ = nullptr;
  size_t next_block_ = kFirstBlock;
  size_t reserved_ = 0;
};

// A text of the tree: UTF-8 bytes in the arena, not terminated.
struct XmlText {
  const char* data = nullptr;
  size_t size = 0;

  std::string_view View() const { return {data, size}; }
  std::string String() const { return std::string(data, size); }
  bool empty() const { return size == 0; }
};

struct XmlAttribute {
  XmlText name;
  XmlText value;
  XmlAttribute* next = nullptr;  // in the order set or read
};

struct XmlNode {
  short type = kElementNode;
  XmlText value;  // an element's tag name, a text node's text
  XmlAttribute* attributes = nullptr;
  XmlNode* first_child = nullptr;
  XmlNode* last_child = nullptr;
  XmlNode* next = nullptr;  // the next sibling
};

// One document: its root and the arena that holds all of it.
struct XmlDocument {
  XmlArena arena;
  XmlNode* root = nullptr;
  size_t source_size = 0;  // the bytes the document was read from, if read

  // A new node of the type, without children or attributes.
  XmlNode* NewNode(short type) {
    auto* node = new (arena.Allocate(sizeof(XmlNode))) XmlNode;
    node->type = type;
    return node;
  }
  // A new attribute, linked to nothing.
  XmlAttribute* NewAttribute(XmlText name, XmlText value) {
    return new (arena.Allocate(sizeof(XmlAttribute))) XmlAttribute{name, value, nullptr};
  }
  // A copy of the bytes in the arena.
  XmlText CopyText(std::string_view text) {
    if (text.empty()) return {};
    char* at = arena.AllocateChars(text.size());
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }
};

static_assert(alignof(XmlNode) <= alignof(void*) && alignof(XmlAttribute) <= alignof(void*),
              "the arena aligns to a pointer's alignment");

// Appends child as the last child of parent.
inline void AppendChild(XmlNode* parent, XmlNode* child) {
  if (parent->last_child) {
    parent->last_child->next = child;
  } else {
    parent->first_child = child;
  }
  parent->last_child = child;
}

// The tree node behind a wrapper's opaque node pointer.
inline XmlNode* AsNode(void* node) { return static_cast<XmlNode*>(node); }

}  // namespace vrn_xml
