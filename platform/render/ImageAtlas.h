#pragma once

// Many small images in one texture: a shelf packer that places rectangles
// row by row with a pixel of space between them (so that sampling one never
// bleeds into its neighbour), and an RGBA image atlas over it whose changed
// area a backend uploads before it draws.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace Platform::Render {

class ShelfPacker {
 public:
  ShelfPacker(int32_t width, int32_t height, int32_t padding = 1);

  // A free place for a w x h rectangle; none when it does not fit (or a
  // side is negative). A zero-sized rectangle gets an empty place.
  std::optional<IntRect> Place(int32_t w, int32_t h);
  int32_t Width() const { return mWidth; }
  int32_t Height() const { return mHeight; }

 private:
  struct Shelf {
    int32_t y;
    int32_t height;
    int32_t x;
  };
  int32_t mWidth;
  int32_t mHeight;
  int32_t mPadding;
  int32_t mBottom;
  std::vector<Shelf> mShelves;
};

class ImageAtlas {
 public:
  // Transparent black at the start; sides below 1 count as 1.
  ImageAtlas(int32_t width, int32_t height);

  // Copies a w x h RGBA image (rows of `pitch` bytes) in; the place it got,
  // none when it does not fit.
  std::optional<IntRect> Add(int32_t w, int32_t h, const uint8_t* rgba, int32_t pitch);
  // The texture coordinates of a place.
  Rect UvOf(IntRect area) const;

  int32_t Width() const { return mPacker.Width(); }
  int32_t Height() const { return mPacker.Height(); }
  // RGBA, rows of Width() * 4 bytes, top row first.
  const uint8_t* Pixels() const { return mPixels.data(); }
  uint8_t* MutablePixels() { return mPixels.data(); }
  // Marks an area as changed.
  void Touch(IntRect area) { mDirty = mDirty.United(area); }
  // The area changed since the last take; false when nothing changed.
  bool TakeDirty(IntRect& area);

 private:
  ShelfPacker mPacker;
  std::vector<uint8_t> mPixels;
  IntRect mDirty;
};

}  // namespace Platform::Render
