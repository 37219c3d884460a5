#include "xml_doc/xml_tree.h"

#include <algorithm>

namespace vrn_xml {

void* XmlArena::AllocateInNewBlock(size_t size, size_t align) {
  const size_t need = size + align - 1;
  auto aligned = [align](char* p) {
    return p + (static_cast<size_t>(-reinterpret_cast<uintptr_t>(p)) & (align - 1));
  };
  if (need > kLargestBlock / 4) {
    // A large piece gets a block of its own: the current block keeps its room.
    blocks_.push_back(os_allocate_large(need));
    reserved_ += need;
    return aligned(blocks_.back().get());
  }
  const size_t block = std::max(next_block_, need);
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
  blocks_.push_back(os_allocate_large(block));
  reserved_ += block;
  block_begin_ = blocks_.back().get();
  end_ = block_begin_ + block;
  char* at = aligned(block_begin_);
  top_ = at + size;
  return at;
}

}  // namespace vrn_xml
