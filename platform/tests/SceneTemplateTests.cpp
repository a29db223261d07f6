/*
 * Reads seed bytes into a SceneTemplateLibrary and follows the templates from there: written back
 * to the same bytes, instantiated as nodes whose renderers are collected for drawing, and refused
 * when the bytes are damaged. The first seed, with its two templates, underlies these checks, so
 * changing it shifts expected values and byte offsets. The fuzz tests at the end write the seeds
 * to disk and replay them along with cut and altered variants.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/bodies/SceneTemplatesFuzz.h"
#include "platform/scene/SceneTemplate.h"
#include "testing/FuzzCorpus.h"

using namespace Platform::Scene;

namespace {
std::vector<uint8_t> Seed(size_t i) { return Fuzz::SeedInputs()[i]; }
}  // namespace

TEST(SceneTemplates, WrittenAndReadBackAlike) {
  const std::vector<uint8_t> bytes = Seed(0);
  SceneTemplateLibrary library;
  std::string error;
  ASSERT_TRUE(library.Read(bytes.data(), bytes.size(), error)) << error;
  ASSERT_EQ(library.Count(), 2u);
  const SceneTemplate* unit = library.Find("Assets/View/Units/Sample.prefab");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(library.Find("Assets/View/Units/Other.prefab"), nullptr);
  ASSERT_NE(unit->RootComponent("UnitBehaviour"), nullptr);
  EXPECT_EQ(*unit->RootComponent("UnitBehaviour")->Find("skin"), "1");
  EXPECT_EQ(unit->RootComponent("UnitBehaviour")->Find("none"), nullptr);
  // Comparing whole files also pins the order of the templates and how each value is encoded:
  // Write has to give exactly the bytes that Read accepted.
  EXPECT_EQ(SceneTemplateLibrary::Write(library.Templates()), bytes);
  EXPECT_EQ(Fuzz::ReadTemplateBytes(bytes.data(), bytes.size()), 2u);
}

TEST(SceneTemplates, InstancesCarryTransformsRenderersAndChildren) {
  const std::vector<uint8_t> bytes = Seed(0);
  SceneTemplateLibrary library;
  std::string error;
  ASSERT_TRUE(library.Read(bytes.data(), bytes.size(), error));
  SceneRenderers renderers;
  SceneNode scene("scene");
  SceneNode& a = scene.Adopt(library.Find("Assets/View/Units/Sample.prefab")->Instantiate(renderers));
  SceneNode& b = scene.Adopt(library.Find("Assets/View/Units/Sample.prefab")->Instantiate(renderers));
  b.localPosition = Vector3(10, 0.5f, 0);
  EXPECT_EQ(a.Name(), "Sample");
  SceneNode* body = a.Find("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->localScale, Vector3(2, 2, 1));
  EXPECT_FALSE(a.Find("Body/Hidden")->activeSelf());
  EXPECT_EQ(renderers.Count(), 2u) << "one sprite per instance";
  std::vector<DrawItem> items;
  renderers.CollectDrawList(items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].node, body);
  // Body adds no offset of its own, since b was put at (10, 0.5, 0) and its sprite is exactly
  // there. The 0.5 of the first instance therefore comes from the template's root position, which
  // the assignment to b replaced.
  EXPECT_EQ(items[0].position, Vector3(0, 0.5f, 0));
  EXPECT_EQ(items[1].position, Vector3(10, 0.5f, 0));
  EXPECT_EQ(items[0].sortingOrder, 3);
  EXPECT_EQ(items[0].color.r, 255) << "white plus the added red stays capped";
  // The sprite belongs to Body and not to a itself, so removal has to reach the nodes below a.
  renderers.RemoveTree(a);
  EXPECT_EQ(renderers.Count(), 1u) << "only the other instance's sprite is left";
}

// Each damage gives one error naming what and where, and leaves nothing.
TEST(SceneTemplates, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> good = Seed(0);
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a scene template file"},
      {"other magic", with([](auto& b) { b[0] = 'X'; }), "not a scene template file"},
      {"newer version", with([](auto& b) { b[4] = 2; }), "scene template version 2 (this client reads 1)"},
      {"cut short", with([](auto& b) { b.resize(b.size() - 7); }), "the file ends inside a template at byte"},
      {"extra bytes", with([](auto& b) { b.push_back(0); }), "bytes after the last template at byte"},
      {"huge count", with([](auto& b) { b[9] = 0x7F; }), "a count beyond the end of the file at byte 6"},
      {"NaN position", with([](auto& b) {
         // The first template: path (2 + 31), root name (2 + 6), flags: then x.
         const size_t x = 10 + 33 + 8 + 1;
         // x starts at 10 + 33 + 8 + 1 = 52, the byte the error names. The little-endian bytes 00
         // 00 C0 7F form 0x7FC00000, a quiet NaN.
         b[x] = 0x00; b[x + 1] = 0x00; b[x + 2] = 0xC0; b[x + 3] = 0x7F;
       }),
       "a number that is not finite at byte 52"},
      {"node flags", with([](auto& b) { b[10 + 33 + 8] = 6; }), "unknown node flags at byte 51"},
  };
  for (const Case& c : cases) {
    SceneTemplateLibrary library;
    std::string error;
    EXPECT_FALSE(library.Read(c.bytes.data(), c.bytes.size(), error)) << c.what;
    // rfind from position 0 matches only at the start of the message, so a reason may leave off
    // the byte number that follows.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    // Nothing may remain even when the failure comes late, as with the extra byte after two
    // complete templates.
    EXPECT_EQ(library.Count(), 0u) << c.what;
  }
  SceneTemplate twice;
  twice.path = "same";
  const std::vector<uint8_t> dup = SceneTemplateLibrary::Write({twice, twice});
  SceneTemplateLibrary library;
  std::string error;
  EXPECT_FALSE(library.Read(dup.data(), dup.size(), error));
  EXPECT_EQ(error, "a second template of path same at byte 61");
}

// GoogleTest skips tests with the DISABLED_ prefix unless told to run them, so an ordinary run
// leaves the corpus directory as it is.
TEST(SceneTemplatesFuzz, DISABLED_WriteSeedCorpus) {
  Testing::WriteSeeds(Testing::FuzzDir() / "corpus" / "scene_templates", Fuzz::SeedInputs());
}

// Return values are ignored: an altered input may be read or refused, and the replay passes as
// long as no call crashes or throws.
TEST(SceneTemplatesFuzz, CorpusCutAndFlippedSeedsAndRegressionsReplay) {
  for (const auto& seed : Fuzz::SeedInputs()) {
    Testing::CutAndFlipped(seed, Testing::CutAndFlip().Cut(3).Flip(0, 1, 200).Xor({0x01, 0x80, 0xFF}),
                           [](const uint8_t* data, size_t size) { Fuzz::ReadTemplateBytes(data, size); });
  }
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "scene_templates");
  // A corpus without files fails here instead of passing with nothing replayed; the regressions
  // below carry no such demand.
  ASSERT_FALSE(corpus.empty());
  for (const auto& input : corpus) Fuzz::ReadTemplateBytes(input.data(), input.size());
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "scene_templates"))
    Fuzz::ReadTemplateBytes(input.data(), input.size());
}
