/*
 * Maps code points to glyph indices, rasterising a glyph the first time it is asked for and
 * remembering the answer, misses included. IndexOf is the way in: low code points index an array,
 * the others are found in a sorted vector, and only an unanswered one reaches Load, which copies
 * the coverage into the atlas image. Find puts the fallback glyph in place of a negative index,
 * and Measure adds up the advances Find yields.
 */
#include "platform/render/GlyphAtlas.h"

#include <algorithm>
#include <limits>

#include "platform/render/Utf8.h"

namespace Platform::Render {

namespace {

int16_t ClampToInt16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

}  // namespace

GlyphAtlas::GlyphAtlas(int32_t width, int32_t height, int32_t lineHeight, int32_t ascent,
                       IGlyphRasterizer& rasterizer)
    : mImage(width, height), mLineHeight(std::max(1, lineHeight)), mAscent(ascent), mRasterizer(rasterizer) {
  mDirect.fill(UNKNOWN);
  // Glyph pointers stay valid while the atlas lives.
  mGlyphs.reserve(MAX_GLYPHS);
  mOthers.reserve(256);
}

void GlyphAtlas::Preload(uint32_t first, uint32_t last) {
  // When last is the largest uint32_t, ++cp wraps to 0 and the second test ends the loop for a
  // first above 0.
  for (uint32_t cp = first; cp <= last && cp >= first; ++cp) (void)IndexOf(cp);
}

int32_t GlyphAtlas::IndexOf(uint32_t codePoint) {
  if (codePoint < DIRECT) {
    int32_t& slot = mDirect[codePoint];
    // UNKNOWN means not asked yet. A MISSING result is stored too, so the rasteriser is not asked
    // again.
    if (slot == UNKNOWN) slot = Load(codePoint);
    return slot;
  }
  auto it = std::lower_bound(mOthers.begin(), mOthers.end(), codePoint,
                             [](const std::pair<uint32_t, int32_t>& e, uint32_t cp) { return e.first < cp; });
  if (it != mOthers.end() && it->first == codePoint) return it->second;
  // Past the table's size new code points are not remembered: they draw as
  // the replacement without asking the font again and again.
  if (mOthers.size() >= MAX_GLYPHS) return MISSING;
  const int32_t index = Load(codePoint);
  // Inserting at the lower bound keeps the vector sorted, which the binary search above relies on.
  mOthers.insert(std::lower_bound(mOthers.begin(), mOthers.end(), codePoint,
                                  [](const std::pair<uint32_t, int32_t>& e, uint32_t cp) { return e.first < cp; }),
                 {codePoint, index});
  return index;
}

int32_t GlyphAtlas::Load(uint32_t codePoint) {
  // The same limit was reserved in the constructor, so push_back never reallocates and pointers
  // from Find stay valid.
  if (mGlyphs.size() >= MAX_GLYPHS) return MISSING;
  mScratch.Width = 0;
  mScratch.Height = 0;
  mScratch.OffsetX = 0;
  mScratch.OffsetY = 0;
  mScratch.Advance = 0;
  mScratch.Alpha.clear();
  if (!mRasterizer.Rasterize(codePoint, mScratch)) return MISSING;
  const int32_t w = std::max(0, mScratch.Width);
  const int32_t h = std::max(0, mScratch.Height);
  // A coverage buffer shorter than w * h would be read past its end below.
  if (mScratch.Alpha.size() < size_t(w) * size_t(h)) return MISSING;
  Glyph glyph;
  glyph.OffsetX = ClampToInt16(mScratch.OffsetX);
  glyph.OffsetY = ClampToInt16(mScratch.OffsetY);
  glyph.Advance = ClampToInt16(mScratch.Advance);
  // A blank glyph takes no atlas space: its Area stays empty and only its advance counts.
  if (w > 0 && h > 0) {
    mRgba.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
      mRgba[i * 4] = 255;
      mRgba[i * 4 + 1] = 255;
      mRgba[i * 4 + 2] = 255;
      mRgba[i * 4 + 3] = mScratch.Alpha[i];
    }
    const std::optional<IntRect> place = mImage.Add(w, h, mRgba.data(), w * 4);
    // A full atlas draws the glyph as missing.
    if (!place) return MISSING;
    glyph.Area = *place;
  }
  mGlyphs.push_back(glyph);
  return int32_t(mGlyphs.size() - 1);
}

bool GlyphAtlas::Has(uint32_t codePoint) { return IndexOf(codePoint) >= 0; }

const Glyph* GlyphAtlas::Find(uint32_t codePoint) {
  int32_t index = IndexOf(codePoint);
  if (index < 0) {
    // The fallback is looked up once. MISSING then records that neither candidate exists, so later
    // calls go straight to null.
    if (mFallback == UNKNOWN) {
      mFallback = IndexOf(REPLACEMENT_CHARACTER);
      if (mFallback < 0) mFallback = IndexOf('?');
      if (mFallback < 0) mFallback = MISSING;
    }
    index = mFallback;
  }
  return index >= 0 ? &mGlyphs[size_t(index)] : nullptr;
}

int32_t GlyphAtlas::Measure(std::string_view utf8) {
  int32_t widest = 0;
  int32_t line = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    if (cp == '\n') {
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    if (const Glyph* glyph = Find(cp)) line += glyph->Advance;
  }
  // The last line has no '\n' to close it, so it is compared here. With advances of 6, "ab\nabc"
  // gives max(12, 18) = 18.
  return std::max(widest, line);
}

}  // namespace Platform::Render
