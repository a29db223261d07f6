#pragma once

// The SDL backend of the 2D renderer: a draw list becomes triangles
// (Render::Tessellator) drawn batch by batch with SDL_RenderGeometryRaw.
// Offscreen it draws through SDL's software renderer into a surface in
// memory, which needs no display; over a window it draws through the
// window's renderer. Text comes from SDL_ttf, each font's glyphs
// rasterised once into a glyph atlas of ours and its texture, which only
// takes new glyphs as they first appear.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/Tessellator.h"

struct ImDrawData;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Platform::Sdl {

class SdlSystem;

// DejaVu Sans as Debian installs it (fonts-dejavu-core).
inline constexpr const char* DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SdlRenderer final : public Render::IRenderer, public Render::IFontSource {
 public:
  static constexpr int32_t MAX_SIDE = 16384;

  // Draws into memory (RGBA); null with the reason when it cannot.
  static std::unique_ptr<SdlRenderer> CreateOffscreen(int32_t width, int32_t height, std::string& error);
  // Draws through a window's renderer, which outlives the result.
  static std::unique_ptr<SdlRenderer> CreateFor(SDL_Renderer* renderer, std::string& error);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  int32_t Width() const override { return mWidth; }
  int32_t Height() const override { return mHeight; }
  Render::TextureId CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) override;
  bool UpdateTexture(Render::TextureId texture, Render::IntRect area, const uint8_t* rgba, int32_t pitch) override;
  void DestroyTexture(Render::TextureId texture) override;
  bool SetTextureSmooth(Render::TextureId texture, bool smooth) override;
  Render::FontId LoadFont(const std::string& path, int32_t pixelSize, std::string& error) override;
  Render::GlyphAtlas* Font(Render::FontId font) override { return FontAtlas(font); }
  void Render(const Render::DrawList& list, Render::Color background) override;

  Render::GlyphAtlas* FontAtlas(Render::FontId font) override;
  Render::TextureId FontTexture(Render::FontId font) override;

  // Dear ImGui's lists over the frame Render drew: each command's
  // triangles under its clip rectangle, its texture a texture of ours.
  void RenderImGui(const ImDrawData& data);

  // Offscreen: the last frame, RGBA rows of Pitch() bytes, top row first;
  // null over a window.
  const uint8_t* Pixels() const;
  int32_t Pitch() const;
  // Over a window: takes the renderer's output size after a resize.
  void SyncOutputSize();

  // Whether each frame's stats carry the digest of its list (which costs a
  // pass over the list): for checks, off unless asked for.
  void SetDigestFrames(bool digest) { mDigestFrames = digest; }

  struct FrameStats {
    // The list's Digest() when SetDigestFrames is on, else 0.
    uint64_t ListDigest = 0;
    uint32_t Commands = 0;
    uint32_t Batches = 0;
    uint32_t Vertices = 0;
    uint32_t Indices = 0;
    // Commands and batches left out (undrawable values, unknown handles).
    uint32_t Dropped = 0;
  };
  const FrameStats& LastFrame() const { return mStats; }

 private:
  struct LoadedFont;

  SdlRenderer();
  SDL_Texture* TextureOf(Render::TextureId id) const;
  void UploadGlyphs();
  // Offscreen, a batch of a font's glyph quads blended straight into the
  // frame; false (nothing drawn) when the batch is anything else.
  bool BlitGlyphs(const Render::DrawBatch& batch);
  // Offscreen, a batch of filled rectangles (translucent ones blended)
  // written straight into the frame as the software renderer fills them
  // (which it does a pixel at a time through the frame's format); false
  // (nothing drawn) when the batch holds anything else.
  bool BlendRects(const Render::DrawBatch& batch);
  // Offscreen, a batch of upright sprite parts of one tint each queued as
  // the software renderer's copies of the parts, the tint set only when it
  // changes (the general triangle path sets and restores it for every
  // part); false (nothing drawn) when the batch holds anything else.
  bool CopySprites(const Render::DrawBatch& batch, SDL_Texture* texture);

  std::unique_ptr<SdlSystem> mSystem;
  SDL_Surface* mSurface = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  bool mOwnsRenderer = false;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  std::vector<SDL_Texture*> mTextures;
  std::vector<std::unique_ptr<LoadedFont>> mFonts;
  Render::Tessellator mTessellator;
  FrameStats mStats;
  bool mDigestFrames = false;
};

}  // namespace Platform::Sdl
