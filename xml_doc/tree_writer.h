// The wrapper's own writer of its tree: CR LF and one tab per depth before
// each start tag, attributes in name order, " />" for an element without
// text and children, children before the text, no line end after the
// root's end tag; every text escaped once. The tree keeps every element's
// attributes in name order already (XmlNode), so they are written as
// they stand.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/toolkit/large_buffer.h"
#include "xml_doc/xml_tree.h"

namespace vrn_xml {

// The XML declaration every written document begins with.
const std::string& XmlDeclaration();

// A growing buffer of bytes, written through a pointer.
class XmlOutput {
 public:
  // capacity: what is expected to be written (it grows beyond as needed).
  explicit XmlOutput(size_t capacity);
  XmlOutput(const XmlOutput&) = delete;
  XmlOutput& operator=(const XmlOutput&) = delete;

  // Room for n more bytes at the returned pointer; Advance to where they end.
  char* Room(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  void Advance(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view bytes) {
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  void Grow(size_t n);

  os_large_block data_;
  size_t size_ = 0;
  size_t capacity_;
};

// Writes CR LF, depth tabs, then the element with its attributes, its
// child elements (depth + 1) and its first text, or " />" when it has
// neither.
void WriteTreeElement(XmlOutput& out, const XmlNode* element, int depth);

// Appends what WriteTreeElement writes to out.
void AppendTreeElement(std::string& out, const XmlNode* element, int depth);

}  // namespace vrn_xml
