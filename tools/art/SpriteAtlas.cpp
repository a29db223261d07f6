/*
 * Lays sprites out on the first square page size that holds them all and writes the index of where
 * each one went. PackAtlas checks the pixel buffers, fixes one placing order, then tries pages of
 * growing size; a failed try is dropped and the next starts from an empty page. AtlasIndex works
 * on the finished atlas and a page name given by the caller.
 */
#include "tools/art/SpriteAtlas.h"

#include <algorithm>
#include <numeric>

#include "platform/json/Json.h"
#include "platform/render/ImageAtlas.h"

namespace Tools::Art {

namespace {

constexpr int32_t PADDING = 2;

// Tries a page of `side`; false when an image does not fit.
bool TryPack(const std::vector<AtlasImage>& images, const std::vector<size_t>& order, int32_t side, Atlas& out) {
  Platform::Render::ShelfPacker packer(side, side, 0);
  out = Atlas{};
  out.width = out.height = side;
  out.rgba.assign(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
  // Places keep the order of the input, not of the packing, so places[i] belongs to images[i].
  out.places.resize(images.size());
  for (size_t i : order) {
    const AtlasImage& img = images[i];
    const std::optional<Platform::Render::IntRect> at = packer.Place(img.width + 2 * PADDING, img.height + 2 * PADDING);
    if (!at) return false;
    const int32_t x0 = at->x + PADDING, y0 = at->y + PADDING;
    // The image and a ring of one pixel repeating its edge.
    for (int32_t y = -1; y <= img.height; ++y) {
      for (int32_t x = -1; x <= img.width; ++x) {
        // Clamping maps the ring to the nearest edge pixel: x = -1 reads column 0 and x = width
        // reads column width - 1.
        const int32_t sx = std::clamp(x, 0, img.width - 1), sy = std::clamp(y, 0, img.height - 1);
        const uint8_t* src = &img.rgba[(static_cast<size_t>(sy) * static_cast<size_t>(img.width) + static_cast<size_t>(sx)) * 4];
        uint8_t* dst = &out.rgba[(static_cast<size_t>(y0 + y) * static_cast<size_t>(side) + static_cast<size_t>(x0 + x)) * 4];
        std::copy(src, src + 4, dst);
      }
    }
    out.places[i] = AtlasPlace{img.name, x0, y0, img.width, img.height, img.slice};
  }
  return true;
}

}  // namespace

Atlas PackAtlas(const std::vector<AtlasImage>& images, int32_t maxSide) {
  for (const AtlasImage& img : images) {
    // A side below 1 would leave the clamp in TryPack without a valid range, and a short buffer
    // would be read past its end.
    if (img.width < 1 || img.height < 1 ||
        img.rgba.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4) {
      throw std::runtime_error("the sprite " + img.name + " has no pixels of its size");
    }
  }
  // Tallest first, then by name: the same sprites give the same page.
  std::vector<size_t> order(images.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&images](size_t a, size_t b) {
    if (images[a].height != images[b].height) return images[a].height > images[b].height;
    return images[a].name < images[b].name;
  });
  Atlas atlas;
  // With maxSide 4096 the sides tried are 256, 512, 1024, 2048 and 4096; a limit of 3000 stops
  // after 2048.
  for (int32_t side = 256; side <= maxSide; side *= 2) {
    if (TryPack(images, order, side, atlas)) return atlas;
  }
  throw std::runtime_error("the sprites do not fit an atlas of " + std::to_string(maxSide) + " pixels a side");
}

std::string AtlasIndex(const Atlas& atlas, const std::string& page) {
  namespace Json = Platform::Json;
  std::vector<const AtlasPlace*> sorted;
  for (const AtlasPlace& p : atlas.places) sorted.push_back(&p);
  // Sorted by name so that the index does not depend on the order of the input images.
  std::sort(sorted.begin(), sorted.end(), [](const AtlasPlace* a, const AtlasPlace* b) { return a->name < b->name; });
  Json::OrderedValue sprites = Json::OrderedValue::object();
  for (const AtlasPlace* p : sorted) {
    Json::OrderedValue entry{{"x", p->x}, {"y", p->y}, {"w", p->w}, {"h", p->h}};
    // Left out when all four are zero, so a reader has to take a missing slice as no slice.
    if (p->slice != std::array<int32_t, 4>{0, 0, 0, 0}) {
      entry["slice"] = std::vector<int32_t>(p->slice.begin(), p->slice.end());
    }
    sprites[p->name] = entry;
  }
  Json::OrderedValue root{{"page", page}, {"width", atlas.width}, {"height", atlas.height}, {"sprites", sprites}};
  return root.dump(1);
}

}  // namespace Tools::Art
