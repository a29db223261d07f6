/*
 * Packs rectangles onto horizontal shelves and copies images into one RGBA buffer. Add gets a
 * place from the packer, copies the rows there and widens the dirty rectangle, which TakeDirty
 * hands out and resets.
 */
#include "platform/render/ImageAtlas.h"

#include <algorithm>
#include <cstring>

namespace Platform::Render {

ShelfPacker::ShelfPacker(int32_t width, int32_t height, int32_t padding)
    : mWidth(std::max(1, width)), mHeight(std::max(1, height)), mPadding(std::max(0, padding)), mBottom(0) {}

std::optional<IntRect> ShelfPacker::Place(int32_t w, int32_t h) {
  if (w < 0 || h < 0) return std::nullopt;
  if (w == 0 || h == 0) return IntRect{0, 0, 0, 0};
  if (w > mWidth || h > mHeight) return std::nullopt;
  // The lowest shelf that takes it without wasting more than half its height.
  for (Shelf& shelf : mShelves) {
    // A shelf 20 high takes heights 10 to 20; a height of 9 is turned away because 18 < 20.
    if (h > shelf.height || h * 2 < shelf.height) continue;
    // Only the image itself must fit; the padding after it may run past the right edge.
    if (shelf.x + w > mWidth) continue;
    const IntRect place{shelf.x, shelf.y, w, h};
    shelf.x += w + mPadding;
    return place;
  }
  if (mBottom + h > mHeight) return std::nullopt;
  Shelf shelf{mBottom, h, w + mPadding};
  mShelves.push_back(shelf);
  mBottom += h + mPadding;
  return IntRect{0, shelf.y, w, h};
}

ImageAtlas::ImageAtlas(int32_t width, int32_t height)
    : mPacker(width, height), mPixels(size_t(mPacker.Width()) * size_t(mPacker.Height()) * 4, 0) {}

std::optional<IntRect> ImageAtlas::Add(int32_t w, int32_t h, const uint8_t* rgba, int32_t pitch) {
  if (w > 0 && h > 0 && (rgba == nullptr || pitch < w * 4)) return std::nullopt;
  const std::optional<IntRect> place = mPacker.Place(w, h);
  // A zero-sized image ends here with its empty place, so its null pixels are never read.
  if (!place || place->Empty()) return place;
  const size_t stride = size_t(Width()) * 4;
  for (int32_t row = 0; row < h; ++row) {
    std::memcpy(mPixels.data() + size_t(place->y + row) * stride + size_t(place->x) * 4,
                rgba + size_t(row) * size_t(pitch), size_t(w) * 4);
  }
  Touch(*place);
  return place;
}

Rect ImageAtlas::UvOf(IntRect area) const {
  const float w = float(Width());
  const float h = float(Height());
  // In an atlas 512 wide, x = 128 and w = 64 become 0.25 and 0.125.
  return Rect{float(area.x) / w, float(area.y) / h, float(area.w) / w, float(area.h) / h};
}

bool ImageAtlas::TakeDirty(IntRect& area) {
  if (mDirty.Empty()) return false;
  area = mDirty;
  mDirty = IntRect{};
  return true;
}

}  // namespace Platform::Render
