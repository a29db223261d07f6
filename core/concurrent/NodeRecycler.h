#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "core/pools/IdleTrim.h"

namespace Shared::Concurrent {

// Process-wide recycling of the storage of one node type, so that a linked
// queue allocates nothing per value once warm. Each thread keeps a small
// chain of free blocks; full chains go to a shared list under a lock that is
// taken once per BATCH blocks. Nodes are typically freed on consumer threads
// and made on producer threads, and the shared list carries them across.
// The shared list holds at most MAX_POOLED blocks; beyond that, blocks are
// given back to the heap. Only a thread with MAX_LOCAL blocks on hand ever
// waits for the lock; Allocate never does. Large nodes (array segments) take
// smaller batches and a smaller bound.
template <class TNode, uint32_t TBatch = 256, size_t TMaxPooled = size_t(1) << 16>
class NodeRecycler {
  // A free block: its link within a chain and, in a chain's first block, the
  // link to the next chain of the shared list and the chain's length.
  struct FreeBlock {
    FreeBlock* mNext;
    FreeBlock* mNextChain;
    uint32_t mChainCount;
  };
  static_assert(sizeof(TNode) >= sizeof(FreeBlock), "a free block holds its links");

 public:
  static constexpr uint32_t BATCH = TBatch;
  static constexpr size_t MAX_POOLED = TMaxPooled;
  static constexpr uint32_t MAX_LOCAL = 4 * BATCH;

  // Raw storage for one TNode.
  static void* Allocate() {
    if (tCacheGone) return ::operator new(sizeof(TNode));
    Cache& c = Local();
    if (c.mHead == nullptr) Common().Take(c);
    if (c.mHead != nullptr) {
      FreeBlock* b = c.mHead;
      c.mHead = b->mNext;
      --c.mCount;
      return b;
    }
    return ::operator new(sizeof(TNode));
  }

  // Storage whose TNode has been destroyed. Never throws.
  static void Free(void* p) noexcept {
    if (tCacheGone) {
      ::operator delete(p);
      return;
    }
    Cache& c = Local();
    c.mHead = ::new (p) FreeBlock{c.mHead, nullptr, 0};
    if (++c.mCount % BATCH == 0) Common().Give(c, false);
  }

 private:
  struct Cache {
    FreeBlock* mHead = nullptr;
    uint32_t mCount = 0;
    ~Cache() {
      tCacheGone = true;
      Common().Give(*this, true);
    }
  };

  struct Pool {
    std::mutex mLock;
    FreeBlock* mChains = nullptr;
    size_t mBlocks = 0;
    std::atomic<bool> mAny{false};

    // Never waits: when another thread holds the lock, the caller goes to
    // the heap instead, so that Put stays free of locks of ours.
    void Take(Cache& c) {
      if (!mAny.load(std::memory_order_relaxed)) return;
      std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
      if (!lock.owns_lock() || mChains == nullptr) return;
      FreeBlock* chain = mChains;
      mChains = chain->mNextChain;
      mBlocks -= chain->mChainCount;
      mAny.store(mChains != nullptr, std::memory_order_relaxed);
      c.mHead = chain;
      c.mCount = chain->mChainCount;
    }

    // Hands the thread's chain over. With `wait` false a busy lock leaves
    // the chain with the thread, up to MAX_LOCAL blocks; past MAX_POOLED
    // shared blocks, the blocks go back to the heap.
    void Give(Cache& c, bool wait) noexcept {
      if (c.mHead == nullptr) return;
      {
        std::unique_lock<std::mutex> lock(mLock, std::defer_lock);
        // A busy lock leaves the chain with the thread up to MAX_LOCAL
        // blocks; past that the thread waits for the lock (held for a few
        // stores) rather than giving the blocks to the heap, where the
        // producers would only have to get them back.
        if (wait) {
          lock.lock();
        } else if (!lock.try_lock()) {
          if (c.mCount < MAX_LOCAL) return;
          lock.lock();
        }
        if (lock.owns_lock() && mBlocks + c.mCount <= MAX_POOLED) {
          c.mHead->mNextChain = mChains;
          c.mHead->mChainCount = c.mCount;
          mChains = c.mHead;
          mBlocks += c.mCount;
          mAny.store(true, std::memory_order_relaxed);
          c.mHead = nullptr;
          c.mCount = 0;
          return;
        }
      }
      FreeBlock* b = c.mHead;
      c.mHead = nullptr;
      c.mCount = 0;
      while (b != nullptr) {
        FreeBlock* next = b->mNext;
        ::operator delete(b);
        b = next;
      }
    }
  };

  static Cache& Local() {
    static thread_local Cache cache;
    return cache;
  }
  // Never destroyed: threads may still free blocks during process exit.
  static Pool& Common() {
    static Pool* pool = [] {
      auto* made = new Pool();
      Pooling::IdleTrim::Register(&TrimShared);
      return made;
    }();
    return *pool;
  }

 public:
  // Frees the shared list's blocks but its newest chain (the load that
  // needed them has gone); the threads' own chains stay theirs.
  static void TrimShared() noexcept {
    Pool& pool = Common();
    FreeBlock* rest = nullptr;
    {
      std::lock_guard<std::mutex> lock(pool.mLock);
      if (pool.mChains == nullptr) return;
      rest = pool.mChains->mNextChain;
      pool.mChains->mNextChain = nullptr;
      pool.mBlocks = pool.mChains->mChainCount;
    }
    while (rest != nullptr) {
      FreeBlock* chain = rest;
      rest = chain->mNextChain;
      while (chain != nullptr) {
        FreeBlock* next = chain->mNext;
        ::operator delete(chain);
        chain = next;
      }
    }
  }
  // Blocks on the shared list now.
  static size_t SharedBlocks() {
    Pool& pool = Common();
    std::lock_guard<std::mutex> lock(pool.mLock);
    return pool.mBlocks;
  }

 private:

  static constinit inline thread_local bool tCacheGone = false;
};

}  // namespace Shared::Concurrent
