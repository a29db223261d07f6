// SDL's heap: freed blocks are handed out again by size class, their
// contents kept across a grow, zeroed when asked, blocks of the system
// allocator (taken before the heap was SDL's, or too large to keep) given
// back to it; and a renderer's warm frames of translucent triangles stop
// taking new blocks.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/sdl/SdlHeap.h"
#include "platform/sdl/SdlRenderer.h"

using namespace Platform::Render;
using Platform::Sdl::SdlHeap;
using Platform::Sdl::SdlRenderer;

namespace {

void Fill(void* block, size_t size, uint8_t seed) {
  auto* bytes = static_cast<uint8_t*>(block);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7);
}

bool Holds(const void* block, size_t size, uint8_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != uint8_t(seed + i * 7)) return false;
  }
  return true;
}

// The heap is the process's: blocks SDL freed in earlier tests wait in its
// classes. Takes every spare block of size's class, and one fresh block, so
// the next allocation of that class meets only blocks the caller frees.
std::vector<void*> TakeSpares(size_t size) {
  std::vector<void*> held;
  for (;;) {
    const uint64_t reused = SdlHeap::Counts().Reused;
    void* block = SdlHeap::Allocate(size);
    if (block == nullptr) return held;
    held.push_back(block);
    if (SdlHeap::Counts().Reused == reused) return held;
  }
}

TEST(SdlHeap, FreedBlocksComeBackForSizesOfTheirClass) {
  // A freed block serves any later size up to its class (powers of two
  // from 32 bytes); a larger size needs a block of its own.
  struct Case {
    size_t first, second;
    bool same;
  };
  const Case cases[] = {
      {1, 32, true},       {17, 3, true},        {33, 64, true},         {64, 65, false},
      {1000, 1024, true},  {1000, 1025, false},  {100000, 131072, true}, {3 << 20, 4 << 20, true},
      {5 << 20, 8 << 20, true},
  };
  for (const Case& c : cases) {
    const std::vector<void*> spares = TakeSpares(c.second);
    void* a = SdlHeap::Allocate(c.first);
    ASSERT_NE(a, nullptr);
    Fill(a, c.first, 3);
    SdlHeap::Free(a);
    const SdlHeap::Stats before = SdlHeap::Counts();
    void* b = SdlHeap::Allocate(c.second);
    ASSERT_NE(b, nullptr);
    // The whole asked size is writable.
    Fill(b, c.second, 9);
    EXPECT_EQ(b == a, c.same) << c.first << " then " << c.second;
    EXPECT_EQ(SdlHeap::Counts().Reused, before.Reused + (c.same ? 1 : 0)) << c.first << " then " << c.second;
    EXPECT_EQ(SdlHeap::Counts().InUse, before.InUse + 1);
    SdlHeap::Free(b);
    for (void* spare : spares) SdlHeap::Free(spare);
  }
}

TEST(SdlHeap, GrowsKeepTheirBytesAndZeroedBlocksAreZeroAfterReuse) {
  // Growing within the class keeps the block; past it the bytes move.
  void* block = SdlHeap::Allocate(40);
  Fill(block, 40, 5);
  void* same = SdlHeap::Reallocate(block, 64);
  EXPECT_EQ(same, block);
  void* moved = SdlHeap::Reallocate(same, 5000);
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(Holds(moved, 40, 5));
  void* shrunk = SdlHeap::Reallocate(moved, 10);
  EXPECT_EQ(shrunk, moved);
  EXPECT_TRUE(Holds(shrunk, 10, 5));
  SdlHeap::Free(shrunk);
  // A dirty block handed out as zeroed reads zero throughout.
  void* dirty = SdlHeap::Allocate(256);
  Fill(dirty, 256, 1);
  SdlHeap::Free(dirty);
  auto* zeroed = static_cast<uint8_t*>(SdlHeap::AllocateZeroed(16, 16));
  ASSERT_EQ(static_cast<void*>(zeroed), dirty);
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  SdlHeap::Free(zeroed);
  // A count and size whose product overflows get nothing.
  EXPECT_EQ(SdlHeap::AllocateZeroed(SIZE_MAX / 2, 4), nullptr);
}

TEST(SdlHeap, SystemBlocksGoBackToTheSystemAndADoubleFreeChangesNothing) {
  // A block of the system allocator (as SDL holds from before the heap)
  // grows and is freed by the system: the sanitizer sees a mismatch if not.
  auto* system = static_cast<char*>(std::malloc(24));
  ASSERT_NE(system, nullptr);
  std::memcpy(system, "kept through the grow", 22);
  const SdlHeap::Stats before = SdlHeap::Counts();
  auto* grown = static_cast<char*>(SdlHeap::Reallocate(system, 100000));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::string(grown, 21), "kept through the grow");
  SdlHeap::Free(grown);
  // Blocks above the largest class are the system's too.
  void* large = SdlHeap::Allocate(SdlHeap::LARGEST_KEPT + 1);
  ASSERT_NE(large, nullptr);
  SdlHeap::Free(large);
  EXPECT_EQ(SdlHeap::Counts().Kept, before.Kept);
  EXPECT_EQ(SdlHeap::Counts().InUse, before.InUse);
  // A block freed twice is handed out once.
  void* twice = SdlHeap::Allocate(4096);
  SdlHeap::Free(twice);
  SdlHeap::Free(twice);
  void* first = SdlHeap::Allocate(4096);
  void* second = SdlHeap::Allocate(4096);
  EXPECT_NE(first, second);
  SdlHeap::Free(first);
  SdlHeap::Free(second);
  SdlHeap::Free(nullptr);
}

TEST(SdlHeap, WarmFramesOfTranslucentTrianglesTakeNoNewBlocks) {
  std::string error;
  auto renderer = SdlRenderer::CreateOffscreen(96, 96, error);
  ASSERT_NE(renderer, nullptr) << error;
  ASSERT_TRUE(SdlHeap::Installed());
  DrawList list;
  // Translucent discs and a rotated square: each triangle blended through
  // a scratch surface of SDL's.
  for (int i = 0; i < 6; ++i) list.FillCircle(Vec2{float(10 + 14 * i), 40.0f}, 9.0f, Color::Rgba(200, 40, 10, 120));
  const Vec2 square[] = {{48, 60}, {70, 75}, {55, 95}, {33, 80}};
  list.FillPolygon(square, Color::Rgba(20, 200, 90, 160));
  renderer->Render(list, Color::Rgb(0, 0, 0));
  renderer->Render(list, Color::Rgb(0, 0, 0));
  const SdlHeap::Stats warm = SdlHeap::Counts();
  for (int frame = 0; frame < 3; ++frame) renderer->Render(list, Color::Rgb(0, 0, 0));
  const SdlHeap::Stats after = SdlHeap::Counts();
  EXPECT_EQ(after.Kept, warm.Kept);
  EXPECT_EQ(after.InUse, warm.InUse);
  // The frames did draw through SDL's scratch surfaces.
  EXPECT_GT(after.Reused, warm.Reused);
  // A disc's middle: 120/255 of the paint over black, as SDL blends it.
  const uint8_t* p = renderer->Pixels() + size_t(40) * size_t(renderer->Pitch()) + size_t(10) * 4;
  EXPECT_NEAR(int(p[0]), 200 * 120 / 255, 2);
  EXPECT_NEAR(int(p[1]), 40 * 120 / 255, 2);
}

}  // namespace
