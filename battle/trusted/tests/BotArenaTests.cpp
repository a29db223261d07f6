#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "battle/trusted/ai/BotArena.h"

namespace {

using namespace Shared::Battle::Trusted::Ai;

struct Node : BotArenaObject {
  explicit Node(int32_t v) : value(v) {}
  int32_t value;
  char payload[40] = {};
};

TEST(BotArena, HandsOutAlignedBlocksAndTakesFreedOnesBackBySize) {
  BotArena* arena = BotArena::Make();
  {
    const BotArena::Scope scope(arena);
    void* a = BotArena::Allocate(24);
    void* b = BotArena::Allocate(24);
    void* c = BotArena::Allocate(100);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % BotArena::GRAIN, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % BotArena::GRAIN, 0u);
    EXPECT_NE(a, b);
    std::memset(a, 0xAB, 24);
    std::memset(b, 0xCD, 24);
    EXPECT_EQ(arena->LiveBlocks(), 3u);
    BotArena::Free(a);
    // The same size class gets the freed block; another class does not.
    void* bigger = BotArena::Allocate(100);
    EXPECT_NE(bigger, a);
    void* again = BotArena::Allocate(17);
    EXPECT_EQ(again, a);
    EXPECT_EQ(static_cast<unsigned char*>(b)[23], 0xCD);
    for (void* p : {b, c, bigger, again}) BotArena::Free(p);
    EXPECT_EQ(arena->LiveBlocks(), 0u);
    EXPECT_EQ(arena->Chunks(), 1u);
  }
  BotArena::Release(arena);
}

TEST(BotArena, ServesFromTheHeapOutsideItsScopeAndForLargeBlocks) {
  BotArena* arena = BotArena::Make();
  void* outside = BotArena::Allocate(32);
  {
    const BotArena::Scope scope(arena);
    void* large = BotArena::Allocate(BotArena::LARGEST + 1);
    std::memset(large, 1, BotArena::LARGEST + 1);
    EXPECT_EQ(arena->LiveBlocks(), 0u);
    BotArena::Free(large);
    // A block from the heap is freed to the heap inside a scope too.
    BotArena::Free(outside);
    BotVector<int32_t> list;
    for (int32_t i = 0; i < 100; ++i) list.push_back(i);
    EXPECT_EQ(arena->LiveBlocks(), 1u);
    EXPECT_EQ(list[99], 99);
  }
  EXPECT_EQ(arena->LiveBlocks(), 0u);
  BotArena::Release(arena);
}

TEST(BotArena, GrowsByChunksAndOutlivesItsOwnerUntilTheLastBlock) {
  BotArena* arena = BotArena::Make();
  arena->Reserve(4096);
  std::unique_ptr<Node> kept;
  {
    const BotArena::Scope scope(arena);
    std::unique_ptr<Node> nodes[3000];
    for (int32_t i = 0; i < 3000; ++i) nodes[i] = std::make_unique<Node>(i);
    EXPECT_GT(arena->Chunks(), 1u);
    EXPECT_EQ(nodes[2999]->value, 2999);
    kept = std::move(nodes[7]);
  }
  // Nested scopes restore the outer arena.
  BotArena* other = BotArena::Make();
  {
    const BotArena::Scope outer(arena);
    {
      const BotArena::Scope inner(other);
      auto node = std::make_unique<Node>(1);
      EXPECT_EQ(other->LiveBlocks(), 1u);
    }
    auto node = std::make_unique<Node>(2);
    EXPECT_EQ(arena->LiveBlocks(), 2u);
  }
  BotArena::Release(other);
  EXPECT_EQ(arena->LiveBlocks(), 1u);
  BotArena::Release(arena);
  // Still readable after its owner let go; freeing it frees the arena
  // (ASan tells a leak or a use after free).
  EXPECT_EQ(kept->value, 7);
  kept.reset();
}

}  // namespace
