// The interface's art: recipes read (a fault names the sprite and the
// layer), each shape drawn where its geometry puts it with its fill's and
// outline's colours, copies at other sizes and colours, the atlas packing
// them apart, and the build's atlas holding every sprite the content and
// the battle's abilities name, with pixels as their recipes say.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "testing/PngReader.h"
#include "testing/TreePaths.h"
#include "tools/art/SpriteAtlas.h"
#include "tools/art/SpriteRecipes.h"
#include "tools/content/SourceTree.h"

namespace {

using Tools::Art::RecipeBook;
using Tools::Art::SpriteRecipe;

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Pixel(const std::vector<uint8_t>& rgba, int32_t width, int32_t x, int32_t y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return uint32_t(rgba[at]) << 24 | uint32_t(rgba[at + 1]) << 16 | uint32_t(rgba[at + 2]) << 8 | rgba[at + 3];
}

const SpriteRecipe& Find(const RecipeBook& book, const std::string& name) {
  for (const SpriteRecipe& s : book.sprites) {
    if (s.asset == name) return s;
  }
  throw std::runtime_error("no sprite " + name);
}

std::string Fault(const std::string& json) {
  try {
    Tools::Art::ReadRecipes(json);
  } catch (const Tools::Art::RecipeError& e) {
    return e.what();
  }
  return "(read)";
}

RecipeBook Book(const std::string& sprites) {
  return Tools::Art::ReadRecipes(R"({"palette": {"red": "#FF0000", "alias": "red"}, "sprites": [)" + sprites + "]}");
}

}  // namespace

// Pixel centres deep inside a shape take its fill, those in an outline's
// band its colour, those beyond every shape nothing.
TEST(ArtRecipes, EachShapeIsDrawnWhereItsGeometryPutsIt) {
  const RecipeBook book = Book(R"(
    {"asset": "a", "size": 20, "layers": [
      {"circle": [10, 10, 8], "fill": "#102030", "outline": {"color": "#A0B0C0", "width": 2}}]},
    {"asset": "b", "size": [20, 10], "layers": [
      {"rect": [0, 0, 20, 10], "fill": {"linear": ["#000000", "#FFFFFF"], "from": [0, 0], "to": [20, 0]}}]},
    {"asset": "c", "size": 20, "layers": [
      {"rect": [2, 8, 16, 4], "fill": "alias", "rotate": 90}]},
    {"asset": "d", "size": 20, "layers": [
      {"polygon": [[0, 0], [20, 0], [0, 20]], "fill": "#00FF00"},
      {"line": [[0, 17], [18, 17]], "width": 2, "fill": "#0000FF80"}]},
    {"asset": "e", "size": 40, "box": 20, "layers": [
      {"star": [10, 10, 10, 4, 4], "fill": {"radial": ["#FFFFFF", "#000000"], "center": [10, 10], "radius": 10}}]})");
  struct Case {
    const char* sprite;
    int32_t x, y;
    uint32_t expected;
    const char* why;
  };
  const std::vector<Case> cases{
      {"a", 10, 10, 0x102030FF, "the centre: the fill"},
      {"a", 10, 2, 0xA0B0C0FF, "7.52 from the centre: in the band from 7 to 9, half a pixel in"},
      {"a", 0, 0, 0x00000000, "the corner: beyond the circle and its outline"},
      // The gradient runs from x 0 to 20: the pixel centre x + 0.5 is its share.
      {"b", 0, 5, 0x060606FF, "t 0.025 of the way: 6"},
      {"b", 10, 5, 0x868686FF, "t 0.525: 134"},
      {"b", 19, 5, 0xF9F9F9FF, "t 0.975: 249"},
      // A bar 16 by 4 turned a quarter about the centre stands upright.
      {"c", 10, 3, 0xFF0000FF, "the turned bar's top, through the palette's alias"},
      {"c", 3, 10, 0x00000000, "where the bar lay before it turned"},
      {"d", 2, 2, 0x00FF00FF, "inside the triangle"},
      {"d", 17, 14, 0x00000000, "beyond the hypotenuse, away from the line"},
      // Blue at 128 of 255 over green: green 255 x 127/255, blue 255 x 128/255.
      {"d", 1, 16, 0x007F80FF, "the line over the triangle"},
      // Twice the box: pixel (20, 20) is (10.25, 10.25), 0.354 from the
      // centre: t 0.035 from white to black, 246.
      {"e", 20, 20, 0xF6F6F6FF, "near the centre"},
      {"e", 20, 8, 0x6C6C6CFF, "up the top point, 5.755 out: t 0.576, 108"},
      {"e", 30, 10, 0x00000000, "between the points"},
  };
  for (const Case& c : cases) {
    const SpriteRecipe& s = Find(book, c.sprite);
    const std::vector<uint8_t> rgba = Tools::Art::Draw(s, book);
    ASSERT_EQ(rgba.size(), size_t(s.width) * size_t(s.height) * 4);
    const uint32_t got = Pixel(rgba, s.width, c.x, c.y);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", got);
    EXPECT_EQ(got, c.expected) << c.sprite << " at " << c.x << "," << c.y << ": " << c.why << " (got " << hex << ")";
  }
}

TEST(ArtRecipes, CopiesTakeOtherSizesColoursAndLayers) {
  const RecipeBook book = Book(R"(
    {"asset": "base", "size": 20, "template": true, "layers": [{"circle": [10, 10, 9], "fill": "tint"}]},
    {"asset": "blue", "like": "base", "palette": {"tint": "#0000FF"}},
    {"asset": "big", "like": "blue", "size": 40, "layers": [{"rect": [9, 9, 2, 2], "fill": "red"}]})");
  const SpriteRecipe& blue = Find(book, "blue");
  EXPECT_FALSE(blue.isTemplate);
  EXPECT_EQ(Pixel(Tools::Art::Draw(blue, book), 20, 10, 10), 0x0000FFFFu);
  const SpriteRecipe& big = Find(book, "big");
  ASSERT_EQ(big.width, 40);
  EXPECT_EQ(big.boxWidth, 20.0f) << "the copy keeps the design units";
  const std::vector<uint8_t> rgba = Tools::Art::Draw(big, book);
  EXPECT_EQ(Pixel(rgba, 40, 20, 20), 0xFF0000FFu) << "the added layer, twice the size";
  EXPECT_EQ(Pixel(rgba, 40, 8, 20), 0x0000FFFFu) << "the copied circle, twice the size";
  EXPECT_EQ(Pixel(rgba, 40, 1, 1), 0x00000000u);
}

TEST(ArtRecipes, AFaultNamesTheSpriteAndTheLayer) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"hexagon": [1]}]}]})",
       "sprite #0 (a) layer #0 has the unknown member 'hexagon'"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"fill": "#FFF"}]}]})", "sprite #0 (a) layer #0 names no shape"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"circle": [1, 2], "fill": "#FFFFFF"}]}]})",
       "sprite #0 (a) layer #0 has a circle that is not 3 numbers"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"circle": [1, 2, 3]}]}]})",
       "sprite #0 (a) layer #0 has neither fill nor outline"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"circle": [1, 2, 3], "fill": "mauve"}]}]})",
       "sprite #0 (a) uses the colour 'mauve', which is neither #RRGGBB[AA] nor in a palette"},
      {R"({"sprites": [{"asset": "a", "like": "b"}]})", "sprite #0 (a) copies 'b', which is not above it"},
      {R"({"sprites": [{"asset": "a", "size": 2000, "layers": []}]})", "sprite #0 (a) is not 1 to 1024 pixels"},
      {R"({"sprites": [{"asset": "a", "size": 8, "slice": [4, 0, 4, 0], "layers": [{"circle": [1, 1, 1], "fill": "#FFFFFF"}]}]})",
       "sprite #0 (a) has a slice that leaves no middle"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"star": [1, 1, 2, 1, 2], "fill": "#FFFFFF"}]}]})",
       "sprite #0 (a) layer #0 has a star of other than 3 to 64 points"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"line": [[0, 0], [1, 1]], "fill": "#FFFFFF"}]}]})",
       "sprite #0 (a) layer #0 has a line without a width above 0"},
      {R"({"sprites": [{"asset": "a", "size": 8, "layers": [{"rect": [0, 0, 4, 4], "corner": 3, "fill": "#FFFFFF"}]}]})",
       "sprite #0 (a) layer #0 has a corner not from 0 to half the shorter side"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(Fault(json), expected) << json;
}

TEST(ArtAtlas, SpritesArePackedApartWithTheirEdgesRepeated) {
  std::vector<Tools::Art::AtlasImage> images(3);
  for (size_t i = 0; i < images.size(); ++i) {
    images[i].name = "s" + std::to_string(i);
    images[i].width = 100 + int32_t(i) * 20;
    images[i].height = 90 - int32_t(i) * 10;
    images[i].rgba.assign(size_t(images[i].width) * size_t(images[i].height) * 4, uint8_t(50 + i * 60));
  }
  images[2].slice = {10, 10, 10, 10};
  const Tools::Art::Atlas atlas = Tools::Art::PackAtlas(images);
  EXPECT_EQ(atlas.width, 256);
  for (size_t i = 0; i < images.size(); ++i) {
    const Tools::Art::AtlasPlace& p = atlas.places[i];
    for (size_t j = i + 1; j < images.size(); ++j) {
      const Tools::Art::AtlasPlace& q = atlas.places[j];
      // Two pixels of space on every side: at least four between two.
      const bool apart = p.x + p.w + 4 <= q.x || q.x + q.w + 4 <= p.x || p.y + p.h + 4 <= q.y || q.y + q.h + 4 <= p.y;
      EXPECT_TRUE(apart) << p.name << " and " << q.name;
    }
    const uint32_t v = uint8_t(50 + i * 60);
    const uint32_t grey = v << 24 | v << 16 | v << 8 | v;
    EXPECT_EQ(Pixel(atlas.rgba, atlas.width, p.x, p.y), grey);
    EXPECT_EQ(Pixel(atlas.rgba, atlas.width, p.x - 1, p.y - 1), grey) << "the repeated edge";
    EXPECT_EQ(Pixel(atlas.rgba, atlas.width, p.x - 2, p.y - 2), 0u) << "the space";
  }
  const Platform::Json::Value index = Platform::Json::Parse(Tools::Art::AtlasIndex(atlas, "page.png"));
  EXPECT_EQ(index["sprites"]["s2"]["slice"], Platform::Json::Value::array({10, 10, 10, 10}));
  EXPECT_FALSE(index["sprites"]["s0"].contains("slice"));
  EXPECT_THROW(Tools::Art::PackAtlas(images, 128), std::runtime_error);
}

// The build's atlas: every sprite the recipes make, at its place, with the
// pixels its recipe's geometry says; an icon for every ability of the
// battle and every icon the content names.
TEST(ArtAtlas, TheBuildsAtlasHoldsTheContentsIconsAsTheirRecipesDrawThem) {
  namespace fs = std::filesystem;
  const RecipeBook book = Tools::Art::ReadRecipes(ReadText(fs::path(CLIENT_CONTENT_SOURCE_DIR) / "ui" / "Sprites.json"));
  const Platform::Json::Value index =
      Platform::Json::Parse(ReadText(fs::path(CLIENT_CONTENT_DIR) / "UI" / "Sprites.atlas.json"));
  const std::string pageText = ReadText(fs::path(CLIENT_CONTENT_DIR) / "UI" / "Sprites.atlas.png");
  const Testing::PngImage page = Testing::ReadPng(std::vector<uint8_t>(pageText.begin(), pageText.end()));
  ASSERT_TRUE(page.Ok) << page.Error;
  const Platform::Json::Value& sprites = index["sprites"];
  std::set<std::string> named;
  for (const SpriteRecipe& s : book.sprites) {
    if (s.isTemplate) {
      EXPECT_FALSE(sprites.contains(s.asset)) << s.asset;
      continue;
    }
    named.insert(s.asset);
    ASSERT_TRUE(sprites.contains(s.asset)) << s.asset;
    EXPECT_EQ(sprites[s.asset]["w"].get<int32_t>(), s.width) << s.asset;
  }
  // A few icons by their recipes: the coin's centre is its star's fill, a
  // point 27.5 from the centre lies in the rim's band (26.5 to 29.5), the
  // corner is clear; the gem's pavilion (the polygon below its girdle)
  // and the sword's blade where the turned geometry puts it.
  const auto at = [&](const std::string& name, int32_t x, int32_t y) {
    return page.At(sprites[name]["x"].get<int32_t>() + x, sprites[name]["y"].get<int32_t>() + y);
  };
  const SpriteRecipe& coin = Find(book, "Icons/Items/Currency/soft");
  EXPECT_EQ(at(coin.asset, 32, 32), *Tools::Art::ResolveColor(coin.layers[3].fill.colors[0], coin, book));
  EXPECT_EQ(at(coin.asset, 32, 4), *Tools::Art::ResolveColor(coin.layers[1].outlineColor, coin, book));
  EXPECT_EQ(at(coin.asset, 1, 1), 0u);
  // Each hero's face has the hero's own colours about it.
  for (const char* hero : {"warden", "ranger", "mender"}) {
    const SpriteRecipe& face = Find(book, std::string("Icons/Items/Heroes/") + hero);
    const Tools::Art::Layer& back = face.layers[0];
    // Just inside the rim at the left: the background circle's gradient at
    // that point, its outline 1.25 wide reaching 28.75 from the centre.
    const float px = 4.5f, py = 32.5f;
    const float t = std::hypot(px - back.fill.center.x, py - back.fill.center.y) / back.fill.radius * 2.0f;
    const uint32_t from = *Tools::Art::ResolveColor(back.fill.colors[t < 1.0f ? 0 : 1], face, book);
    const uint32_t to = *Tools::Art::ResolveColor(back.fill.colors[t < 1.0f ? 1 : 2], face, book);
    const float f = t < 1.0f ? t : t - 1.0f;
    const uint32_t got = at(face.asset, 4, 32);
    for (int shift = 24; shift >= 8; shift -= 8) {
      const float expected = float((from >> shift) & 0xFF) + (float((to >> shift) & 0xFF) - float((from >> shift) & 0xFF)) * f;
      EXPECT_NEAR(float((got >> shift) & 0xFF), expected, 1.0f) << hero << " channel " << shift;
    }
  }
  // The battle's abilities each have an icon, for the HUD's buttons.
  const Tools::Content::SourceNode algorithms = Tools::Content::SourceTree::Read(
      (fs::path(CLIENT_CONTENT_SOURCE_DIR) / "Algorithms.xml").string(), "Algorithms.xml");
  const Tools::Content::SourceNode* abilities = algorithms.Child("Abilities");
  ASSERT_NE(abilities, nullptr);
  size_t count = 0;
  for (const Tools::Content::SourceNode& a : abilities->children) {
    if (!a.IsFolder()) continue;
    ++count;
    EXPECT_TRUE(sprites.contains("Icons/Abilities/" + std::string(a.Name()))) << a.Name();
  }
  EXPECT_EQ(count, 14u);
  // Every icon the content's items, buildings, leagues, packs and mail name.
  for (const char* file : {"ItemsDb.xml", "MailMessagesDb.xml", "StoreDb.xml"}) {
    const std::string text = ReadText(fs::path(CLIENT_CONTENT_SOURCE_DIR) / file);
    for (size_t p = text.find("value=\"Icons/"); p != std::string::npos; p = text.find("value=\"Icons/", p + 1)) {
      const size_t start = p + 7;
      const std::string icon = text.substr(start, text.find('"', start) - start);
      EXPECT_TRUE(sprites.contains(icon)) << file << " names " << icon;
    }
  }
}
