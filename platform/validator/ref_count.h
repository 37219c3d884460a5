// A reference-counted holder of one heap object, shared by every copy. The
// count lives in a block beside the pointer and changes only under the
// block's own mutex, so copies may be made and released from several
// threads. When the last holder goes, the object is destroyed through its
// (virtual) destructor, then the block.
#pragma once

#include <mutex>

#include "platform/toolkit/locks.h"

template <typename T>
class ref_count {
 public:
  // Takes ownership of `object`, which may be null (an empty holder).
  explicit ref_count(T* object = nullptr) : block_(new Block(object)) {}
  ref_count(const ref_count& other) : block_(other.block_) { Acquire(block_); }
  ref_count& operator=(const ref_count& other) {
    if (block_ == other.block_) return *this;
    Acquire(other.block_);
    Block* old = block_;
    block_ = other.block_;
    Release(old);
    return *this;
  }
  ~ref_count() { Release(block_); }

  T* get() const { return block_->object; }
  T* operator->() const { return block_->object; }
  T& operator*() const { return *block_->object; }
  explicit operator bool() const { return block_->object != nullptr; }
  // The number of holders sharing the object.
  int use_count() const {
    std::lock_guard<os_condition_mutex> lock(block_->mutex);
    return block_->count;
  }

 private:
  struct Block {
    explicit Block(T* o) : mutex(false), count(1), object(o) {}
    os_condition_mutex mutex;
    int count;
    T* object;
  };

  static void Acquire(Block* block) {
    std::lock_guard<os_condition_mutex> lock(block->mutex);
    ++block->count;
  }
  static void Release(Block* block) {
    bool last;
    {
      std::lock_guard<os_condition_mutex> lock(block->mutex);
      last = --block->count == 0;
    }
    if (last) {
      delete block->object;
      delete block;
    }
  }

  Block* block_;
};
