// The view art file: what is written reads back the same, a rig naming a
// bone, part, slot or skin it lacks is left out with one line naming it
// (the others load), and bytes that are no file read as nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/image/Png.h"
#include "platform/scene/ViewArt.h"

using namespace Platform::Scene;

namespace {

// A 4x2 atlas: red left half, blue right half.
std::vector<uint8_t> AtlasPng() {
  // Pixels go in row by row from the top, four bytes each in red, green, blue, alpha order. The
  // colour is picked per column, so both rows are red, red, blue, blue.
  std::vector<uint8_t> rgba;
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool left = x < 2;
      rgba.insert(rgba.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255});
    }
  }
  std::vector<uint8_t> png;
  // The 16 is the length of one row in bytes: 4 pixels of 4 bytes each.
  Platform::Image::EncodePngRgba(4, 2, rgba.data(), 16, Platform::Image::PngOptions{}, png);
  return png;
}

// The tests count on the order here: bones root, body, head become indices 0, 1, 2, and each
// parent stands before its child. Slots, skins and clips refer to bones, slots and parts by name,
// and reading turns those names into indices.
ArtRig Knight() {
  ArtRig r;
  r.name = "knight";
  r.mix = 0.15f;
  r.bones = {{"root", "", 0, 0, 0, 1, 1}, {"body", "root", 0, 0.5f, 0, 1, 1}, {"head", "body", 0, 0.6f, 10, 1, 1}};
  r.slots = {{"body", "body", "torso"}, {"head", "head", "helm"}};
  r.skins = {{"festive", {{"head", "hat"}}}};
  ArtRig::Clip idle{"idle", 1.0f, {{"step", 0.5f, 2, 0.25f}}, {{RigTimeline::Kind::Rotate, RigCurve::Smooth, "head", {{0, 0, 0}, {1, 5, 0}}}}};
  r.clips = {idle};
  return r;
}

// Parts are found under the rig's name, so the slot part "torso" needs a sprite "knight/torso",
// and its festive variant adds "@festive". Only the torso has such a variant; helm and hat have
// none. The hat begins at x = 2 and is 2 wide, so it ends exactly at the atlas width of 4.
ViewArt::Contents Sample() {
  ViewArt::Contents c;
  c.atlasWidth = 4;
  c.atlasHeight = 2;
  c.atlasPng = AtlasPng();
  c.sprites = {{"knight/hat", 2, 0, 2, 2, -0.5f, 0, 0.5f, 1}, {"knight/helm", 0, 0, 2, 2, -0.5f, 0, 0.5f, 1},
               {"knight/torso", 0, 0, 4, 2, -1, 0, 1, 1}, {"knight/torso@festive", 2, 0, 2, 1, -1, 0, 1, 1}};
  c.rigs = {Knight()};
  return c;
}

}  // namespace

TEST(ViewArt, WhatIsWrittenReadsBackAndTheRigResolves) {
  const ViewArt::Contents c = Sample();
  const std::vector<uint8_t> bytes = ViewArt::Write(c);
  ViewArt art;
  std::string error;
  std::vector<std::string> rigErrors;
  ASSERT_TRUE(art.Read(bytes.data(), bytes.size(), error, rigErrors)) << error;
  EXPECT_TRUE(rigErrors.empty());
  // Sprites are compared as a whole list, so their order must survive the round trip as well as
  // their values.
  EXPECT_EQ(art.Sprites(), c.sprites);
  const SkeletonData* rig = art.FindRig("knight");
  ASSERT_NE(rig, nullptr);
  EXPECT_FLOAT_EQ(rig->mix, 0.15f);
  ASSERT_EQ(rig->bones().size(), 3u);
  // The head's parent "body" is the second bone, hence index 1; the head slot below sits on the
  // third bone, index 2.
  EXPECT_EQ(rig->bones()[2].parent, 1);
  EXPECT_EQ(rig->slots()[1].bone, 2);
  ASSERT_NE(rig->FindAnimation("idle"), nullptr);
  EXPECT_EQ(rig->FindAnimation("idle")->timelines[0].bone, 2) << "the clip's bone by name, resolved";
  EXPECT_EQ(art.FindRig("squire"), nullptr);
  ASSERT_NE(art.FindSprite("knight/helm.png"), nullptr) << "an image file's name finds its sprite";
  EXPECT_EQ(art.FindSprite("knight/helm.png")->name, "knight/helm");
  EXPECT_EQ(art.FindSprite("knight/boots.png"), nullptr);
  // The atlas's pixels: red at the left, blue at the right.
  const std::vector<uint8_t>& px = art.AtlasPixels();
  // The size is asserted before the indexing below: 4 by 2 pixels of 4 bytes make 32 bytes.
  ASSERT_EQ(px.size(), 4u * 2u * 4u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 0);
  // Byte 14 is the blue channel of the fourth pixel in the first row: 3 pixels of 4 bytes, plus 2.
  EXPECT_EQ(px[3 * 4 + 2], 255);
  // A part under a skin: its own colours when drawn, else the plain part.
  EXPECT_EQ(FindPartSprite(art, "knight", "torso", "festive")->name, "knight/torso@festive");
  // There is no "knight/helm@festive", so the skin falls back to the plain helm.
  EXPECT_EQ(FindPartSprite(art, "knight", "helm", "festive")->name, "knight/helm");
  EXPECT_EQ(FindPartSprite(art, "knight", "helm", "")->name, "knight/helm");
  EXPECT_EQ(FindPartSprite(art, "knight", "boots", ""), nullptr);
}

// Each case damages the knight in one place and adds an intact squire. The knight must vanish with
// exactly the expected line, while the squire still loads from the same bytes.
TEST(ViewArt, ARigNamingWhatItLacksIsLeftOutWithOneLine) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*spoil)(ArtRig&);
    const char* line;
  };
  // Swapping body and head gives the order root, head, body. The head's parent then exists but
  // comes later, and is reported as unknown: a parent must be listed before its children. The last
  // case empties the other lists too, so that no bone, slot or part name is left to be reported in
  // place of the missing bones.
  const Case cases[] = {
      {"unknown parent", [](ArtRig& r) { r.bones[2].parent = "neck"; },
       "rig 'knight': bone 'head' names unknown parent bone 'neck'"},
      {"parent after child", [](ArtRig& r) { std::swap(r.bones[1], r.bones[2]); },
       "rig 'knight': bone 'head' names unknown parent bone 'body'"},
      {"slot's bone", [](ArtRig& r) { r.slots[0].bone = "tail"; }, "rig 'knight': slot 'body' names unknown bone 'tail'"},
      {"slot's part", [](ArtRig& r) { r.slots[1].part = "crown"; }, "rig 'knight': slot 'head' names unknown part 'crown'"},
      {"skin's slot", [](ArtRig& r) { r.skins[0].parts[0].first = "cape"; },
       "rig 'knight': skin 'festive' names unknown slot 'cape'"},
      {"skin's part", [](ArtRig& r) { r.skins[0].parts[0].second = "crown"; },
       "rig 'knight': skin 'festive' names unknown part 'crown'"},
      {"clip's bone", [](ArtRig& r) { r.clips[0].timelines[0].bone = "tail"; },
       "rig 'knight': clip 'idle' names unknown bone 'tail'"},
      {"no bones", [](ArtRig& r) { r.bones.clear(); r.slots.clear(); r.skins.clear(); r.clips.clear(); },
       "rig 'knight': no bones"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViewArt::Contents contents = Sample();
    ArtRig squire = Knight();
    squire.name = "squire";
    // The squire shares the knight's parts by name: give it its own.
    for (const char* part : {"hat", "helm", "torso"}) {
      contents.sprites.push_back({std::string("squire/") + part, 0, 0, 1, 1, 0, 0, 1, 1});
    }
    // Only the first rig is spoiled. The squire comes from its own call of Knight(), so the damage
    // cannot reach it.
    c.spoil(contents.rigs[0]);
    contents.rigs.push_back(squire);
    const std::vector<uint8_t> bytes = ViewArt::Write(contents);
    ViewArt art;
    std::string error;
    std::vector<std::string> rigErrors;
    // A bad rig does not fail the read: its line goes to rigErrors, while the result and error
    // speak for the file as a whole.
    ASSERT_TRUE(art.Read(bytes.data(), bytes.size(), error, rigErrors)) << error;
    ASSERT_EQ(rigErrors.size(), 1u);
    EXPECT_EQ(rigErrors[0], c.line);
    EXPECT_EQ(art.FindRig("knight"), nullptr);
    EXPECT_NE(art.FindRig("squire"), nullptr) << "the other rigs load";
  }
}

TEST(ViewArt, BytesThatAreNoFileReadAsNothing) {
  const std::vector<uint8_t> bytes = ViewArt::Write(Sample());
  // Every cut of the file, and a byte too many.
  for (size_t n = 0; n < bytes.size(); ++n) {
    ViewArt art;
    std::string error;
    std::vector<std::string> rigErrors;
    EXPECT_FALSE(art.Read(bytes.data(), n, error, rigErrors)) << n;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(art.FindRig("knight"), nullptr);
    EXPECT_TRUE(art.Sprites().empty());
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  // This one object takes the three reads that follow, so the last one also shows that it can be
  // read into after failures.
  ViewArt art;
  std::string error;
  std::vector<std::string> rigErrors;
  EXPECT_FALSE(art.Read(longer.data(), longer.size(), error, rigErrors));
  EXPECT_NE(error.find("bytes after the last rig"), std::string::npos) << error;
  // A sprite outside the atlas is refused.
  ViewArt::Contents outside = Sample();
  // Moving the hat from x = 2 to 3 with its width of 2 puts its right edge at 5, past the atlas
  // width of 4.
  outside.sprites[0].x = 3;
  const std::vector<uint8_t> out = ViewArt::Write(outside);
  EXPECT_FALSE(art.Read(out.data(), out.size(), error, rigErrors));
  EXPECT_NE(error.find("outside the atlas"), std::string::npos) << error;
  // An atlas whose PNG does not decode gives no pixels (and no crash).
  ViewArt::Contents broken = Sample();
  // Twenty bytes hold the 8-byte PNG signature, the first chunk's length and type, and the image
  // width; the header breaks off there.
  broken.atlasPng.resize(20);
  const std::vector<uint8_t> b = ViewArt::Write(broken);
  // The file's own layout is still whole, so the read succeeds and only the pixels are missing.
  ASSERT_TRUE(art.Read(b.data(), b.size(), error, rigErrors)) << error;
  EXPECT_TRUE(art.AtlasPixels().empty());
}
