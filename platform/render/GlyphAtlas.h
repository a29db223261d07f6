#pragma once

// The glyphs of one font at one pixel size, rasterised once into an atlas
// texture of our own: a text run is a row of quads cut from it, so a label
// whose text changes every frame costs no new texture. Glyphs are
// rasterised on their first request (a backend preloads the common ones);
// a code point the font lacks is remembered as missing and drawn as the
// replacement glyph (U+FFFD, else '?'). The atlas pixels are white with the
// glyph's coverage as alpha, so a vertex colour tints them.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/ImageAtlas.h"

namespace Platform::Render {

// One glyph as a rasteriser hands it over: its coverage (one byte per
// pixel, rows of Width bytes), where its top-left corner lies relative to
// the pen on the line's top, and how far the pen moves on.
struct GlyphBitmap {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  int32_t Advance = 0;
  std::vector<uint8_t> Alpha;
};

class IGlyphRasterizer {
 public:
  virtual ~IGlyphRasterizer() = default;
  // False when the font has no glyph for the code point.
  virtual bool Rasterize(uint32_t codePoint, GlyphBitmap& out) = 0;
};

struct Glyph {
  // Its place in the atlas (empty for a blank glyph such as a space).
  IntRect Area;
  int16_t OffsetX = 0;
  int16_t OffsetY = 0;
  int16_t Advance = 0;
};

class GlyphAtlas {
 public:
  static constexpr size_t MAX_GLYPHS = 4096;

  // `rasterizer` outlives the atlas.
  GlyphAtlas(int32_t width, int32_t height, int32_t lineHeight, int32_t ascent, IGlyphRasterizer& rasterizer);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // Rasterises every code point of [first, last] the font has.
  void Preload(uint32_t first, uint32_t last);
  // The glyph to draw for a code point: its own, else the replacement;
  // null only when the font has neither. May rasterise.
  const Glyph* Find(uint32_t codePoint);
  // Whether the font has the code point's own glyph.
  bool Has(uint32_t codePoint);

  // The pen advance of the widest line of the text, in pixels.
  int32_t Measure(std::string_view utf8);
  int32_t LineHeight() const { return mLineHeight; }
  int32_t Ascent() const { return mAscent; }
  int32_t GlyphCount() const { return int32_t(mGlyphs.size()); }

  ImageAtlas& Image() { return mImage; }
  const ImageAtlas& Image() const { return mImage; }

 private:
  static constexpr uint32_t DIRECT = 0x250;
  static constexpr int32_t UNKNOWN = -1;
  static constexpr int32_t MISSING = -2;

  int32_t IndexOf(uint32_t codePoint);
  int32_t Load(uint32_t codePoint);

  ImageAtlas mImage;
  int32_t mLineHeight;
  int32_t mAscent;
  IGlyphRasterizer& mRasterizer;
  std::vector<Glyph> mGlyphs;
  // Below DIRECT by code point; above it sorted by code point.
  std::array<int32_t, DIRECT> mDirect;
  std::vector<std::pair<uint32_t, int32_t>> mOthers;
  GlyphBitmap mScratch;
  std::vector<uint8_t> mRgba;
  int32_t mFallback = UNKNOWN;
};

}  // namespace Platform::Render
