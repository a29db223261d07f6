/*
 * Keeps textures in memory, gives fonts box-shaped glyphs and records each draw list with its
 * background in place of drawing it. Texture and font handles are positions in their vectors plus
 * one, which leaves 0 for none. A destroyed texture leaves a null slot behind, so its handle is
 * never given out again and the other handles keep their meaning.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace Platform::Render {

// A member of a member type below: it needs a name outside this file's
// anonymous namespace.
namespace HeadlessDetail {

// Boxes for every code point but the space: as wide as the advance less a
// pixel, as high as the ascent.
class BoxGlyphs final : public IGlyphRasterizer {
 public:
  // Size 20 gives an advance of 12 and an ascent of 16. The lower bound of 1 matters for size 1,
  // where both divisions yield 0.
  explicit BoxGlyphs(int32_t pixelSize)
      : mAdvance(std::max(1, pixelSize * 3 / 5)), mAscent(std::max(1, pixelSize * 4 / 5)) {}
  bool Rasterize(uint32_t codePoint, GlyphBitmap& out) override {
    out.Advance = mAdvance;
    // Width and Height are left as the caller set them; GlyphAtlas zeroes them first, which makes
    // these glyphs blank.
    if (codePoint == ' ' || codePoint == '\t') return true;
    // The missing pixel leaves a gap between neighbouring boxes, except at an advance of 1.
    out.Width = std::max(1, mAdvance - 1);
    out.Height = mAscent;
    out.OffsetY = 0;
    out.Alpha.assign(size_t(out.Width) * size_t(out.Height), 255);
    return true;
  }
  int32_t Ascent() const { return mAscent; }

 private:
  int32_t mAdvance;
  int32_t mAscent;
};

}  // namespace HeadlessDetail

struct HeadlessRenderer::LoadedFont {
  // Size 20 gives a line height of 20 + 4 + 1 = 25.
  explicit LoadedFont(int32_t pixelSize)
      : Glyphs(pixelSize), Atlas(512, 512, pixelSize + pixelSize / 5 + 1, Glyphs.Ascent(), Glyphs) {}
  // Must be declared before Atlas, which is constructed with its ascent and keeps a reference to
  // it.
  HeadlessDetail::BoxGlyphs Glyphs;
  GlyphAtlas Atlas;
};

HeadlessRenderer::HeadlessRenderer(int32_t width, int32_t height, size_t keepFrames)
    : mWidth(std::max(1, width)), mHeight(std::max(1, height)), mKeep(keepFrames) {}

// Defined here because destroying the font pointers needs the complete LoadedFont.
HeadlessRenderer::~HeadlessRenderer() = default;

TextureId HeadlessRenderer::CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba == nullptr) {
    error = "a texture needs at least one pixel";
    return NO_TEXTURE;
  }
  auto texture = std::make_unique<Texture>();
  texture->Width = width;
  texture->Height = height;
  // Copies the pixels, so the caller may release them; rgba must hold width * height * 4 bytes.
  texture->Pixels.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
  mTextures.push_back(std::move(texture));
  return TextureId(mTextures.size());
}

bool HeadlessRenderer::UpdateTexture(TextureId id, IntRect area, const uint8_t* rgba, int32_t pitch) {
  if (id == NO_TEXTURE || id > mTextures.size() || mTextures[id - 1] == nullptr || rgba == nullptr) return false;
  Texture& texture = *mTextures[id - 1];
  // The row copy below has no checks of its own, so the area must lie inside the texture and a
  // source row must hold area.w pixels.
  if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > texture.Width ||
      area.y + area.h > texture.Height || pitch < area.w * 4) {
    return false;
  }
  for (int32_t row = 0; row < area.h; ++row) {
    std::memcpy(texture.Pixels.data() + (size_t(area.y + row) * size_t(texture.Width) + size_t(area.x)) * 4,
                rgba + size_t(row) * size_t(pitch), size_t(area.w) * 4);
  }
  return true;
}

void HeadlessRenderer::DestroyTexture(TextureId id) {
  if (id != NO_TEXTURE && id <= mTextures.size()) mTextures[id - 1].reset();
}

bool HeadlessRenderer::SetTextureSmooth(TextureId id, bool smooth) {
  if (id == NO_TEXTURE || id > mTextures.size() || !mTextures[id - 1]) return false;
  mTextures[id - 1]->Smooth = smooth;
  return true;
}

bool HeadlessRenderer::IsTextureSmooth(TextureId id) const {
  return id != NO_TEXTURE && id <= mTextures.size() && mTextures[id - 1] && mTextures[id - 1]->Smooth;
}

FontId HeadlessRenderer::LoadFont(const std::string& path, int32_t pixelSize, std::string& error) {
  if (pixelSize <= 0 || pixelSize > 512) {
    error = "font size " + std::to_string(pixelSize) + " is outside 1 to 512 pixels";
    return NO_FONT;
  }
  // The file is only opened, not read: metrics and glyphs follow from the size alone.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open font '" + path + "'";
    return NO_FONT;
  }
  mFonts.push_back(std::make_unique<LoadedFont>(pixelSize));
  return FontId(mFonts.size());
}

GlyphAtlas* HeadlessRenderer::Font(FontId id) {
  if (id == NO_FONT || id > mFonts.size()) return nullptr;
  // Each font has its own heap allocation, so this pointer survives later LoadFont calls.
  return &mFonts[id - 1]->Atlas;
}

void HeadlessRenderer::Render(const DrawList& list, Color background) {
  ++mFrameCount;
  // With mKeep at 3, the fourth frame pushes out the first, while mFrameCount goes on to 4.
  if (mKeep != 0 && mFrames.size() >= mKeep) mFrames.erase(mFrames.begin());
  mFrames.push_back(Frame{list, background});
}

}  // namespace Platform::Render
