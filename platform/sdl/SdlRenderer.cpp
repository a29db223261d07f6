/*
 * Turns a display list into pixels through SDL, either on an offscreen surface of its own or on a
 * renderer handed in. Render tessellates the list, uploads glyphs that this met, clears the frame
 * and takes the batches in order. Each batch goes to the first path that accepts it: direct pixel
 * loops for glyphs and plain rectangles, SDL copies for sprites, or SDL geometry. The first three
 * paths need the offscreen surface and refuse a batch before drawing any of it, so the next can
 * take it whole. RenderImGui adds to the counters Render resets, so it goes after Render.
 */
#include "platform/sdl/SdlRenderer.h"

#include <imgui.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/render/Utf8.h"
#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {

using Render::Color;
using Render::FontId;
using Render::GlyphAtlas;
using Render::IntRect;
using Render::TextureId;

// Render casts a pointer to the colour inside a vertex to SDL_Color, so the order of the members
// must match as well as the size.
static_assert(sizeof(Render::Color) == sizeof(SDL_Color), "vertex colours go to SDL as they are");
static_assert(sizeof(Render::Vertex) == sizeof(SDL_Vertex), "vertices go to SDL as they are");

// A member of a member type below: it needs a name outside this file's
// anonymous namespace.
namespace SdlDetail {

// The glyphs of a TrueType font: each rendered alone in white, its
// coverage cut to the pixels it touches.
class TtfGlyphs final : public Render::IGlyphRasterizer {
 public:
  // The font is borrowed: LoadedFont holds both and closes it.
  explicit TtfGlyphs(TTF_Font* font) : mFont(font) {}

  // False means the font has no such glyph or no metrics for it. Once the advance is known, a
  // failure further down still returns true and leaves the bitmap unset, so the glyph takes its
  // room on the line but draws nothing.
  bool Rasterize(uint32_t codePoint, Render::GlyphBitmap& out) override {
    if (!TTF_GlyphIsProvided32(mFont, codePoint)) return false;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(mFont, codePoint, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
    out.Advance = advance;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(mFont, codePoint, SDL_Color{255, 255, 255, 255});
    // A glyph that draws nothing (a space) keeps its advance.
    if (rendered == nullptr) return true;
    SDL_Surface* surface = rendered;
    // alphaAt below expects four bytes a pixel with alpha in the top byte. The first surface is
    // freed whether or not the conversion works.
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
      surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(rendered);
      if (surface == nullptr) return true;
    }
    if (SDL_LockSurface(surface) == 0) {
      const int w = surface->w;
      const int h = surface->h;
      const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
      // Rows are found by the surface's pitch, which may be more than w * 4. Reading a whole
      // 32-bit value keeps the shift right on either byte order.
      const auto alphaAt = [&](int x, int y) {
        uint32_t argb = 0;
        std::memcpy(&argb, pixels + size_t(y) * size_t(surface->pitch) + size_t(x) * 4, 4);
        return uint8_t(argb >> 24);
      };
      // The box starts inside out, so a glyph without any coverage ends with right below left and
      // gets no bitmap.
      int left = w, right = -1, top = h, bottom = -1;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (alphaAt(x, y) == 0) continue;
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
      // Both ends are inclusive: columns 3 to 7 make a width of 5. With minx -2 and left 0 the
      // offset is -2; with minx 3 and left 3 it is 3, as the cell then starts at the pen.
      if (right >= left) {
        out.Width = right - left + 1;
        out.Height = bottom - top + 1;
        // The rendered cell starts where the glyph reaches left of the pen.
        out.OffsetX = std::min(0, minx) + left;
        out.OffsetY = top;
        out.Alpha.resize(size_t(out.Width) * size_t(out.Height));
        for (int y = 0; y < out.Height; ++y) {
          for (int x = 0; x < out.Width; ++x) out.Alpha[size_t(y) * size_t(out.Width) + size_t(x)] = alphaAt(left + x, top + y);
        }
      }
      SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return true;
  }

 private:
  TTF_Font* mFont;
};

}  // namespace SdlDetail

namespace {

// The side of a font's square atlas, larger for larger glyphs: size 24 gives 512, size 25 gives
// 1024. At four bytes a pixel that is 1 MiB for the smallest and 64 MiB for the largest.
int32_t AtlasSide(int32_t pixelSize) {
  if (pixelSize <= 24) return 512;
  if (pixelSize <= 48) return 1024;
  if (pixelSize <= 128) return 2048;
  return 4096;
}

}  // namespace

// An open font with its rasterizer, its atlas and the id of the texture that mirrors the atlas.
// Atlas is constructed with Glyphs, and Glyphs with Font, so the members must stay declared in
// this order. mFonts holds each one behind a unique_ptr, so growing the vector does not move it.
struct SdlRenderer::LoadedFont {
  LoadedFont(TTF_Font* font, int32_t side)
      : Font(font), Glyphs(font), Atlas(side, side, TTF_FontLineSkip(font), TTF_FontAscent(font), Glyphs) {}
  ~LoadedFont() {
    if (Font != nullptr) TTF_CloseFont(Font);
  }
  TTF_Font* Font;
  SdlDetail::TtfGlyphs Glyphs;
  GlyphAtlas Atlas;
  TextureId Texture = Render::NO_TEXTURE;
};

SdlRenderer::SdlRenderer() = default;

// Textures go before the renderer that made them, and an owned renderer before the surface it
// draws into. A borrowed renderer lives on, so its textures have to be destroyed one by one here.
// mSystem, being a member, is released after this body, while the SDL and font calls above still
// need it.
SdlRenderer::~SdlRenderer() {
  mFonts.clear();
  for (SDL_Texture* texture : mTextures) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
  if (mOwnsRenderer && mRenderer != nullptr) SDL_DestroyRenderer(mRenderer);
  if (mSurface != nullptr) SDL_FreeSurface(mSurface);
}

// Sets up a software renderer over a surface of fixed size. On failure `error` is filled and null
// returned; what was made up to then is released by the destructor of the half-built object.
std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(int32_t width, int32_t height, std::string& error) {
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE) {
    error = "an offscreen frame of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> renderer(new SdlRenderer());
  renderer->mSystem = std::make_unique<SdlSystem>(0, true);
  if (!renderer->mSystem->Ok()) {
    error = renderer->mSystem->Error();
    renderer->mSystem.reset();
    return nullptr;
  }
  // RGBA32 puts the bytes in memory as r, g, b, a on either byte order; the pixel loops in
  // BlitGlyphs and BlendRects index them that way.
  renderer->mSurface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (renderer->mSurface == nullptr) {
    error = "no frame surface: " + LastSdlError();
    return nullptr;
  }
  renderer->mRenderer = SDL_CreateSoftwareRenderer(renderer->mSurface);
  if (renderer->mRenderer == nullptr) {
    error = "no software renderer: " + LastSdlError();
    return nullptr;
  }
  renderer->mOwnsRenderer = true;
  renderer->mWidth = width;
  renderer->mHeight = height;
  SDL_SetRenderDrawBlendMode(renderer->mRenderer, SDL_BLENDMODE_BLEND);
  return renderer;
}

// Draws with a renderer that stays the caller's. It must outlive this object, whose destructor
// still destroys textures made with it. mSurface stays null here, so Pixels() gives null and the
// paths that need the surface turn every batch down.
std::unique_ptr<SdlRenderer> SdlRenderer::CreateFor(SDL_Renderer* sdlRenderer, std::string& error) {
  if (sdlRenderer == nullptr) {
    error = "no renderer";
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> renderer(new SdlRenderer());
  renderer->mSystem = std::make_unique<SdlSystem>(0, true);
  if (!renderer->mSystem->Ok()) {
    error = renderer->mSystem->Error();
    renderer->mSystem.reset();
    return nullptr;
  }
  renderer->mRenderer = sdlRenderer;
  SDL_SetRenderDrawBlendMode(sdlRenderer, SDL_BLENDMODE_BLEND);
  renderer->SyncOutputSize();
  return renderer;
}

// Takes over the output size of a borrowed renderer, at least 1x1; the offscreen frame keeps the
// size it was created with. If SDL cannot tell the size, the last one stands.
void SdlRenderer::SyncOutputSize() {
  if (mSurface != nullptr) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(mRenderer, &w, &h) == 0) {
    mWidth = std::max(1, w);
    mHeight = std::max(1, h);
  }
}

// Rows are Pitch() bytes apart. What Render drew is in here once it returns, since it ends with a
// flush.
const uint8_t* SdlRenderer::Pixels() const {
  return mSurface != nullptr ? static_cast<const uint8_t*>(mSurface->pixels) : nullptr;
}

int32_t SdlRenderer::Pitch() const { return mSurface != nullptr ? mSurface->pitch : 0; }

// An id is the slot's index plus one: id 1 is mTextures[0]. An id out of range and one whose
// texture was destroyed both give null, so callers need a single check.
SDL_Texture* SdlRenderer::TextureOf(TextureId id) const {
  if (id == Render::NO_TEXTURE || id > mTextures.size()) return nullptr;
  return mTextures[id - 1];
}

// Takes tightly packed rows of width * 4 bytes. The new texture blends and is sampled nearest
// until SetTextureSmooth says otherwise. Since slots are reused, an id kept past DestroyTexture
// may later name a different texture.
TextureId SdlRenderer::CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) {
  if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE || rgba == nullptr) {
    error = "a texture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
    return Render::NO_TEXTURE;
  }
  SDL_Texture* texture =
      SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr) {
    error = "no texture: " + LastSdlError();
    return Render::NO_TEXTURE;
  }
  if (SDL_UpdateTexture(texture, nullptr, rgba, width * 4) != 0) {
    error = "the texture does not take its pixels: " + LastSdlError();
    SDL_DestroyTexture(texture);
    return Render::NO_TEXTURE;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  // A destroyed texture's slot is taken again.
  for (size_t i = 0; i < mTextures.size(); ++i) {
    if (mTextures[i] == nullptr) {
      mTextures[i] = texture;
      return TextureId(i + 1);
    }
  }
  mTextures.push_back(texture);
  return TextureId(mTextures.size());
}

// `rgba` points at the first pixel of the area, not of the texture, and `pitch` is the distance
// between its rows. An area that sticks out is refused, not cut: x 500 with w 20 fails on a
// texture 512 wide.
bool SdlRenderer::UpdateTexture(TextureId id, IntRect area, const uint8_t* rgba, int32_t pitch) {
  SDL_Texture* texture = TextureOf(id);
  if (texture == nullptr || rgba == nullptr || area.Empty() || pitch < area.w * 4) return false;
  int w = 0, h = 0;
  if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return false;
  if (area.x < 0 || area.y < 0 || area.x + area.w > w || area.y + area.h > h) return false;
  const SDL_Rect rect{area.x, area.y, area.w, area.h};
  return SDL_UpdateTexture(texture, &rect, rgba, pitch) == 0;
}

bool SdlRenderer::SetTextureSmooth(TextureId id, bool smooth) {
  SDL_Texture* texture = TextureOf(id);
  if (texture == nullptr) return false;
  return SDL_SetTextureScaleMode(texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) == 0;
}

// The slot is emptied rather than erased, because erasing it would shift the ids of all textures
// after it.
void SdlRenderer::DestroyTexture(TextureId id) {
  SDL_Texture* texture = TextureOf(id);
  if (texture == nullptr) return;
  for (const auto& font : mFonts) {
    // A font's own texture goes with the font.
    if (font != nullptr && font->Texture == id) return;
  }
  SDL_DestroyTexture(texture);
  mTextures[id - 1] = nullptr;
}

// Opens a font, fills its atlas with the common characters and makes its texture. The font joins
// mFonts only when all of that worked; before that, `loaded` closes it on the way out. Its id is
// the index plus one, as with textures.
FontId SdlRenderer::LoadFont(const std::string& path, int32_t pixelSize, std::string& error) {
  if (pixelSize <= 0 || pixelSize > 512) {
    error = "font size " + std::to_string(pixelSize) + " is outside 1 to 512 pixels";
    return Render::NO_FONT;
  }
  TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
  if (font == nullptr) {
    error = "cannot open font '" + path + "': " + TTF_GetError();
    return Render::NO_FONT;
  }
  // Our layout places glyphs by their advances alone.
  TTF_SetFontKerning(font, 0);
  auto loaded = std::make_unique<LoadedFont>(font, AtlasSide(pixelSize));
  GlyphAtlas& atlas = loaded->Atlas;
  // These ranges are printable ASCII and the upper part of Latin-1, leaving out the control codes
  // between them. They go up with the texture's first pixels; other characters are added when a
  // frame first uses them.
  atlas.Preload(0x20, 0x7E);
  atlas.Preload(0xA0, 0xFF);
  atlas.Preload(Render::REPLACEMENT_CHARACTER, Render::REPLACEMENT_CHARACTER);
  IntRect dirty;
  (void)atlas.Image().TakeDirty(dirty);
  // The whole image is sent here. The dirty area was taken just before so that the next
  // UploadGlyphs does not send the same pixels again.
  loaded->Texture = CreateTexture(atlas.Image().Width(), atlas.Image().Height(), atlas.Image().Pixels(), error);
  if (loaded->Texture == Render::NO_TEXTURE) return Render::NO_FONT;
  mFonts.push_back(std::move(loaded));
  return FontId(mFonts.size());
}

// Fonts loaded later do not move the atlas, so the pointer stays good while the renderer lives.
GlyphAtlas* SdlRenderer::FontAtlas(FontId font) {
  if (font == Render::NO_FONT || font > mFonts.size()) return nullptr;
  return &mFonts[font - 1]->Atlas;
}

TextureId SdlRenderer::FontTexture(FontId font) {
  if (font == Render::NO_FONT || font > mFonts.size()) return Render::NO_TEXTURE;
  return mFonts[font - 1]->Texture;
}

// Sends each atlas's changed area to its texture. It has to run after the tessellator's Build,
// which is where new glyphs turn up, and before any batch that samples them.
void SdlRenderer::UploadGlyphs() {
  for (const auto& font : mFonts) {
    IntRect area;
    if (!font->Atlas.Image().TakeDirty(area)) continue;
    const Render::ImageAtlas& image = font->Atlas.Image();
    const int32_t pitch = image.Width() * 4;
    // The area's first pixel inside the whole image: for x 10, y 2 in an atlas 512 wide that is 2
    // * 2048 + 40 = 4136 bytes in. The pitch stays that of the full image.
    const uint8_t* from = image.Pixels() + size_t(area.y) * size_t(pitch) + size_t(area.x) * 4;
    (void)UpdateTexture(font->Texture, area, from, pitch);
  }
}

namespace {

// x / 255 rounded down, for x up to 255 * 255: the blitters' arithmetic.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// a * b / 255 rounded down, for every pair of bytes.
const std::array<uint8_t, 65536>& Products() {
  // Built on the first call and kept. The products of one `a` lie side by side, so a caller can
  // fix the row and look up by `b` alone. For 128 and 200: 25600 gives (25600 + 1 + 100) >> 8 =
  // 100.
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t b = 0; b < 256; ++b) t[a << 8 | b] = uint8_t(Div255(a * b));
    }
    return t;
  }();
  return table;
}

// Whether every six indices of `idx` are two triangles (a b c, a c d)
// making an upright rectangle of one colour, with `mapped` on an upright
// part of their texture too.
bool UprightQuads(const Render::Vertex* v, const uint32_t* idx, uint32_t count, bool mapped) {
  // `count` must be a multiple of six, which both callers check, as the loop reads idx[i + 5].
  // Corners run a top left, b top right, c bottom right, d bottom left, so indices 0 1 2 0 2 3
  // pass. The strict comparisons turn down empty and mirrored rectangles.
  for (uint32_t i = 0; i < count; i += 6) {
    if (idx[i + 3] != idx[i] || idx[i + 4] != idx[i + 2]) return false;
    const Render::Vertex& a = v[idx[i]];
    const Render::Vertex& b = v[idx[i + 1]];
    const Render::Vertex& c = v[idx[i + 2]];
    const Render::Vertex& d = v[idx[i + 5]];
    if (a.position.y != b.position.y || b.position.x != c.position.x || c.position.y != d.position.y ||
        d.position.x != a.position.x || !(a.position.x < b.position.x) || !(a.position.y < d.position.y) ||
        !(a.color == b.color) || !(a.color == c.color) || !(a.color == d.color)) {
      return false;
    }
    if (mapped && (a.uv.y != b.uv.y || b.uv.x != c.uv.x || c.uv.y != d.uv.y || d.uv.x != a.uv.x ||
                   !(a.uv.x < b.uv.x) || !(a.uv.y < d.uv.y))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Writes a batch of glyph quads straight into the surface. All checks come before the first write,
// so false means nothing was touched. The quads are read as four vertices each in order, without
// looking at the indices.
bool SdlRenderer::BlitGlyphs(const Render::DrawBatch& batch) {
  if (mSurface == nullptr || batch.VertexCount % 4 != 0 || batch.IndexCount != batch.VertexCount / 4 * 6) return false;
  const LoadedFont* font = nullptr;
  // A batch carries only its texture, so that is how the font is found. A sprite's texture belongs
  // to no font and ends the attempt here.
  for (const auto& f : mFonts) {
    if (f->Texture == batch.Texture) font = f.get();
  }
  if (font == nullptr) return false;
  const Render::ImageAtlas& image = font->Atlas.Image();
  const float aw = float(image.Width());
  const float ah = float(image.Height());
  const Render::Vertex* v = mTessellator.Vertices().data() + batch.FirstVertex;
  // Only unscaled upright quads of one colour each, on whole pixels, as
  // text runs are made.
  for (uint32_t q = 0; q < batch.VertexCount; q += 4) {
    const Render::Vertex& a = v[q];
    const Render::Vertex& c = v[q + 2];
    // Part of the atlas and quad must be the same size, one texel to a pixel: a uv width of
    // 0.015625 in an atlas 512 wide is 8 texels and needs a quad 8 wide. The 0.01 leaves room for
    // float rounding.
    const float w = c.position.x - a.position.x;
    const float h = c.position.y - a.position.y;
    if (a.position.x != std::floor(a.position.x) || a.position.y != std::floor(a.position.y) ||
        v[q + 1].position.y != a.position.y || v[q + 3].position.x != a.position.x ||
        std::fabs((c.uv.x - a.uv.x) * aw - w) > 0.01f || std::fabs((c.uv.y - a.uv.y) * ah - h) > 0.01f ||
        !(a.color == c.color) || !(a.color == v[q + 1].color) || !(a.color == v[q + 3].color)) {
      return false;
    }
  }
  // SDL may still hold the clear and earlier batches in its queue. Without the flush they would be
  // drawn later, over the glyphs written here.
  SDL_RenderFlush(mRenderer);
  // Writing to memory bypasses SDL's clip rectangle, so the batch's clip is cut to the frame here
  // and applied to each quad.
  int32_t left = 0, top = 0, right = mWidth, bottom = mHeight;
  if (batch.Clipped) {
    left = std::max(left, batch.Clip.x);
    top = std::max(top, batch.Clip.y);
    right = std::min(right, batch.Clip.x + batch.Clip.w);
    bottom = std::min(bottom, batch.Clip.y + batch.Clip.h);
  }
  auto* frame = static_cast<uint8_t*>(mSurface->pixels);
  const size_t pitch = size_t(mSurface->pitch);
  const size_t atlasPitch = size_t(image.Width()) * 4;
  for (uint32_t q = 0; q < batch.VertexCount; q += 4) {
    const Render::Vertex& a = v[q];
    const int32_t x0 = int32_t(a.position.x), y0 = int32_t(a.position.y);
    const int32_t w = int32_t(std::lround(v[q + 2].position.x - a.position.x));
    const int32_t h = int32_t(std::lround(v[q + 2].position.y - a.position.y));
    // Rounding recovers the whole texel: a coordinate that comes back as 36.9999 means 37, and
    // cutting it would sample one column off.
    const int32_t u0 = int32_t(std::lround(a.uv.x * aw)), v0 = int32_t(std::lround(a.uv.y * ah));
    const int32_t fromX = std::max(x0, left), toX = std::min(x0 + w, right);
    const int32_t fromY = std::max(y0, top), toY = std::min(y0 + h, bottom);
    if (fromX >= toX || fromY >= toY || u0 < 0 || v0 < 0 || u0 + w > image.Width() || v0 + h > image.Height()) {
      continue;
    }
    const std::array<uint8_t, 65536>& product = Products();
    const uint8_t* byR = &product[size_t(a.color.r) << 8];
    const uint8_t* byG = &product[size_t(a.color.g) << 8];
    const uint8_t* byB = &product[size_t(a.color.b) << 8];
    const uint8_t* byAlpha = &product[size_t(a.color.a) << 8];
    for (int32_t y = fromY; y < toY; ++y) {
      // What is clipped on screen is skipped in the atlas too: with x0 at -3 and the frame's edge
      // at 0, reading starts three texels into the glyph.
      const uint8_t* src = image.Pixels() + size_t(v0 + y - y0) * atlasPitch + size_t(u0 + fromX - x0) * 4;
      uint8_t* dst = frame + size_t(y) * pitch + size_t(fromX) * 4;
      for (int32_t x = fromX; x < toX; ++x, src += 4, dst += 4) {
        // The software renderer's modulated blend of a white glyph: alpha
        // modulated, the colour taken by it, then over the frame (coverage
        // 0 leaves the pixel as it is, 255 makes it the colour).
        const uint32_t sa = byAlpha[src[3]];
        if (sa == 0) continue;
        // Colour alpha 128 under full coverage gives sa 128 and the row for 127. Red 200 over a
        // frame value of 50 is then 100 + 24 = 124. The sums fit a byte: the first term is at most
        // sa, the second at most 255 - sa.
        const uint8_t* keep = &product[size_t(255 - sa) << 8];
        dst[0] = uint8_t(byR[sa] + keep[dst[0]]);
        dst[1] = uint8_t(byG[sa] + keep[dst[1]]);
        dst[2] = uint8_t(byB[sa] + keep[dst[2]]);
        dst[3] = uint8_t(sa + keep[dst[3]]);
      }
    }
  }
  return true;
}

// Fills untextured rectangles straight in the surface. As in BlitGlyphs, it refuses before writing
// anything, flushes SDL's queue first to keep the batches in order, and does its own clipping.
bool SdlRenderer::BlendRects(const Render::DrawBatch& batch) {
  if (mSurface == nullptr || batch.Texture != Render::NO_TEXTURE || batch.IndexCount % 6 != 0) return false;
  const Render::Vertex* v = mTessellator.Vertices().data() + batch.FirstVertex;
  const uint32_t* idx = mTessellator.Indices().data() + batch.FirstIndex;
  // Only upright rectangles of one colour each, as the tessellator makes
  // filled rectangles: those the software renderer fills as rectangles too.
  if (!UprightQuads(v, idx, batch.IndexCount, false)) return false;
  SDL_RenderFlush(mRenderer);
  int32_t left = 0, top = 0, right = mWidth, bottom = mHeight;
  if (batch.Clipped) {
    left = std::max(left, batch.Clip.x);
    top = std::max(top, batch.Clip.y);
    right = std::min(right, batch.Clip.x + batch.Clip.w);
    bottom = std::min(bottom, batch.Clip.y + batch.Clip.h);
  }
  auto* frame = static_cast<uint8_t*>(mSurface->pixels);
  const size_t pitch = size_t(mSurface->pitch);
  const std::array<uint8_t, 65536>& product = Products();
  for (uint32_t i = 0; i < batch.IndexCount; i += 6) {
    const Render::Vertex& a = v[idx[i]];
    const Render::Vertex& c = v[idx[i + 2]];
    // The software renderer's rectangle: corner and size cut to whole
    // pixels, at least one pixel a side.
    const float fw = c.position.x - a.position.x;
    const float fh = c.position.y - a.position.y;
    // The size is cut on its own, not as the difference of two cut corners: a rectangle from 10.6
    // to 12.4 starts at 10 and is int(1.8) = 1 wide, so it covers column 10 alone.
    const int32_t x0 = int32_t(a.position.x), y0 = int32_t(a.position.y);
    const int32_t w = std::max(int32_t(fw), 1), h = std::max(int32_t(fh), 1);
    const int32_t fromX = std::max(x0, left), toX = std::min(x0 + w, right);
    const int32_t fromY = std::max(y0, top), toY = std::min(y0 + h, bottom);
    if (fromX >= toX || fromY >= toY) continue;
    if (batch.Opaque) {
      // Unblended: the colour itself, as the frame's format holds it.
      uint32_t packed = 0;
      // Alpha is written as 255 whatever the vertex colour holds, in the r, g, b, a byte order of
      // the surface.
      const uint8_t bytes[4] = {a.color.r, a.color.g, a.color.b, 255};
      std::memcpy(&packed, bytes, 4);
      for (int32_t y = fromY; y < toY; ++y) {
        uint8_t* dst = frame + size_t(y) * pitch + size_t(fromX) * 4;
        for (int32_t x = fromX; x < toX; ++x, dst += 4) std::memcpy(dst, &packed, 4);
      }
      continue;
    }
    // Its blend: the colour taken by its alpha, over the frame kept by the
    // rest, each product rounded down.
    const uint8_t alpha = a.color.a;
    const uint8_t* keep = &product[size_t(255 - alpha) << 8];
    // The colour's share is the same for every pixel of the rectangle, so it is worked out once
    // and only the frame's share is looked up per pixel.
    const uint8_t r = product[size_t(a.color.r) << 8 | alpha];
    const uint8_t g = product[size_t(a.color.g) << 8 | alpha];
    const uint8_t b = product[size_t(a.color.b) << 8 | alpha];
    // Runs of one colour under the rectangle (most of a panel) reuse the
    // last pixel's result.
    uint32_t lastIn = 0, lastOut = 0;
    // Zero is a possible pixel value, so lastIn alone cannot tell that nothing is remembered yet;
    // without this flag a first pixel of 0 would be left at 0. It starts afresh for each
    // rectangle, whose colour may differ.
    bool known = false;
    for (int32_t y = fromY; y < toY; ++y) {
      uint8_t* dst = frame + size_t(y) * pitch + size_t(fromX) * 4;
      for (int32_t x = fromX; x < toX; ++x, dst += 4) {
        uint32_t in = 0;
        std::memcpy(&in, dst, 4);
        if (!known || in != lastIn) {
          uint8_t out[4] = {uint8_t(keep[dst[0]] + r), uint8_t(keep[dst[1]] + g), uint8_t(keep[dst[2]] + b),
                            uint8_t(keep[dst[3]] + alpha)};
          lastIn = in;
          std::memcpy(&lastOut, out, 4);
          known = true;
        }
        std::memcpy(dst, &lastOut, 4);
      }
    }
  }
  return true;
}

// Queues one SDL copy per sprite quad instead of general triangles. Unlike the two paths above it
// relies on SDL's clip rectangle, so Render must have set that before the call, and it needs no
// flush.
bool SdlRenderer::CopySprites(const Render::DrawBatch& batch, SDL_Texture* texture) {
  if (mSurface == nullptr || texture == nullptr || batch.IndexCount % 6 != 0) return false;
  const Render::Vertex* v = mTessellator.Vertices().data() + batch.FirstVertex;
  const uint32_t* idx = mTessellator.Indices().data() + batch.FirstIndex;
  // Only upright parts of the texture on upright rectangles of one colour
  // each: those the software renderer turns into copies of the part itself.
  if (!UprightQuads(v, idx, batch.IndexCount, true)) return false;
  int texw = 0, texh = 0;
  if (SDL_QueryTexture(texture, nullptr, nullptr, &texw, &texh) != 0) return false;
  // The copy the software renderer makes of such a quad: the part cut to
  // whole texels, the rectangle as it stands; the tint set only when it
  // changes.
  Color tint = Render::WHITE;
  for (uint32_t i = 0; i < batch.IndexCount; i += 6) {
    const Render::Vertex& a = v[idx[i]];
    const Render::Vertex& c = v[idx[i + 2]];
    SDL_Rect from;
    from.x = int(a.uv.x * float(texw));
    from.y = int(a.uv.y * float(texh));
    // The width runs from the cut left edge to the uncut right one: texels 10.5 to 20.5 give x 10
    // and w 10. A part less than one texel wide or high is skipped.
    from.w = int(c.uv.x * float(texw) - float(from.x));
    from.h = int(c.uv.y * float(texh) - float(from.y));
    if (from.w <= 0 || from.h <= 0) continue;
    if (!(a.color == tint)) {
      SDL_SetTextureColorMod(texture, a.color.r, a.color.g, a.color.b);
      SDL_SetTextureAlphaMod(texture, a.color.a);
      tint = a.color;
    }
    const SDL_FRect to{a.position.x, a.position.y, c.position.x - a.position.x, c.position.y - a.position.y};
    SDL_RenderCopyF(mRenderer, texture, &from, &to);
  }
  // Puts the tint back to white. The next call for this texture assumes white at the start and
  // sets nothing for quads of that colour.
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
  return true;
}

// Draws one whole frame. Build comes first because it may add glyphs to the atlases, and the
// texture upload must be done before the batches use them.
void SdlRenderer::Render(const Render::DrawList& list, Color background) {
  mTessellator.Build(list, this, float(mWidth), float(mHeight));
  // Glyphs met for the first time in this frame join the textures first.
  UploadGlyphs();
  mStats = FrameStats{};
  if (mDigestFrames) mStats.ListDigest = list.Digest();
  mStats.Commands = uint32_t(list.Commands().size());
  mStats.Dropped = mTessellator.Dropped();
  SDL_RenderSetClipRect(mRenderer, nullptr);
  SDL_SetRenderDrawColor(mRenderer, background.r, background.g, background.b, background.a);
  SDL_RenderClear(mRenderer);
  const auto vertices = mTessellator.Vertices();
  const auto indices = mTessellator.Indices();
  // These three mirror SDL's state so that it is set only on a change. They start out true because
  // the clip was just removed and because the blend mode is put back to blending whenever a frame
  // ends without it.
  bool clipped = false;
  IntRect clip;
  // Opaque shapes need no blending, which spares the software renderer a
  // scratch surface per triangle.
  bool blending = true;
  for (const Render::DrawBatch& batch : mTessellator.Batches()) {
    if (batch.IndexCount == 0) continue;
    // Both paths clip for themselves and ignore SDL's draw state, so they are tried before that
    // state is brought up to date.
    if ((batch.Texture != Render::NO_TEXTURE && BlitGlyphs(batch)) || BlendRects(batch)) {
      ++mStats.Batches;
      mStats.Vertices += batch.VertexCount;
      mStats.Indices += batch.IndexCount;
      continue;
    }
    // True when the current mode is the wrong one: an opaque batch while blending, or a
    // translucent one while not. Textured batches are left out, as SDL blends those by the
    // texture's own mode.
    if (batch.Texture == Render::NO_TEXTURE && batch.Opaque == blending) {
      blending = !batch.Opaque;
      SDL_SetRenderDrawBlendMode(mRenderer, blending ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    }
    SDL_Texture* texture = nullptr;
    if (batch.Texture != Render::NO_TEXTURE) {
      texture = TextureOf(batch.Texture);
      // A batch whose texture is gone is counted as dropped. Passing null on would make SDL draw
      // it as plain coloured shapes.
      if (texture == nullptr) {
        ++mStats.Dropped;
        continue;
      }
    }
    if (batch.Clipped && batch.Clip.Empty()) continue;
    if (batch.Clipped != clipped || (batch.Clipped && !(batch.Clip == clip))) {
      if (batch.Clipped) {
        const SDL_Rect rect{batch.Clip.x, batch.Clip.y, batch.Clip.w, batch.Clip.h};
        SDL_RenderSetClipRect(mRenderer, &rect);
      } else {
        SDL_RenderSetClipRect(mRenderer, nullptr);
      }
      clipped = batch.Clipped;
      clip = batch.Clip;
    }
    if (texture != nullptr && CopySprites(batch, texture)) {
      ++mStats.Batches;
      mStats.Vertices += batch.VertexCount;
      mStats.Indices += batch.IndexCount;
      continue;
    }
    // Indices count from the batch's first vertex, so the three pointers start there and step over
    // whole vertices.
    const Render::Vertex* first = vertices.data() + batch.FirstVertex;
    constexpr int stride = int(sizeof(Render::Vertex));
    SDL_RenderGeometryRaw(mRenderer, texture, &first->position.x, stride,
                          reinterpret_cast<const SDL_Color*>(&first->color), stride,
                          texture != nullptr ? &first->uv.x : nullptr, stride, int(batch.VertexCount),
                          indices.data() + batch.FirstIndex, int(batch.IndexCount), int(sizeof(uint32_t)));
    ++mStats.Batches;
    mStats.Vertices += batch.VertexCount;
    mStats.Indices += batch.IndexCount;
  }
  if (!blending) SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
  // The software renderer draws when its queue is flushed: the frame is in
  // memory from here on.
  SDL_RenderFlush(mRenderer);
}

// Draws ImGui's lists over the frame as it stands. Texture ids in the commands are read as this
// renderer's own TextureIds; one that names no texture is drawn with the vertex colours alone.
void SdlRenderer::RenderImGui(const ImDrawData& data) {
  const ImVec2 origin = data.DisplayPos;
  const ImVec2 scale = data.FramebufferScale;
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    if (list == nullptr) continue;
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        // ImDrawCallback_ResetRenderState is a marker value, not a function that can be called, so
        // it is passed over.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      // ClipRect holds two corners in ImGui's display space, z and w being the far one. With
      // DisplayPos.x 100 and a scale of 2, an x of 110 becomes 20.
      const float x0 = (cmd.ClipRect.x - origin.x) * scale.x;
      const float y0 = (cmd.ClipRect.y - origin.y) * scale.y;
      const float x1 = std::min((cmd.ClipRect.z - origin.x) * scale.x, float(mWidth));
      const float y1 = std::min((cmd.ClipRect.w - origin.y) * scale.y, float(mHeight));
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect clip{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
      SDL_RenderSetClipRect(mRenderer, &clip);
      SDL_Texture* texture = TextureOf(Render::TextureId(reinterpret_cast<intptr_t>(cmd.GetTexID())));
      // A command's indices count from its VtxOffset: with 1000 vertices and an offset of 600,
      // drawing starts at vertex 600 and 400 remain.
      const ImDrawVert* first = vertices + cmd.VtxOffset;
      constexpr int stride = int(sizeof(ImDrawVert));
      // The vertex count bounds what the indices may reach.
      const int count = list->VtxBuffer.Size - int(cmd.VtxOffset);
      SDL_RenderGeometryRaw(mRenderer, texture, &first->pos.x, stride, reinterpret_cast<const SDL_Color*>(&first->col),
                            stride, texture != nullptr ? &first->uv.x : nullptr, stride, count,
                            indices + cmd.IdxOffset, int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
      ++mStats.Batches;
      mStats.Indices += cmd.ElemCount;
    }
  }
  // The last command's clip would otherwise stay on the renderer and cut whatever is drawn next.
  SDL_RenderSetClipRect(mRenderer, nullptr);
  SDL_RenderFlush(mRenderer);
}

}  // namespace Platform::Sdl
