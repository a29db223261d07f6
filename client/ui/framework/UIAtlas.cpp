/*
 * Reads the sprite page with its index, checks one against the other, and answers lookups by
 * sprite name. Parse does the checking and throws at the first fault; LoadFolder feeds it from
 * disk and turns the exception into an error text. Install puts one atlas in a slot shared by the
 * process and lets the window layouts ask it which names exist. Upload makes the texture from the
 * decoded pixels, which stay in memory for PixelAt.
 */
#include "client/ui/framework/UIAtlas.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "client/ui/framework/GraphicsQuality.h"
#include "client/ui/framework/WindowLayouts.h"
#include "platform/image/Png.h"
#include "platform/json/Json.h"

namespace Client::UI {

namespace {

std::unique_ptr<UIAtlas>& TheAtlas() {
  // The holder is allocated and never deleted, so the installed atlas is not destroyed among the
  // other statics at exit, and pointers to it held elsewhere do not dangle then.
  static std::unique_ptr<UIAtlas>* atlas = new std::unique_ptr<UIAtlas>();
  return *atlas;
}

int32_t Whole(const Platform::Json::Value& v, const std::string& what, int32_t least, int32_t most) {
  if (!v.is_number_integer()) throw std::runtime_error(what + " is not a whole number");
  // Taken at 64 bits before the range check, so a number too big for int32_t is refused instead of
  // being cut to one that might pass. Both bounds are inclusive.
  const int64_t n = v.get<int64_t>();
  if (n < least || n > most) throw std::runtime_error(what + " is out of range");
  return static_cast<int32_t>(n);
}

}  // namespace

std::unique_ptr<UIAtlas> UIAtlas::Parse(std::string_view index, const std::vector<uint8_t>& png) {
  namespace Json = Platform::Json;
  Json::Value root;
  try {
    root = Json::ParseObject(index);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the atlas index is not JSON: ") + e.what());
  }
  if (!root.contains("width") || !root.contains("height") || !root.contains("sprites") || !root["sprites"].is_object()) {
    throw std::runtime_error("the atlas index wants width, height and sprites");
  }
  auto atlas = std::make_unique<UIAtlas>();
  atlas->mWidth = Whole(root["width"], "the atlas width", 1, MAX_SIDE);
  atlas->mHeight = Whole(root["height"], "the atlas height", 1, MAX_SIDE);
  int32_t w = 0, h = 0;
  std::string error;
  if (!Platform::Image::DecodePngRgba(png.data(), png.size(), w, h, atlas->mPixels, error, MAX_SIDE)) {
    throw std::runtime_error("the atlas page does not read: " + error);
  }
  // Sprite rectangles are checked against the index's size but read from the decoded page. Were
  // the two to differ, the offsets computed below could point at the wrong pixels or past the end.
  if (w != atlas->mWidth || h != atlas->mHeight) throw std::runtime_error("the atlas page is not of the index's size");
  for (auto it = root["sprites"].begin(); it != root["sprites"].end(); ++it) {
    const std::string where = "the atlas sprite '" + it.key() + "'";
    const Json::Value& s = *it;
    if (!s.is_object() || !s.contains("x") || !s.contains("y") || !s.contains("w") || !s.contains("h")) {
      throw std::runtime_error(where + " wants x, y, w and h");
    }
    Entry e;
    // The corner comes first because it sets the room left for the size: on a page 256 wide, x =
    // 200 allows a w of 1 to 56, so the sprite cannot cross the right edge.
    e.x = Whole(s["x"], where + "'s x", 0, atlas->mWidth - 1);
    e.y = Whole(s["y"], where + "'s y", 0, atlas->mHeight - 1);
    e.w = Whole(s["w"], where + "'s w", 1, atlas->mWidth - e.x);
    e.h = Whole(s["h"], where + "'s h", 1, atlas->mHeight - e.y);
    if (s.contains("slice")) {
      const Json::Value& slice = s["slice"];
      if (!slice.is_array() || slice.size() != 4) throw std::runtime_error(where + "'s slice is not four numbers");
      // Even places are the left and right edges, held to the width; odd ones are top and bottom,
      // held to the height.
      for (size_t i = 0; i < 4; ++i) e.slice[i] = Whole(slice[i], where + "'s slice", 0, i % 2 == 0 ? e.w : e.h);
      // At least one pixel must remain between opposite edges: in a sprite 48 wide, edges of 24
      // and 24 are refused, while 23 and 24 leave one column to stretch.
      if (e.slice[0] + e.slice[2] >= e.w || e.slice[1] + e.slice[3] >= e.h) {
        throw std::runtime_error(where + "'s slice leaves no middle");
      }
    }
    // Assumed plain until a byte other than 255 turns up in any channel, alpha included; that byte
    // ends both loops. Done once here, so drawing only has to read the flag.
    e.plain = true;
    for (int32_t y = 0; y < e.h && e.plain; ++y) {
      const uint8_t* p = atlas->mPixels.data() + (static_cast<size_t>(e.y + y) * static_cast<size_t>(atlas->mWidth) +
                                                  static_cast<size_t>(e.x)) * 4;
      for (int32_t x = 0; x < e.w * 4; ++x) {
        if (p[x] != 255) {
          e.plain = false;
          break;
        }
      }
    }
    atlas->mEntries.emplace(it.key(), e);
  }
  return atlas;
}

std::unique_ptr<UIAtlas> UIAtlas::LoadFolder(const std::string& contentDir, std::string& error) {
  namespace fs = std::filesystem;
  error.clear();
  const fs::path index = fs::path(contentDir) / INDEX;
  const fs::path page = fs::path(contentDir) / PAGE;
  std::error_code ec;
  // The error_code overloads report a path that cannot be examined as no regular file instead of
  // throwing, so it counts as missing and leaves the error empty.
  if (contentDir.empty() || !fs::is_regular_file(index, ec) || !fs::is_regular_file(page, ec)) return nullptr;
  std::ifstream indexIn(index, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(indexIn)), std::istreambuf_iterator<char>());
  std::ifstream pageIn(page, std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(pageIn)), std::istreambuf_iterator<char>());
  try {
    return Parse(text, png);
  } catch (const std::exception& e) {
    error = index.string() + ": " + e.what();
    return nullptr;
  }
}

const UIAtlas::Entry* UIAtlas::Find(std::string_view name) const {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  // The entry returned belongs to the atlas and is gone when the atlas is replaced.
  const auto it = mEntries.find(name);
  return it == mEntries.end() ? nullptr : &it->second;
}

std::vector<std::string> UIAtlas::Names() const {
  std::vector<std::string> out;
  // Names come out sorted, as the map keeps them.
  for (const auto& [name, e] : mEntries) out.push_back(name);
  return out;
}

uint32_t UIAtlas::PixelAt(std::string_view name, int32_t x, int32_t y) const {
  const Entry* e = Find(name);
  // The limits are the sprite's own, so a neighbour on the page is never read. An unknown name
  // also gives 0, the same as a fully transparent black pixel.
  if (e == nullptr || x < 0 || y < 0 || x >= e->w || y >= e->h) return 0;
  const size_t at = (static_cast<size_t>(e->y + y) * static_cast<size_t>(mWidth) + static_cast<size_t>(e->x + x)) * 4;
  // Red goes to the top byte and alpha to the lowest: 255, 128, 0, 255 becomes 0xFF8000FF.
  return uint32_t(mPixels[at]) << 24 | uint32_t(mPixels[at + 1]) << 16 | uint32_t(mPixels[at + 2]) << 8 | mPixels[at + 3];
}

Platform::Render::Rect UIAtlas::Uv(const Entry& e) const {
  const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
  // Position and size are both fractions of the page: on a 256 by 128 page, a 64 by 32 sprite at
  // (64, 32) gives 0.25 for all four.
  return Platform::Render::Rect{static_cast<float>(e.x) / w, static_cast<float>(e.y) / h, static_cast<float>(e.w) / w,
                                static_cast<float>(e.h) / h};
}

bool UIAtlas::Upload(Platform::Render::IRenderer& renderer, std::string& error) {
  // An existing texture is kept whichever renderer is passed, so ForgetTexture has to come before
  // an upload to a new one. After a refusal the id is still NO_TEXTURE, and the next call tries
  // again.
  if (mTexture != Platform::Render::NO_TEXTURE) return true;
  mTexture = renderer.CreateTexture(mWidth, mHeight, mPixels.data(), error);
  if (mTexture == Platform::Render::NO_TEXTURE) return false;
  // The quality setting is read only when the texture is made; later calls return above and do not
  // apply a change.
  renderer.SetTextureSmooth(mTexture, GraphicsSettings::SmoothSprites());
  return true;
}

void UIAtlas::Install(std::unique_ptr<UIAtlas> atlas) {
  // The former atlas is destroyed here, which ends the life of entries found in it.
  TheAtlas() = std::move(atlas);
  if (UIAtlas* a = TheAtlas().get()) {
    // The check captures a bare pointer to the atlas, so the catalogue must be set anew whenever
    // the slot changes; with no atlas it is cleared.
    WindowLayouts::SetSpriteCatalogue([a](std::string_view name) { return a->Find(name) != nullptr; });
  } else {
    WindowLayouts::SetSpriteCatalogue({});
  }
}

UIAtlas* UIAtlas::Installed() { return TheAtlas().get(); }

}  // namespace Client::UI
