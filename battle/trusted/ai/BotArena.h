#pragma once

// The memory of a battle's bots: their trees, blackboards, command queues
// and lists come from chunks the battle's AI reserves at its start, handed
// out by size class and taken back into per-class free lists when a bot
// goes, so that a unit spawning mid-battle builds its bot without touching
// the heap. Every block carries its arena in a header, so that a block goes
// home whichever arena is current when it is freed; outside an arena's
// scope (tests, tools) the heap serves as usual. An arena serves one
// battle's thread at a time, as the battle does.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace Shared::Battle::Trusted::Ai {

class BotArena {
 public:
  // Every block is a multiple of this, aligned to it.
  static constexpr size_t GRAIN = 16;
  // Larger blocks come from the heap.
  static constexpr size_t LARGEST = 1024;
  // A chunk made when the reserve runs out.
  static constexpr size_t CHUNK_BYTES = 64 * 1024;

  // Lives until its owner released it and its last block came back.
  static BotArena* Make();
  static void Release(BotArena* arena);

  // `bytes` more are handed out without a new chunk.
  void Reserve(size_t bytes);

  // Makes the arena the thread's current one for its lifetime.
  class Scope {
   public:
    explicit Scope(BotArena* arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    BotArena* mPrevious;
  };

  // From the thread's current arena, else the heap.
  static void* Allocate(size_t bytes);
  static void Free(void* block) noexcept;

  size_t LiveBlocks() const { return mLive; }
  size_t Chunks() const { return mChunks; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  static constexpr size_t CLASSES = LARGEST / GRAIN;

  BotArena() = default;
  ~BotArena();
  void* Take(size_t sizeClass);
  void Give(void* block, size_t sizeClass) noexcept;
  void NewChunk(size_t bytes);

  FreeBlock* mFree[CLASSES] = {};
  // Chunks are linked through their first bytes.
  void* mChunkList = nullptr;
  std::byte* mCursor = nullptr;
  std::byte* mEnd = nullptr;
  size_t mLive = 0;
  size_t mChunks = 0;
  bool mReleased = false;
};

// A container allocator over the current bot arena.
template <class T>
class BotAllocator {
 public:
  using value_type = T;
  static_assert(alignof(T) <= BotArena::GRAIN, "bot arena blocks are aligned to 16 bytes");

  BotAllocator() = default;
  template <class U>
  BotAllocator(const BotAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(BotArena::Allocate(count * sizeof(T)));
  }
  void deallocate(T* block, size_t) noexcept { BotArena::Free(block); }

  friend bool operator==(const BotAllocator&, const BotAllocator&) { return true; }
};

template <class T>
using BotVector = std::vector<T, BotAllocator<T>>;

// A base whose objects, made with new, come from the current bot arena.
class BotArenaObject {
 public:
  static void* operator new(size_t bytes) { return BotArena::Allocate(bytes); }
  static void operator delete(void* block) noexcept { BotArena::Free(block); }
};

}  // namespace Shared::Battle::Trusted::Ai
