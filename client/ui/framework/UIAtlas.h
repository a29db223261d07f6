#pragma once

// The interface's sprite atlas: one page of RGBA pixels and where each
// sprite lies on it, with the edges a stretched sprite keeps ("slice"),
// as the build draws it from content/ui/Sprites.json into the compiled
// content ("UI/Sprites.atlas.png" and its index "UI/Sprites.atlas.json";
// the bundles' "sprites" holds the same two assets). The canvas draws an
// image whose sprite the installed atlas has as that part of the page,
// tinted by the image's colour (sliced ones as nine parts); others as
// before. A backend uploads the page to its renderer once (Upload).
//
// Index: {"page": "Sprites.atlas.png", "width": W, "height": H,
//         "sprites": {"name": {"x": 2, "y": 2, "w": 48, "h": 48, "slice": [l, t, r, b]}, ...}}

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Renderer.h"

namespace Client::UI {

class UIAtlas {
 public:
  static constexpr const char* PAGE = "UI/Sprites.atlas.png";
  static constexpr const char* INDEX = "UI/Sprites.atlas.json";
  static constexpr int32_t MAX_SIDE = 8192;

  struct Entry {
    int32_t x = 0, y = 0, w = 0, h = 0;
    // Pixels of the left, top, right and bottom edges; all 0: not sliced.
    std::array<int32_t, 4> slice{0, 0, 0, 0};
    // Every pixel opaque white: the sprite is its tint over its rectangle,
    // drawn as a filled one (a stretched texture costs a software
    // renderer many times as much for the same pixels).
    bool plain = false;
    bool Sliced() const { return slice != std::array<int32_t, 4>{0, 0, 0, 0}; }
  };

  // Throws std::runtime_error naming the fault for an index that is not
  // one, a page that is no PNG of the index's size, or a sprite outside it.
  static std::unique_ptr<UIAtlas> Parse(std::string_view index, const std::vector<uint8_t>& png);
  // The compiled content's atlas; null with the reason in `error` when its
  // files are missing ("" then) or do not read.
  static std::unique_ptr<UIAtlas> LoadFolder(const std::string& contentDir, std::string& error);

  const Entry* Find(std::string_view name) const;
  std::vector<std::string> Names() const;
  int32_t Width() const { return mWidth; }
  int32_t Height() const { return mHeight; }
  const std::vector<uint8_t>& Pixels() const { return mPixels; }
  // The sprite's pixel (x, y from its top left) as 0xRRGGBBAA; 0 outside.
  uint32_t PixelAt(std::string_view name, int32_t x, int32_t y) const;
  // The sprite's part of the page in texture coordinates.
  Platform::Render::Rect Uv(const Entry& e) const;

  // The page as a texture of `renderer`, made once (later calls keep it);
  // false with the reason when the renderer refuses it. Smooth scaling
  // follows the graphics quality where the renderer offers it.
  bool Upload(Platform::Render::IRenderer& renderer, std::string& error);
  Platform::Render::TextureId Texture() const { return mTexture; }
  // The texture is gone with its renderer.
  void ForgetTexture() { mTexture = Platform::Render::NO_TEXTURE; }

  // The atlas the canvas draws with (and the layouts' images are checked
  // against); installing none restores plain images.
  static void Install(std::unique_ptr<UIAtlas> atlas);
  static UIAtlas* Installed();

 private:
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::vector<uint8_t> mPixels;
  std::map<std::string, Entry, std::less<>> mEntries;
  Platform::Render::TextureId mTexture = Platform::Render::NO_TEXTURE;
};

}  // namespace Client::UI
