#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"
#include "platform/engine/EngineTime.h"
#include "platform/engine/Texture.h"
#include "platform/image/Png.h"
#include "platform/memory/MemoryManager.h"
#include "testing/PngReader.h"

using namespace Platform::Engine;
using Platform::Memory::HeadlessMemoryManager;

TEST(HeadlessMemoryManagerTests, CountsAreWhatTestsSetAndCollectAddsOneToEach) {
  HeadlessMemoryManager memory;
  EXPECT_EQ(memory.CollectionCount(0), 0);
  memory.SetCollectionCount(1, 7);
  memory.AddCollections(0, 3);
  memory.Collect();
  // Generation 0 had 3 added and 1 from the collection, generation 1 was set to 7 and gained 1,
  // and generation 2 has only the collection's 1.
  EXPECT_EQ(memory.CollectionCount(0), 4);
  EXPECT_EQ(memory.CollectionCount(1), 8);
  EXPECT_EQ(memory.CollectionCount(2), 1);
  // Generations it does not have.
  EXPECT_EQ(memory.CollectionCount(-1), 0);
  EXPECT_EQ(memory.CollectionCount(3), 0);
  // There is no generation 5, so this has to pass without effect. The count of generation 0
  // checked below still fits.
  memory.SetCollectionCount(5, 1);

  memory.SetTotalMemory(3 * 1048576);
  EXPECT_EQ(memory.GetTotalMemory(false), 3 * 1048576);
  // Passing true collects first, which raises generation 0 from 4 to 5; passing false, as before
  // it, does not.
  EXPECT_EQ(memory.GetTotalMemory(true), 3 * 1048576);
  EXPECT_EQ(memory.CollectionCount(0), 5);
  memory.SetTotalMemory(-1);
  EXPECT_GE(memory.GetTotalMemory(false), 0);
}

TEST(HeadlessMemoryManagerTests, InstallAndRestore) {
  Platform::Memory::IMemoryManager& headless = Platform::Memory::MemoryManager();
  EXPECT_EQ(&headless, &Platform::Memory::HeadlessMemory());
  HeadlessMemoryManager mine;
  EXPECT_EQ(Platform::Memory::SetMemoryManager(&mine), &headless);
  EXPECT_EQ(&Platform::Memory::MemoryManager(), &mine);
  EXPECT_EQ(Platform::Memory::SetMemoryManager(nullptr), &mine);
  EXPECT_EQ(&Platform::Memory::MemoryManager(), &headless);
}

namespace {
// A clock that stands still until the test writes its field, so exact comparisons are possible.
struct ManualTime final : IEngineTime {
  double RealtimeSinceStartup() const override { return now; }
  double now = 0;
};
}  // namespace

TEST(EngineTimeTests, HeadlessClockRunsForwardAndCanBeReplaced) {
  const double a = EngineTime().RealtimeSinceStartup();
  const double b = EngineTime().RealtimeSinceStartup();
  EXPECT_GE(a, 0.0);
  // Two reads may fall within the same tick, so equal values are allowed and only a step backwards
  // fails.
  EXPECT_GE(b, a);
  ManualTime manual;
  manual.now = 12.5;
  IEngineTime* previous = SetEngineTime(&manual);
  EXPECT_EQ(EngineTime().RealtimeSinceStartup(), 12.5);
  EXPECT_EQ(SetEngineTime(nullptr), &manual);
  // Null brings back the built-in clock, so this holds only if no other clock was installed when
  // the test began.
  EXPECT_EQ(&EngineTime(), previous);
}

namespace {
// A multiset, because names need not be unique and objects with the same name must all be counted.
std::multiset<std::string> LiveNames() {
  std::multiset<std::string> names;
  ObjectRegistry::ForEachObject([&](const EngineObject& o) { names.insert(o.Name()); });
  return names;
}
}  // namespace

// Objects enter the registry when they are built and leave it when destroyed, whether they live on
// the stack or the heap, with no call by their owner.
TEST(ObjectRegistryTests, ListsEveryObjectWhileItLives) {
  const size_t before = ObjectRegistry::Count();
  auto a = std::make_unique<Texture2D>(2, 2, TextureFormat::RGBA32, false, "a");
  auto b = std::make_unique<RenderTexture>(2, 2, 24, "b");
  {
    Texture2D c(1, 1, TextureFormat::RGBA32, false, "c");
    EXPECT_EQ(ObjectRegistry::Count(), before + 3);
    EXPECT_EQ(LiveNames().count("c"), 1u);
  }
  EXPECT_EQ(LiveNames().count("c"), 0u);
  a.reset();
  EXPECT_EQ(LiveNames().count("a"), 0u);
  EXPECT_EQ(LiveNames().count("b"), 1u);
  b.reset();
  EXPECT_EQ(ObjectRegistry::Count(), before);
}

TEST(TextureTests, ReadPixelsFromTheActiveTargetAndEncodeToPng) {
  RenderTexture target(3, 2, 24, "target");
  target.Fill(Rgba32{10, 20, 30, 255});
  target.SetPixel(0, 0, Rgba32{255, 0, 0, 255});  // bottom left
  target.SetPixel(2, 1, Rgba32{0, 0, 255, 128});  // top right

  // With no target active the buffer has no texture, which stands for the screen. It is kept to
  // compare with the state after the target is released.
  const RenderBuffer screenColor = Graphics::ActiveColorBuffer();
  EXPECT_EQ(screenColor.Texture, nullptr);
  RenderTexture::SetActive(&target);
  EXPECT_EQ(RenderTexture::Active(), &target);
  EXPECT_EQ(Graphics::ActiveDepthBuffer(), target.DepthBuffer());

  Texture2D copy(3, 2, TextureFormat::ARGB32, false);
  // The source is whatever target is active, not an argument, so the target has to be made active
  // first. The last two numbers are the place in the copy.
  copy.ReadPixels(0, 0, 3, 2, 0, 0);
  EXPECT_EQ(copy.GetPixel(0, 0), (Rgba32{255, 0, 0, 255}));
  EXPECT_EQ(copy.GetPixel(2, 1), (Rgba32{0, 0, 255, 128}));
  // A rectangle partly outside both textures copies what overlaps.
  Texture2D corner(2, 2);
  // The target is 3 by 2, so of the 5 by 5 rectangle starting at (2, 1) only that one pixel
  // exists. It lands at (0, 0), and the rest of the small texture keeps its default.
  corner.ReadPixels(2, 1, 5, 5, 0, 0);
  EXPECT_EQ(corner.GetPixel(0, 0), (Rgba32{0, 0, 255, 128}));
  EXPECT_EQ(corner.GetPixel(1, 1), Rgba32{});

  const Testing::PngImage png = Testing::ReadPng(copy.EncodeToPNG());
  ASSERT_TRUE(png.Ok) << png.Error;
  EXPECT_EQ(png.Width, 3);
  EXPECT_EQ(png.Height, 2);
  // PNG rows run top first: the bottom-left pixel is in the last row.
  EXPECT_EQ(png.At(0, 1), 0xFF0000FFu);
  EXPECT_EQ(png.At(2, 0), 0x0000FF80u);
  EXPECT_EQ(png.At(1, 0), 0x0A141EFFu);

  RenderTexture::SetActive(nullptr);
  EXPECT_EQ(Graphics::ActiveColorBuffer(), screenColor);
}

TEST(TextureTests, DestroyedTargetLeavesTheScreen) {
  {
    RenderTexture target(1, 1, 0);
    // Set through its buffers and never released by hand. The target's own destruction has to
    // clear the active slot, or the next read would go through a dangling pointer.
    Graphics::SetRenderTarget(target.ColorBuffer(), target.DepthBuffer());
  }
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  Texture2D t(1, 1);
  t.SetPixel(0, 0, Rgba32{1, 2, 3, 4});
  // Reading from the headless screen overwrites the pixel with the default colour; the 1, 2, 3, 4
  // written before must not survive.
  t.ReadPixels(0, 0, 1, 1, 0, 0);
  EXPECT_EQ(t.GetPixel(0, 0), Rgba32{});
}

TEST(PngTests, RefusesEmptyImagesAndShortData) {
  EXPECT_THROW(Platform::Image::EncodePngRgba(0, 1, {}), std::invalid_argument);
  // Two by two pixels of four bytes need 16, so 15 is one short.
  EXPECT_THROW(Platform::Image::EncodePngRgba(2, 2, std::vector<uint8_t>(15)), std::invalid_argument);
  const auto bytes = Platform::Image::EncodePngRgba(1, 1, {1, 2, 3, 4});
  ASSERT_GE(bytes.size(), 8u);
  // The signature's first byte is not a letter, so the name is looked for from the second byte on.
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}
