#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "platform/render/Utf8.h"
#include "platform/sdl/SdlSystem.h"

namespace Platform::Sdl {

using Render::Color;
using Render::FontId;
using Render::GlyphAtlas;
using Render::IntRect;
using Render::TextureId;

static_assert(sizeof(Render::Color) == sizeof(SDL_Color), "vertex colours go to SDL as they are");
static_assert(sizeof(Render::Vertex) == sizeof(SDL_Vertex), "vertices go to SDL as they are");

namespace {

// The glyphs of a TrueType font: each rendered alone in white, its
// coverage cut to the pixels it touches.
class TtfGlyphs final : public Render::IGlyphRasterizer {
 public:
  explicit TtfGlyphs(TTF_Font* font) : mFont(font) {}

  bool Rasterize(uint32_t codePoint, Render::GlyphBitmap& out) override {
    if (!TTF_GlyphIsProvided32(mFont, codePoint)) return false;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(mFont, codePoint, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
    out.Advance = advance;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(mFont, codePoint, SDL_Color{255, 255, 255, 255});
    // A glyph that draws nothing (a space) keeps its advance.
    if (rendered == nullptr) return true;
    SDL_Surface* surface = rendered;
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
      surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(rendered);
      if (surface == nullptr) return true;
    }
    if (SDL_LockSurface(surface) == 0) {
      const int w = surface->w;
      const int h = surface->h;
      const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
      const auto alphaAt = [&](int x, int y) {
        uint32_t argb = 0;
        std::memcpy(&argb, pixels + size_t(y) * size_t(surface->pitch) + size_t(x) * 4, 4);
        return uint8_t(argb >> 24);
      };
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

int32_t AtlasSide(int32_t pixelSize) {
  if (pixelSize <= 24) return 512;
  if (pixelSize <= 48) return 1024;
  if (pixelSize <= 128) return 2048;
  return 4096;
}

}  // namespace

struct SdlRenderer::LoadedFont {
  LoadedFont(TTF_Font* font, int32_t side)
      : Font(font), Glyphs(font), Atlas(side, side, TTF_FontLineSkip(font), TTF_FontAscent(font), Glyphs) {}
  ~LoadedFont() {
    if (Font != nullptr) TTF_CloseFont(Font);
  }
  TTF_Font* Font;
  TtfGlyphs Glyphs;
  GlyphAtlas Atlas;
  TextureId Texture = Render::NO_TEXTURE;
};

SdlRenderer::SdlRenderer() = default;

SdlRenderer::~SdlRenderer() {
  mFonts.clear();
  for (SDL_Texture* texture : mTextures) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
  if (mOwnsRenderer && mRenderer != nullptr) SDL_DestroyRenderer(mRenderer);
  if (mSurface != nullptr) SDL_FreeSurface(mSurface);
}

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

void SdlRenderer::SyncOutputSize() {
  if (mSurface != nullptr) return;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(mRenderer, &w, &h) == 0) {
    mWidth = std::max(1, w);
    mHeight = std::max(1, h);
  }
}

const uint8_t* SdlRenderer::Pixels() const {
  return mSurface != nullptr ? static_cast<const uint8_t*>(mSurface->pixels) : nullptr;
}

int32_t SdlRenderer::Pitch() const { return mSurface != nullptr ? mSurface->pitch : 0; }

SDL_Texture* SdlRenderer::TextureOf(TextureId id) const {
  if (id == Render::NO_TEXTURE || id > mTextures.size()) return nullptr;
  return mTextures[id - 1];
}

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

bool SdlRenderer::UpdateTexture(TextureId id, IntRect area, const uint8_t* rgba, int32_t pitch) {
  SDL_Texture* texture = TextureOf(id);
  if (texture == nullptr || rgba == nullptr || area.Empty() || pitch < area.w * 4) return false;
  int w = 0, h = 0;
  if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return false;
  if (area.x < 0 || area.y < 0 || area.x + area.w > w || area.y + area.h > h) return false;
  const SDL_Rect rect{area.x, area.y, area.w, area.h};
  return SDL_UpdateTexture(texture, &rect, rgba, pitch) == 0;
}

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
  atlas.Preload(0x20, 0x7E);
  atlas.Preload(0xA0, 0xFF);
  atlas.Preload(Render::REPLACEMENT_CHARACTER, Render::REPLACEMENT_CHARACTER);
  IntRect dirty;
  (void)atlas.Image().TakeDirty(dirty);
  loaded->Texture = CreateTexture(atlas.Image().Width(), atlas.Image().Height(), atlas.Image().Pixels(), error);
  if (loaded->Texture == Render::NO_TEXTURE) return Render::NO_FONT;
  mFonts.push_back(std::move(loaded));
  return FontId(mFonts.size());
}

GlyphAtlas* SdlRenderer::FontAtlas(FontId font) {
  if (font == Render::NO_FONT || font > mFonts.size()) return nullptr;
  return &mFonts[font - 1]->Atlas;
}

TextureId SdlRenderer::FontTexture(FontId font) {
  if (font == Render::NO_FONT || font > mFonts.size()) return Render::NO_TEXTURE;
  return mFonts[font - 1]->Texture;
}

void SdlRenderer::UploadGlyphs() {
  for (const auto& font : mFonts) {
    IntRect area;
    if (!font->Atlas.Image().TakeDirty(area)) continue;
    const Render::ImageAtlas& image = font->Atlas.Image();
    const int32_t pitch = image.Width() * 4;
    const uint8_t* from = image.Pixels() + size_t(area.y) * size_t(pitch) + size_t(area.x) * 4;
    (void)UpdateTexture(font->Texture, area, from, pitch);
  }
}

void SdlRenderer::Render(const Render::DrawList& list, Color background) {
  mTessellator.Build(list, this, float(mWidth), float(mHeight));
  // Glyphs met for the first time in this frame join the textures first.
  UploadGlyphs();
  mStats = FrameStats{};
  mStats.ListDigest = list.Digest();
  mStats.Commands = uint32_t(list.Commands().size());
  mStats.Dropped = mTessellator.Dropped();
  SDL_RenderSetClipRect(mRenderer, nullptr);
  SDL_SetRenderDrawColor(mRenderer, background.r, background.g, background.b, background.a);
  SDL_RenderClear(mRenderer);
  const auto vertices = mTessellator.Vertices();
  const auto indices = mTessellator.Indices();
  bool clipped = false;
  IntRect clip;
  for (const Render::DrawBatch& batch : mTessellator.Batches()) {
    if (batch.IndexCount == 0) continue;
    SDL_Texture* texture = nullptr;
    if (batch.Texture != Render::NO_TEXTURE) {
      texture = TextureOf(batch.Texture);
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
  // The software renderer draws when its queue is flushed: the frame is in
  // memory from here on.
  SDL_RenderFlush(mRenderer);
}

}  // namespace Platform::Sdl
