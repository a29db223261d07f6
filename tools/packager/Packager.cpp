/*
 * Turns compiled content, languages, fonts and sprites into two path-to-bytes maps, one for the
 * client's packaged folder and one for the bundles server. ReadSprites parses and checks a sprite
 * list, DrawSprites renders each entry to PNG, and PackSprites puts the same pixels on one atlas.
 * Package works in memory only: it builds the zips first, then the bundles, then the indexes,
 * because each index holds the sizes, hashes or names of what was built before it.
 * ReadContentFolder fills the input's files from disk and WriteTree puts a finished map back
 * there.
 */
#include "tools/packager/Packager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/app/resources/BundleIndexes.h"
#include "core/MD5Helper.h"
#include "platform/archive/ZipArchive.h"
#include "platform/bundles/AssetBundle.h"
#include "platform/image/Png.h"
#include "core/crypto/Signatures.h"
#include "platform/json/Json.h"

namespace Tools::Packager {

namespace fs = std::filesystem;
namespace Json = Platform::Json;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string Md5(const std::vector<uint8_t>& bytes) {
  return Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes.data(), bytes.size()));
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char may hold.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An index file and its version text beside it.
void PutIndex(std::map<std::string, std::vector<uint8_t>>& out, const std::string& path, const std::string& json) {
  // The hash is taken from the very bytes stored, so the text must be final when it gets here; a
  // signed index is sealed before the call, not after.
  const std::vector<uint8_t> bytes = Bytes(json);
  out[path] = bytes;
  out[path + ".hash"] = Bytes(Md5(bytes));
}

// "#RRGGBBAA" as RGBA; none for any other text.
std::optional<uint32_t> ParseColor(const std::string& text) {
  // Nine characters are '#' and eight digits. A shorter form without alpha, such as "#FFFFFF",
  // stops here and becomes the caller's error.
  if (text.size() != 9) return std::nullopt;
  return Art::HexColor(text);
}

}  // namespace

// Goes over the list twice: ReadRecipes takes the recipe entries and reports the positions of the
// others, then the loop below walks the same array and parses those others itself. The order of
// the result is the order of the source.
std::vector<SpriteSource> ReadSprites(const std::string& json) {
  // Recipes first: they check the whole list's names and the palette.
  std::vector<size_t> simpleIndices;
  // Each drawn recipe sprite points straight into this book's sprites, so it also carries the
  // shared pointer; without that the pointers would dangle once this function returns. For the
  // same reason the book's list must not change after the loop starts.
  auto book = std::make_shared<Tools::Art::RecipeBook>(Tools::Art::ReadRecipes(json, &simpleIndices));
  Json::Value root;
  try {
    root = Json::ParseObject(json);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the sprites source is not JSON: ") + e.what());
  }
  const auto list = root.find("sprites");
  if (list == root.end() || !list->is_array()) throw std::runtime_error("the sprites source has no \"sprites\" list");
  std::vector<SpriteSource> out;
  std::set<std::string> seen;
  size_t index = 0;
  // Position in the book, which moves only on recipe entries. With a list of simple, recipe,
  // template, recipe, simpleIndices is {0} and entries 1, 2 and 3 take book sprites 0, 1 and 2.
  size_t recipe = 0;
  for (const Json::Value& entry : *list) {
    // Counts from zero, so the first entry is "sprite #0". The index is already one further after
    // this line, which is why the lookup below uses index - 1.
    const std::string where = "sprite #" + std::to_string(index++);
    if (!entry.is_object()) throw std::runtime_error(where + " is not an object");
    if (std::find(simpleIndices.begin(), simpleIndices.end(), index - 1) == simpleIndices.end()) {
      // The position advances before the template test, as templates take a place in the book too;
      // skipping them earlier would pair later entries with the wrong recipe.
      const Tools::Art::SpriteRecipe& r = book->sprites[recipe++];
      // Noted even for a template, so a later simple entry with the same name is refused as a
      // duplicate.
      seen.insert(r.asset);
      if (r.isTemplate) continue;
      SpriteSource drawn;
      drawn.Asset = r.asset;
      // One number can't hold both sides, so this is the longer one: a 64 x 32 recipe gets 64.
      // SpriteSize gives the true width and height.
      drawn.Size = std::max(r.width, r.height);
      drawn.Recipe = &r;
      drawn.Book = book;
      out.push_back(std::move(drawn));
      continue;
    }
    SpriteSource sprite;
    std::string shape = "Circle", fill = "#FFFFFFFF", edge = "#000000FF";
    try {
      Json::Read(entry, "asset", sprite.Asset);
      Json::Read(entry, "shape", shape);
      Json::Read(entry, "size", sprite.Size);
      Json::Read(entry, "fill", fill);
      Json::Read(entry, "edge", edge);
    } catch (const std::exception& e) {
      // Thrown again to put the entry's position in front, since the reader's own message can't
      // know it.
      throw std::runtime_error(where + ": " + e.what());
    }
    if (sprite.Asset.empty()) throw std::runtime_error(where + " names no asset");
    const std::string named = where + " (" + sprite.Asset + ")";
    // Names must be unique because DrawSprites keys its result by asset, where a second picture
    // would replace the first.
    if (!seen.insert(sprite.Asset).second) throw std::runtime_error(named + " is there twice");
    if (shape == "Circle") {
      sprite.Kind = SpriteSource::Shape::Circle;
    } else if (shape == "Square") {
      sprite.Kind = SpriteSource::Shape::Square;
    } else if (shape == "Diamond") {
      sprite.Kind = SpriteSource::Shape::Diamond;
    } else if (shape == "Ring") {
      sprite.Kind = SpriteSource::Shape::Ring;
    } else {
      throw std::runtime_error(named + " has the unknown shape '" + shape + "'");
    }
    // Keeps the pixel buffer of a simple sprite small: 512 x 512 x 4 is 1,048,576 bytes at most.
    // Recipe entries have left the loop by now and aren't measured here.
    if (sprite.Size < 4 || sprite.Size > 512) throw std::runtime_error(named + " is not 4 to 512 pixels");
    const std::optional<uint32_t> fillColor = ParseColor(fill), edgeColor = ParseColor(edge);
    if (!fillColor || !edgeColor) throw std::runtime_error(named + " has a colour that is not #RRGGBBAA");
    sprite.Fill = *fillColor;
    sprite.Edge = *edgeColor;
    out.push_back(std::move(sprite));
  }
  return out;
}

// Use this rather than the Size field wherever pixels are interpreted: a recipe may be wider than
// high, and its rows are width pixels long.
std::pair<int32_t, int32_t> SpriteSize(const SpriteSource& sprite) {
  if (sprite.Recipe != nullptr) return {sprite.Recipe->width, sprite.Recipe->height};
  return {sprite.Size, sprite.Size};
}

std::vector<uint8_t> DrawSpriteRgba(const SpriteSource& sprite) {
  // A recipe needs its book to be drawn, so both must be set; the fields of the simple form are
  // ignored then.
  if (sprite.Recipe != nullptr && sprite.Book != nullptr) return Tools::Art::Draw(*sprite.Recipe, *sprite.Book);
  const int32_t n = sprite.Size;
  // Starts as all zeros, that is fully transparent, so the loop can leave a pixel outside the
  // shape simply by skipping it.
  std::vector<uint8_t> rgba(static_cast<size_t>(n) * static_cast<size_t>(n) * 4, 0);
  // Distances in pixels from the centre, measured at pixel centres; the
  // edge is a band of a sixteenth of the size (at least one pixel) inside
  // the outline.
  const double half = n / 2.0;
  // A 64 pixel sprite gets an edge of 4 pixels; one of 8 would get half a pixel and is raised to
  // 1, so the edge stays visible.
  const double edge = std::max(1.0, n / 16.0);
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      // The half pixel makes the picture symmetric: at size 4 the columns lie 1.5, 0.5, 0.5 and
      // 1.5 from the centre.
      const double dx = std::fabs(x + 0.5 - half), dy = std::fabs(y + 0.5 - half);
      // How far inside the outline the pixel lies (negative: outside).
      double inside = 0.0;
      switch (sprite.Kind) {
        case SpriteSource::Shape::Circle:
        case SpriteSource::Shape::Ring: inside = half - std::sqrt(dx * dx + dy * dy); break;
        case SpriteSource::Shape::Square: inside = half - std::max(dx, dy); break;
        // On the outline dx + dy equals half. Dividing by the root of two turns the rest into the
        // distance at right angles to the slanted side, so the edge band is as thick as on the
        // other shapes.
        case SpriteSource::Shape::Diamond: inside = (half - (dx + dy)) / std::sqrt(2.0); break;
      }
      if (inside <= 0.0) continue;
      uint32_t color = inside <= edge ? sprite.Edge : sprite.Fill;
      // A ring is the outer half of a circle, edged on both sides.
      if (sprite.Kind == SpriteSource::Shape::Ring) {
        // At size 64 half is 32 and the edge 4: depths up to 4 are the outer edge, up to 12 the
        // fill, up to 16 the inner edge, and anything deeper is the transparent hole.
        if (inside > half / 2.0) continue;
        if (inside > half / 2.0 - edge) color = sprite.Edge;
      }
      uint8_t* px = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x)) * 4];
      // The colour holds red in its top byte and alpha in its lowest, so 0x11223344 is stored as
      // 11, 22, 33, 44. Shifting keeps that order whatever the machine's byte order.
      px[0] = static_cast<uint8_t>(color >> 24);
      px[1] = static_cast<uint8_t>(color >> 16);
      px[2] = static_cast<uint8_t>(color >> 8);
      px[3] = static_cast<uint8_t>(color);
    }
  }
  return rgba;
}

// The map sorts by asset name, so the order of the sprite list is lost here; PackSprites keeps it.
std::map<std::string, std::vector<uint8_t>> DrawSprites(const std::vector<SpriteSource>& sprites) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const SpriteSource& sprite : sprites) {
    const auto [w, h] = SpriteSize(sprite);
    out[sprite.Asset] = Platform::Image::EncodePngRgba(w, h, DrawSpriteRgba(sprite));
  }
  return out;
}

Tools::Art::Atlas PackSprites(const std::vector<SpriteSource>& sprites) {
  std::vector<Tools::Art::AtlasImage> images;
  for (const SpriteSource& sprite : sprites) {
    Tools::Art::AtlasImage img;
    img.name = sprite.Asset;
    std::tie(img.width, img.height) = SpriteSize(sprite);
    img.rgba = DrawSpriteRgba(sprite);
    // Only recipes carry a slice; a simple sprite keeps the default of AtlasImage.
    if (sprite.Recipe != nullptr) img.slice = sprite.Recipe->slice;
    images.push_back(std::move(img));
  }
  return Tools::Art::PackAtlas(images);
}

// Asks the same function that Package uses to place files, so the answer matches the archive a
// file really ends up in.
std::string ArchiveOf(const std::string& path) { return Client::Resources::ArchivePlaceOf(path).Archive; }

// Touches no disk and reads everything from the input. A bundle has to be entered in several
// places under one name: the packaged bytes, the manifest, the size list, the asset mappings, the
// startup list and a ball. A new kind of bundle needs all of them.
PackageOutput Package(const PackageInput& input) {
  PackageOutput out;
  const std::string bundlesFolder = "AssetBundles/" + input.Platform + "/";
  // Archives: one per area, entries relative to the archive's name.
  std::map<std::string, Platform::Archive::ZipArchiveWriter> archives;
  std::vector<std::string> allFiles;
  for (const auto& [path, bytes] : input.Files) {
    // Root files (the content's checksum list) sit beside the areas, in
    // no area archive: the loader reads them from the archive root.
    if (path.find('/') == std::string::npos) {
      // Such a file isn't added to allFiles either, so "AllFiles" names only files that sit inside
      // an archive.
      if (input.ShipArchives) out.Packaged["Archives/" + path] = bytes;
      continue;
    }
    const Client::Resources::ArchivePlace place = Client::Resources::ArchivePlaceOf(path);
    // The writer is created by the first file of its area. As input.Files is sorted by path,
    // entries are added in the same order on every run.
    archives[place.Archive].AddEntry(place.Entry, bytes);
    allFiles.push_back(path);
    if (input.ShipArchives) out.Packaged["Archives/" + path] = bytes;
  }
  Json::OrderedValue archiveValues = Json::OrderedValue::array();
  Json::OrderedValue startupArchives = Json::OrderedValue::array();
  std::vector<std::string> archiveNames;
  for (auto& [name, writer] : archives) {
    // Built once and then hashed, measured and stored from the same bytes, so the index always
    // fits the zip on the server.
    const std::vector<uint8_t> zip = writer.ToBytes();
    const std::string hash = Md5(zip);
    out.ArchiveHashes[name] = hash;
    out.Server["Archives/" + name + ".zip"] = zip;
    archiveValues.push_back(Json::OrderedValue{{"Name", name}, {"Hash", hash}, {"Size", zip.size()}});
    // Startup lists only what ships in the package. With ShipArchives off this list stays empty,
    // while the archive index still names every archive.
    if (input.ShipArchives) startupArchives.push_back(Json::OrderedValue{{"Name", name}, {"Hash", hash}});
    archiveNames.push_back(name);
  }
  const std::string archiveIndex = Json::Dump(Json::OrderedValue{{"ArchivesIndex", Json::OrderedValue{{"values", archiveValues}}},
                                                                 {"AllFiles", allFiles}});
  if (input.SigningKey.empty()) {
    PutIndex(out.Server, "Archives/ArchivesFileInfoIndex.json", archiveIndex);
  } else {
    const std::optional<Shared::Crypto::Ed25519PrivateKey> key = Shared::Crypto::Ed25519::ParsePrivateKey(input.SigningKey);
    // A key that can't be parsed ends the packaging; falling back to an unsigned index would hide
    // the mistake until a client refuses it.
    if (!key) throw std::runtime_error("the signing key is not the Base64 of an Ed25519 private key");
    // The ".hash" beside it is of the sealed text, so it differs from the one of the packaged
    // index, which is put below without a seal.
    PutIndex(out.Server, "Archives/ArchivesFileInfoIndex.json", Shared::Crypto::SignedDocument::Seal(archiveIndex, *key));
  }
  PutIndex(out.Packaged, "Archives/ArchivesFileInfoIndex.json", archiveIndex);

  // Bundles: one per language source.
  Platform::Bundles::AssetBundleManifest manifest;
  Json::OrderedValue bundleValues = Json::OrderedValue::array();
  Json::OrderedValue mappings = Json::OrderedValue::array();
  Json::OrderedValue balls = Json::OrderedValue::array();
  Json::OrderedValue startupBundles = Json::OrderedValue::array();
  std::vector<std::string> gameBundles;
  // The atlas files travel only with sprites: when input.Sprites is empty, SpriteFiles is ignored
  // and no sprites bundle is made.
  if (!input.Sprites.empty()) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sprites(input.Sprites.begin(), input.Sprites.end());
    sprites.insert(sprites.end(), input.SpriteFiles.begin(), input.SpriteFiles.end());
    const std::vector<uint8_t> bytes = Platform::Bundles::AssetBundle::Build(sprites);
    out.Packaged[bundlesFolder + "sprites.brook"] = bytes;
    manifest.Add("sprites", Md5(bytes));
    bundleValues.push_back(Json::OrderedValue{{"Name", "sprites"}, {"Size", bytes.size()}});
    for (const auto& [name, png] : input.Sprites) mappings.push_back(Json::OrderedValue{{"AssetPath", name}, {"BundleName", "sprites"}});
    for (const auto& [name, file] : input.SpriteFiles) {
      mappings.push_back(Json::OrderedValue{{"AssetPath", name}, {"BundleName", "sprites"}});
    }
    startupBundles.push_back(Json::OrderedValue{{"Name", "sprites"}, {"Hash", Md5(bytes)}});
    // Has to happen before the "FULLGAME" ball is built below, because the ball takes the list as
    // it is at that moment.
    gameBundles.push_back("sprites");
  }
  // Present in every package; without sprites its bundle list is just empty.
  balls.push_back(Json::OrderedValue{{"Name", "FULLGAME"},
                                     {"Dependencies", Json::OrderedValue::array()},
                                     {"AssetBundles", gameBundles},
                                     {"Archives", archiveNames}});
  if (!input.Fonts.empty()) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> fonts(input.Fonts.begin(), input.Fonts.end());
    const std::vector<uint8_t> bytes = Platform::Bundles::AssetBundle::Build(fonts);
    out.Packaged[bundlesFolder + "fonts.brook"] = bytes;
    manifest.Add("fonts", Md5(bytes));
    bundleValues.push_back(Json::OrderedValue{{"Name", "fonts"}, {"Size", bytes.size()}});
    for (const auto& [name, font] : input.Fonts) mappings.push_back(Json::OrderedValue{{"AssetPath", name}, {"BundleName", "fonts"}});
    startupBundles.push_back(Json::OrderedValue{{"Name", "fonts"}, {"Hash", Md5(bytes)}});
    balls.push_back(Json::OrderedValue{{"Name", "FONTS"},
                                       {"Dependencies", Json::OrderedValue::array()},
                                       {"AssetBundles", std::vector<std::string>{"fonts"}},
                                       {"Archives", Json::OrderedValue::array()}});
  }
  // The "FONTS" ball exists only when there are fonts, so the dependency is left out together with
  // it and never names a missing ball.
  const std::vector<std::string> localizationDependencies =
      input.Fonts.empty() ? std::vector<std::string>{} : std::vector<std::string>{"FONTS"};
  // The code keeps its case in the bundle name but is upper case in the asset and the ball: "en"
  // gives "localization_en", ".../EN/I2ArvExternal.prefab" and "LOCALIZATION_EN".
  for (const auto& [code, source] : input.Languages) {
    const std::string bundle = "localization_" + code;
    const std::string asset = "Assets/_DATA/Localization/" + Upper(code) + "/I2ArvExternal.prefab";
    const std::vector<uint8_t> bytes = Platform::Bundles::AssetBundle::Build({{asset, Bytes(source)}});
    out.Packaged[bundlesFolder + bundle + ".brook"] = bytes;
    manifest.Add(bundle, Md5(bytes));
    bundleValues.push_back(Json::OrderedValue{{"Name", bundle}, {"Size", bytes.size()}});
    mappings.push_back(Json::OrderedValue{{"AssetPath", asset}, {"BundleName", bundle}});
    startupBundles.push_back(Json::OrderedValue{{"Name", bundle}, {"Hash", Md5(bytes)}});
    balls.push_back(Json::OrderedValue{{"Name", "LOCALIZATION_" + Upper(code)},
                                       {"Dependencies", localizationDependencies},
                                       {"AssetBundles", std::vector<std::string>{bundle}},
                                       {"Archives", Json::OrderedValue::array()}});
  }
  // Built after every manifest.Add, or the later bundles would be absent from it. The manifest's
  // own bundle is named after the platform, for example "AssetBundles/Linux/Linux.brook", and is
  // listed in none of the indexes.
  out.Packaged[bundlesFolder + input.Platform + ".brook"] =
      Platform::Bundles::AssetBundle::Build({{Platform::Bundles::AssetBundle::MANIFEST_ASSET, Bytes(manifest.ToJson())}});
  PutIndex(out.Packaged, bundlesFolder + "BundleInfoIndex.json", Json::Dump(Json::OrderedValue{{"values", bundleValues}}));
  PutIndex(out.Packaged, bundlesFolder + "RuntimeAssetBundlesInfo.json",
           Json::Dump(Json::OrderedValue{{"Version", input.Version},
                                         {"BallsIndex", Json::OrderedValue{{"Balls", balls}}},
                                         {"Index", Json::OrderedValue{{"assetToAssetBundleIndex",
                                                                       Json::OrderedValue{{"values", mappings}}}}}}));
  // Stored directly rather than through PutIndex, so this file gets no ".hash" text beside it.
  out.Packaged["StartupResourceFilesInfo.json"] =
      Bytes(Json::Dump(Json::OrderedValue{{"bundles", Json::OrderedValue{{"values", startupBundles}}},
                                          {"archives", Json::OrderedValue{{"values", startupArchives}}}}));
  return out;
}

// Adds to the map it is given: a path already there is replaced, other entries stay.
void ReadContentFolder(const std::string& folder, std::map<std::string, std::vector<uint8_t>>& files) {
  const fs::path root(folder);
  const fs::path assets = root / "Assets";
  std::error_code error;
  // The error_code form answers false for a missing folder instead of throwing, so the user gets
  // this message rather than a filesystem one.
  if (!fs::is_directory(assets, error)) throw std::runtime_error("no Assets folder under " + folder);
  auto read = [&files, &root](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Keys use forward slashes on every platform. Package depends on that when it looks for '/' to
    // tell root files from area files.
    files[fs::relative(file, root).generic_string()] =
        std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The checksum list lets the loader find a damaged packaged file.
  const fs::path checksums = root / Shared::Battle::Trusted::Content::ContentPaths::CHECKSUMS;
  // The list is optional; content without it is read just the same.
  if (fs::is_regular_file(checksums, error)) read(checksums);
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (entry.is_regular_file()) read(entry.path());
  }
}

// Creates the folders it needs and overwrites files of the same path. Other files already under
// the root are left alone, so output of an earlier run can remain.
void WriteTree(const std::string& root, const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [path, bytes] : files) {
    const fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    // Binary mode keeps the bytes as they are; a translated line end would no longer fit the
    // hashes in the indexes.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("can't write " + full.string());
  }
}

}  // namespace Tools::Packager
