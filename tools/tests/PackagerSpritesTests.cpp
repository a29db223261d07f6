// The packager's sprites: the source list read (and refused with the entry
// and the reason), each shape drawn where its geometry puts it, and the
// drawn sprites shipped in a bundle of the whole game's ball.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bundles/AssetBundle.h"
#include "platform/json/Json.h"
#include "testing/TreePaths.h"
#include "tools/packager/Packager.h"

namespace {

using Tools::Packager::SpriteSource;

// Colours are packed as 0xRRGGBBAA. The bytes of FILL and EDGE are all different, so swapped
// channels or a mix-up of the two show in a comparison.
constexpr uint32_t FILL = 0x11223344;
constexpr uint32_t EDGE = 0xA0B0C0D0;
// What a pixel outside the shape, or in a ring's hole, must hold: every channel zero, the alpha
// included.
constexpr uint32_t NONE = 0x00000000;

// Rows follow one another from the top with four bytes a pixel, and the first byte lands in the
// highest bits. Pixel (2, 13) of a 16-pixel sprite starts at byte (13 * 16 + 2) * 4 = 840. The
// index is not checked against the buffer, so a caller has to check the buffer's size first.
uint32_t Pixel(const std::vector<uint8_t>& rgba, int32_t size, int32_t x, int32_t y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
  return (uint32_t(rgba[at]) << 24) | (uint32_t(rgba[at + 1]) << 16) | (uint32_t(rgba[at + 2]) << 8) | rgba[at + 3];
}

// Turns a refusal into its text, and an accepted source into "(read)", which contains none of the
// expected reasons; a fault that slips through therefore fails its comparison. An exception that
// is no std::runtime_error passes through and fails the test by itself.
std::string Message(const std::string& json) {
  try {
    Tools::Packager::ReadSprites(json);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(read)";
}

}  // namespace

TEST(PackagerSprites, EachShapeIsDrawnWhereItsGeometryPutsIt) {
  // Distances are taken at pixel centres from the square's centre; the edge
  // is a sixteenth of the size inside the outline. A 16-pixel sprite: centre
  // 8, edge 1 pixel. A 64-pixel ring: outer radius 32, edge 4, hole from
  // radius 16 in.
  struct Case {
    SpriteSource::Shape shape;
    int32_t size;
    int32_t x, y;
    uint32_t expected;
    const char* why;
  };
  // Pixel centres add a half. Circle (0, 8) is 7.5 across and 0.5 down from the centre, a distance
  // of 7.52, between the 7 where the edge begins and the outline at 8. Diamond (3, 3) adds 4.5 and
  // 4.5 to 9, past its limit of 8. The ring's edges run from 28 to 32 and from 16 to 20, so radius
  // 23.5 is fill and 18.5 is edge.
  const std::vector<Case> cases{
      {SpriteSource::Shape::Circle, 16, 8, 8, FILL, "the centre"},
      {SpriteSource::Shape::Circle, 16, 0, 8, EDGE, "7.52 from the centre: within the edge"},
      {SpriteSource::Shape::Circle, 16, 0, 0, NONE, "the corner lies outside the circle"},
      {SpriteSource::Shape::Square, 16, 0, 0, EDGE, "the corner is on the square's edge"},
      {SpriteSource::Shape::Square, 16, 2, 13, FILL, "two pixels in from the sides"},
      {SpriteSource::Shape::Diamond, 16, 0, 0, NONE, "the corner lies outside the diamond"},
      {SpriteSource::Shape::Diamond, 16, 8, 8, FILL, "the centre"},
      {SpriteSource::Shape::Diamond, 16, 1, 8, EDGE, "0.71 inside the slanted side"},
      {SpriteSource::Shape::Diamond, 16, 3, 3, NONE, "9 of 8 along both axes: outside"},
      {SpriteSource::Shape::Ring, 64, 32, 32, NONE, "the hole"},
      {SpriteSource::Shape::Ring, 64, 32, 0, EDGE, "the outer edge"},
      {SpriteSource::Shape::Ring, 64, 32, 8, FILL, "radius 23.5: the band"},
      {SpriteSource::Shape::Ring, 64, 32, 13, EDGE, "radius 18.5: the inner edge"},
      {SpriteSource::Shape::Ring, 64, 32, 17, NONE, "radius 14.5: inside the hole"},
  };
  for (const Case& c : cases) {
    SpriteSource sprite;
    sprite.Asset = "UI/test";
    sprite.Kind = c.shape;
    sprite.Size = c.size;
    sprite.Fill = FILL;
    sprite.Edge = EDGE;
    const std::vector<uint8_t> rgba = Tools::Packager::DrawSpriteRgba(sprite);
    // Stops before Pixel reads from a buffer of the wrong size.
    ASSERT_EQ(rgba.size(), static_cast<size_t>(c.size * c.size * 4));
    EXPECT_EQ(Pixel(rgba, c.size, c.x, c.y), c.expected)
        << "shape " << int(c.shape) << " at " << c.x << "," << c.y << ": " << c.why;
  }
}

TEST(PackagerSprites, TheSourceListIsReadAndAFaultNamesItsEntry) {
  // The first entry sets every value and mixes upper and lower case hex digits; the second gives
  // just the asset, so the defaults show.
  const auto sprites = Tools::Packager::ReadSprites(
      R"({"sprites":[{"asset":"UI/offerwall","shape":"Ring","size":32,"fill":"#0a0B0c0D","edge":"#FFFFFF80"},)"
      R"({"asset":"Icons/x"}]})");
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].Asset, "UI/offerwall");
  EXPECT_EQ(sprites[0].Kind, SpriteSource::Shape::Ring);
  EXPECT_EQ(sprites[0].Size, 32);
  EXPECT_EQ(sprites[0].Fill, 0x0A0B0C0Du);
  EXPECT_EQ(sprites[0].Edge, 0xFFFFFF80u);
  // Unnamed values take their defaults: a 64-pixel white circle edged black.
  EXPECT_EQ(sprites[1].Kind, SpriteSource::Shape::Circle);
  EXPECT_EQ(sprites[1].Size, 64);
  EXPECT_EQ(sprites[1].Fill, 0xFFFFFFFFu);
  EXPECT_EQ(sprites[1].Edge, 0x000000FFu);

  // Entries are numbered from 0, so the second of two equal assets is #1. Sizes 3 and 513 lie just
  // outside the accepted range of 4 to 512. For the size "big" just the entry's number is fixed,
  // not the wording that follows.
  const std::vector<std::pair<std::string, std::string>> faults{
      {"not json", "is not JSON"},
      {"[]", "is not JSON"},
      {R"({"icons":[]})", "no \"sprites\" list"},
      {R"({"sprites":{}})", "no \"sprites\" list"},
      {R"({"sprites":[7]})", "sprite #0 is not an object"},
      {R"({"sprites":[{"shape":"Circle"}]})", "sprite #0 names no asset"},
      {R"({"sprites":[{"asset":"A"},{"asset":"A"}]})", "sprite #1 (A) is there twice"},
      {R"({"sprites":[{"asset":"A","shape":"Star"}]})", "sprite #0 (A) has the unknown shape 'Star'"},
      {R"({"sprites":[{"asset":"A","size":3}]})", "sprite #0 (A) is not 4 to 512 pixels"},
      {R"({"sprites":[{"asset":"A","size":513}]})", "sprite #0 (A) is not 4 to 512 pixels"},
      {R"({"sprites":[{"asset":"A","size":"big"}]})", "sprite #0: "},
      {R"({"sprites":[{"asset":"A","fill":"#FFF"}]})", "sprite #0 (A) has a colour that is not #RRGGBBAA"},
      {R"({"sprites":[{"asset":"A","edge":"#GG000000"}]})", "sprite #0 (A) has a colour that is not #RRGGBBAA"},
  };
  for (const auto& [json, reason] : faults) {
    // The reason may stand anywhere in the message, so text around it can change without touching
    // this table.
    EXPECT_NE(Message(json).find(reason), std::string::npos) << json << " -> " << Message(json);
  }
}

TEST(PackagerSprites, SpritesShipInABundleOfTheWholeGamesBall) {
  Tools::Packager::PackageInput input;
  input.Files["Assets/LogicResources/Runtime/Data/ItemsDb.bytes"] = {1, 2, 3};
  SpriteSource sprite;
  sprite.Asset = "Icons/Items/Currency/hard";
  sprite.Size = 8;
  // The drawn images are keyed by asset name, the same name the bundle's index has to map below.
  input.Sprites = Tools::Packager::DrawSprites({sprite});
  ASSERT_EQ(input.Sprites.size(), 1u);
  const std::vector<uint8_t>& png = input.Sprites.at("Icons/Items/Currency/hard");
  ASSERT_GE(png.size(), 8u);
  // A PNG file starts with the byte 0x89 and then the letters PNG, so the comparison begins at
  // byte 1.
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

  const Tools::Packager::PackageOutput out = Tools::Packager::Package(input);
  const auto bundleFile = out.Packaged.find("AssetBundles/Linux/sprites.brook");
  ASSERT_NE(bundleFile, out.Packaged.end());
  // Uses at, which throws for a path that was not packaged, so a missing file fails the test
  // instead of reading as empty text.
  const auto text = [&out](const std::string& path) {
    const std::vector<uint8_t>& bytes = out.Packaged.at(path);
    return std::string(bytes.begin(), bytes.end());
  };
  const Platform::Json::Value info = Platform::Json::Parse(text("AssetBundles/Linux/RuntimeAssetBundlesInfo.json"));
  const Platform::Json::Value& ball = info["BallsIndex"]["Balls"][0];
  EXPECT_EQ(ball["Name"], "FULLGAME");
  EXPECT_EQ(ball["AssetBundles"], Platform::Json::Value::array({"sprites"}));
  // The index is searched for the pair of asset and bundle, so neither its order nor further
  // entries matter.
  bool mapped = false;
  for (const auto& m : info["Index"]["assetToAssetBundleIndex"]["values"]) {
    mapped = mapped || (m["AssetPath"] == "Icons/Items/Currency/hard" && m["BundleName"] == "sprites");
  }
  EXPECT_TRUE(mapped);
  // Shipped with the application, so no download waits for it.
  EXPECT_NE(text("StartupResourceFilesInfo.json").find("\"sprites\""), std::string::npos);
  EXPECT_NE(text("AssetBundles/Linux/BundleInfoIndex.json").find("\"sprites\""), std::string::npos);

  // Without sprites the whole game's ball has no bundle and none is written.
  input.Sprites.clear();
  // The same input with the data file still in it, which shows that the bundle comes from the
  // sprites alone.
  const Tools::Packager::PackageOutput bare = Tools::Packager::Package(input);
  EXPECT_EQ(bare.Packaged.count("AssetBundles/Linux/sprites.brook"), 0u);
}

// The build's sprites source reads, and names the icons the lobby shows first.
TEST(PackagerSprites, TheSampleSpritesSourceReads) {
  std::ifstream in(std::string(CLIENT_CONTENT_SOURCE_DIR) + "/ui/Sprites.json", std::ios::binary);
  // A missing file ends the test here, before its empty text could be reported as a JSON fault.
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<SpriteSource> sprites = Tools::Packager::ReadSprites(text);
  std::vector<std::string> assets;
  for (const SpriteSource& s : sprites) assets.push_back(s.Asset);
  // Only presence is asked for, so more sprites can join the source freely, but renaming or
  // dropping one of these four fails.
  for (const char* asset : {"Icons/Items/Currency/hard", "Icons/Items/Currency/soft", "UI/offerwall", "UI/offerwall_alt"}) {
    EXPECT_NE(std::find(assets.begin(), assets.end(), asset), assets.end()) << asset;
  }
}
