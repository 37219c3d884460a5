// Blocks of one size for the nodes of settings trees and their child
// arrays (see BlockPool).
#pragma once

#include <cstddef>
#include <mutex>
#include <new>

#include "platform/osl/sanitizers.h"
#include "platform/toolkit/large_buffer.h"

// A tree holds far more leaves and directories (and small arrays of their
// children) than anything else, and it is built and freed a node at a
// time. These therefore come from blocks of their exact size, cut from
// chunks of 1 MiB as they are needed; a freed block goes onto a free list
// that the next node takes first. Each thread keeps a list of its own, so
// taking or giving a block is a few instructions without a lock, where the
// general allocator spends hundreds on a large tree; the lists trade with
// one shared list a batch at a time (a thread's list never holds more than
// two batches, so a thread that frees what another built hands the blocks
// on), and a thread that ends hands its list over. Chunks are kept for
// later nodes, so a process holds at most the blocks of its most nodes at
// once and two batches and a part of a chunk a thread. With the address
// sanitizer every node is its own allocation, so that a use after free is
// still caught.
namespace vrn_settings {

inline constexpr bool kPoolNodes = !kVrnAddressSanitizer;

template <size_t kSize, size_t kAlign>
class BlockPool {
 public:
  // Large enough that chunks come from the system in few calls; a chunk's
  // pages are touched only as its blocks are taken. Once a pool holds some
  // megabytes, its chunks are offered for huge pages (os_allocate_large),
  // so that a large tree's memory is faulted in 2 MiB at a time.
  static constexpr size_t kChunkBytes = 1024 * 1024;
  static constexpr size_t kLargeChunkBytes = 4 * 1024 * 1024;
  static constexpr size_t kLargeFrom = 8 * 1024 * 1024;

  static BlockPool& Instance() {
    static BlockPool* pool = new BlockPool();  // lives to the end, as its nodes may
    return *pool;
  }

  // Throws std::bad_alloc with nothing changed.
  void* Take() {
    Local& local = t_local;
    if (local.free) {
      Block* block = local.free;
      local.free = block->next;
      --local.count;
      return block;
    }
    if (local.fresh != local.fresh_end) return local.fresh++;
    if (local.gone) return TakeShared();
    Restock(local);
    return Take();
  }
  void Give(void* memory) noexcept {
    auto* block = static_cast<Block*>(memory);
    Local& local = t_local;
    if (local.gone) {
      std::lock_guard<std::mutex> lock(mutex_);
      block->next = shared_;
      shared_ = block;
      return;
    }
    if (!local.armed) Arm(local);
    block->next = local.free;
    local.free = block;
    if (++local.count >= 2 * kBatch) HandOver(local, kBatch);
  }

 private:
  union Block {
    Block* next;
    alignas(kAlign) unsigned char bytes[kSize];
  };
  static constexpr size_t kBatch = 1024;

  // A thread's own blocks: its free list and the untouched rest of its
  // chunk. Trivially destructible, so that it can still be reached while
  // the thread ends (after its hand-over ran, `gone` sends the thread to
  // the shared list).
  struct Local {
    Block* free = nullptr;
    size_t count = 0;  // on `free`
    Block* fresh = nullptr;
    Block* fresh_end = nullptr;
    bool armed = false;  // the hand-over at the thread's end is registered
    bool gone = false;   // the hand-over ran
  };
  static thread_local Local t_local;

  // Hands the thread's blocks over when the thread ends.
  struct HandOverAtExit {
    bool armed = false;
    ~HandOverAtExit() { Instance().Flush(t_local); }
  };
  static thread_local HandOverAtExit t_hand_over;

  static void Arm(Local& local) noexcept {
    t_hand_over.armed = true;  // constructs it, registering its destructor
    local.armed = true;
  }

  // Under mutex_: a new chunk, whose blocks run from the result to *end.
  // Throws std::bad_alloc with nothing changed.
  Block* NewChunk(Block** end) {
    Block* chunk;
    size_t bytes;
    if (held_ < kLargeFrom) {
      bytes = kChunkBytes;
      chunk = static_cast<Block*>(::operator new(bytes));
    } else {
      bytes = kLargeChunkBytes;
      chunk = reinterpret_cast<Block*>(os_allocate_large(bytes).release());
    }
    held_ += bytes;
    *end = chunk + bytes / sizeof(Block);
    return chunk;
  }

  // A batch from the shared list, else a chunk of the thread's own.
  void Restock(Local& local) {
    if (!local.armed) Arm(local);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shared_) {
      local.fresh = NewChunk(&local.fresh_end);
      return;
    }
    Block* first = shared_;
    Block* last = first;
    size_t n = 1;
    while (n < kBatch && last->next) {
      last = last->next;
      ++n;
    }
    shared_ = last->next;
    last->next = nullptr;
    local.free = first;
    local.count = n;
  }
  void* TakeShared() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!shared_) {
      Block* end;
      Block* chunk = NewChunk(&end);
      for (Block* b = chunk; b + 1 != end; ++b) b->next = b + 1;
      (end - 1)->next = nullptr;
      shared_ = chunk;
    }
    Block* block = shared_;
    shared_ = block->next;
    return block;
  }
  // The first n blocks of the thread's free list to the shared list.
  void HandOver(Local& local, size_t n) noexcept {
    if (n == 0 || !local.free) return;
    Block* first = local.free;
    Block* last = first;
    for (size_t i = 1; i < n && last->next; ++i) last = last->next;
    local.free = last->next;
    local.count = local.free ? local.count - n : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    last->next = shared_;
    shared_ = first;
  }
  // All of the thread's blocks to the shared list (at the thread's end).
  void Flush(Local& local) noexcept {
    HandOver(local, local.count);
    if (local.fresh != local.fresh_end) {
      for (Block* b = local.fresh; b + 1 != local.fresh_end; ++b) b->next = b + 1;
      std::lock_guard<std::mutex> lock(mutex_);
      (local.fresh_end - 1)->next = shared_;
      shared_ = local.fresh;
    }
    local.fresh = local.fresh_end = nullptr;
    local.gone = true;
  }

  std::mutex mutex_;
  Block* shared_ = nullptr;
  size_t held_ = 0;  // bytes of the chunks taken
};

template <size_t kSize, size_t kAlign>
thread_local typename BlockPool<kSize, kAlign>::Local BlockPool<kSize, kAlign>::t_local;
template <size_t kSize, size_t kAlign>
thread_local typename BlockPool<kSize, kAlign>::HandOverAtExit BlockPool<kSize, kAlign>::t_hand_over;

}  // namespace vrn_settings
