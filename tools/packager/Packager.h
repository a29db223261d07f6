#pragma once

// Lays compiled content out as the client's packaged resource folder
// ("ResourcesBuild": bundles with their manifest, the shipped archives
// unpacked, the index files with their ".hash" texts, the startup list) and
// as the bundles server's folder ("Archives/<name>.zip" and the archive
// index). The data files under "Assets/LogicResources/Runtime/<area>/" go
// into one archive per area ("Assets/LogicResources/Runtime/Data",
// ".../Logic"), the language sources into one bundle per language
// ("localization_<code>", asset "Assets/_DATA/Localization/<CODE>/I2ArvExternal.prefab"),
// and the balls are "FULLGAME" (every archive) and "LOCALIZATION_<CODE>".
// Fonts go into one bundle "fonts" (each at its asset name, "Fonts/...")
// with a ball "FONTS" that every localization ball depends on. Sprites (the
// icons and pictures the windows load by name) go into one bundle "sprites"
// of the "FULLGAME" ball, with the atlas they are packed in
// ("UI/Sprites.atlas.png" and its index "UI/Sprites.atlas.json").

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/art/SpriteAtlas.h"
#include "tools/art/SpriteRecipes.h"

namespace Tools::Packager {

struct PackageInput {
  // Compiled content: files at their relative paths ("Assets/...").
  std::map<std::string, std::vector<uint8_t>> Files;
  // Language sources by code ("en" -> the source's JSON text).
  std::map<std::string, std::string> Languages;
  // Font assets by asset name ("Fonts/DejaVuSans" -> the font file's bytes).
  std::map<std::string, std::vector<uint8_t>> Fonts;
  // Sprite assets by asset name ("Icons/Items/Currency/hard" -> PNG bytes).
  std::map<std::string, std::vector<uint8_t>> Sprites;
  // Assets of the sprites bundle beside them (the atlas page and its index).
  std::map<std::string, std::vector<uint8_t>> SpriteFiles;
  std::string Version = "1.0";
  // The platform folder of the bundles.
  std::string Platform = "Linux";
  // Ship the archives inside the packaged folder (else only on the server).
  bool ShipArchives = true;
  // The Ed25519 private key (Base64) that signs the server's archive index,
  // which the client takes only signed by the key of its built-in
  // configuration; empty: the server's index is left unsigned.
  std::string SigningKey;
};

struct PackageOutput {
  // Relative path under "ResourcesBuild" -> bytes.
  std::map<std::string, std::vector<uint8_t>> Packaged;
  // Relative path on the bundles server -> bytes.
  std::map<std::string, std::vector<uint8_t>> Server;
  // Archive name -> MD5 of its zip bytes.
  std::map<std::string, std::string> ArchiveHashes;
};

PackageOutput Package(const PackageInput& input);

// Reads every file under `folder` into `files` at its path relative to it
// (only files under "Assets/").
void ReadContentFolder(const std::string& folder, std::map<std::string, std::vector<uint8_t>>& files);
// Writes each entry under `root`.
void WriteTree(const std::string& root, const std::map<std::string, std::vector<uint8_t>>& files);

// A sprite drawn from its description: a recipe of vector shapes
// (tools/art/SpriteRecipes.h), or in the simple form a shape filled with
// one colour and edged with another, centred on a transparent square.
struct SpriteSource {
  enum class Shape : uint8_t { Circle, Square, Diamond, Ring };
  std::string Asset;
  Shape Kind = Shape::Circle;
  // Width and height in pixels, 4 to 512.
  int32_t Size = 64;
  // RGBA.
  uint32_t Fill = 0xFFFFFFFF;
  uint32_t Edge = 0x000000FF;
  // The recipe, when the entry is one (then it decides the size), and the
  // book of recipes its colours and copies come from.
  const Tools::Art::SpriteRecipe* Recipe = nullptr;
  std::shared_ptr<const Tools::Art::RecipeBook> Book;
};

// The sprite list of a sprites source, in its order (recipes' templates
// left out):
//   {"palette": {...}, "sprites":[{"asset":"UI/offerwall","shape":"Circle","size":64,
//                "fill":"#RRGGBBAA","edge":"#RRGGBBAA"}, {"asset": ..., "layers": [...]}, ...]}
// Throws std::runtime_error naming the entry for a text that is not such a
// list (bad JSON, a missing asset, an unknown shape, a size out of range, a
// colour not in that form, an asset twice, a recipe's fault).
std::vector<SpriteSource> ReadSprites(const std::string& json);
// The sprite's pixels, RGBA rows top first, Size x Size.
std::vector<uint8_t> DrawSpriteRgba(const SpriteSource& sprite);
// Every sprite of the list as PNG bytes by asset name.
std::map<std::string, std::vector<uint8_t>> DrawSprites(const std::vector<SpriteSource>& sprites);
// Width and height of the sprite's pixels.
std::pair<int32_t, int32_t> SpriteSize(const SpriteSource& sprite);
// Every sprite of the list packed into the interface's atlas page.
Tools::Art::Atlas PackSprites(const std::vector<SpriteSource>& sprites);

// The archive a resource file belongs to ("Assets/LogicResources/Runtime/Data/ItemsDb.bytes"
// -> "Assets/LogicResources/Runtime/Data").
std::string ArchiveOf(const std::string& path);

}  // namespace Tools::Packager
