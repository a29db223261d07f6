/*
 * Recycles bot memory by size class and cuts fresh blocks from large chunks when a class has no
 * free one. The scope open on the thread decides where Allocate takes memory, while the header
 * before a block tells Free where it belongs, whatever scope is open by then. A released arena
 * lives on until its last block comes back.
 */
#include "battle/trusted/ai/BotArena.h"

#include <algorithm>
#include <cstdlib>

namespace Shared::Battle::Trusted::Ai {

namespace {

// In front of every block: its arena (null for the heap) and size class.
struct alignas(BotArena::GRAIN) Header {
  BotArena* arena;
  size_t sizeClass;
};
// With a header of exactly one grain, header + 1 lands on the next grain.
static_assert(sizeof(Header) == BotArena::GRAIN);

thread_local BotArena* tCurrent = nullptr;

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

}  // namespace

BotArena* BotArena::Make() { return new BotArena(); }

void BotArena::Release(BotArena* arena) {
  if (arena == nullptr) return;
  arena->mReleased = true;
  if (arena->mLive == 0) delete arena;
}

BotArena::~BotArena() {
  while (mChunkList != nullptr) {
    void* next = *static_cast<void**>(mChunkList);
    ::operator delete(mChunkList);
    mChunkList = next;
  }
}

BotArena::Scope::Scope(BotArena* arena) : mPrevious(tCurrent) { tCurrent = arena; }
BotArena::Scope::~Scope() { tCurrent = mPrevious; }

void BotArena::Reserve(size_t bytes) {
  if (size_t(mEnd - mCursor) < bytes) NewChunk(bytes);
}

// The unused rest of the previous chunk is not handed out any more, but blocks already cut from it
// stay valid until the arena goes.
void BotArena::NewChunk(size_t bytes) {
  // The link takes the chunk's first grain.
  const size_t size = std::max(bytes, CHUNK_BYTES) + GRAIN;
  auto* chunk = static_cast<std::byte*>(::operator new(size));
  *reinterpret_cast<void**>(chunk) = mChunkList;
  mChunkList = chunk;
  mCursor = chunk + GRAIN;
  mEnd = chunk + size;
  ++mChunks;
}

void* BotArena::Take(size_t sizeClass) {
  // Classes count from 1, hence the shifted index. The free list's link lies inside the freed
  // block, so it needs no memory of its own.
  FreeBlock*& head = mFree[sizeClass - 1];
  Header* header;
  if (head != nullptr) {
    header = HeaderOf(head);
    head = head->next;
  } else {
    const size_t bytes = GRAIN + sizeClass * GRAIN;
    if (size_t(mEnd - mCursor) < bytes) NewChunk(CHUNK_BYTES);
    header = reinterpret_cast<Header*>(mCursor);
    mCursor += bytes;
  }
  header->arena = this;
  header->sizeClass = sizeClass;
  ++mLive;
  return header + 1;
}

void BotArena::Give(void* block, size_t sizeClass) noexcept {
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = mFree[sizeClass - 1];
  mFree[sizeClass - 1] = freed;
  --mLive;
  // Has to stay the last statement, as no member may be touched after it.
  if (mReleased && mLive == 0) delete this;
}

void* BotArena::Allocate(size_t bytes) {
  // A request for 0 bytes still takes class 1, and GRAIN + 1 bytes round up to class 2.
  const size_t sizeClass = std::max<size_t>(1, (bytes + GRAIN - 1) / GRAIN);
  if (tCurrent != nullptr && sizeClass <= CLASSES) return tCurrent->Take(sizeClass);
  if (bytes > std::numeric_limits<size_t>::max() - GRAIN) throw std::bad_alloc();
  auto* header = static_cast<Header*>(::operator new(bytes + GRAIN));
  header->arena = nullptr;
  header->sizeClass = 0;
  return header + 1;
}

void BotArena::Free(void* block) noexcept {
  if (block == nullptr) return;
  Header* header = HeaderOf(block);
  if (header->arena != nullptr) {
    header->arena->Give(block, header->sizeClass);
  } else {
    ::operator delete(header);
  }
}

}  // namespace Shared::Battle::Trusted::Ai
