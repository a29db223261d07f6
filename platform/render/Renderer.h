#pragma once

// The 2D renderer every view draws through: textures and fonts made once,
// then one draw list per frame. The headless renderer draws nothing: it
// records each frame's list (tests read them) and gives fonts metrics of
// its own, so that views lay text out the same with or without a backend.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/GlyphAtlas.h"

namespace Platform::Render {

class IRenderer {
 public:
  virtual ~IRenderer() = default;

  // The size of what a frame is drawn into, in pixels.
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;

  // An RGBA texture (rows of width * 4 bytes, top first); NO_TEXTURE with
  // the reason when it cannot be made.
  virtual TextureId CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) = 0;
  // Replaces an area of a texture (rows of `pitch` bytes); false for an
  // unknown texture or an area outside it.
  virtual bool UpdateTexture(TextureId texture, IntRect area, const uint8_t* rgba, int32_t pitch) = 0;
  virtual void DestroyTexture(TextureId texture) = 0;
  // A texture drawn larger or smaller than its pixels: blended between
  // them (smooth) or the nearest one (the default); false for an unknown
  // texture.
  virtual bool SetTextureSmooth(TextureId texture, bool smooth) = 0;

  // A TrueType font at a size in pixels; NO_FONT with the reason when the
  // file does not open as one.
  virtual FontId LoadFont(const std::string& path, int32_t pixelSize, std::string& error) = 0;
  // The font's glyphs and metrics (for measuring text); null for an
  // unknown font.
  virtual GlyphAtlas* Font(FontId font) = 0;

  // Draws one frame: the background, then the list.
  virtual void Render(const DrawList& list, Color background) = 0;
};

class HeadlessRenderer final : public IRenderer {
 public:
  // `keepFrames`: how many of the last frames' lists stay recorded (0: all).
  HeadlessRenderer(int32_t width, int32_t height, size_t keepFrames = 0);
  ~HeadlessRenderer() override;

  int32_t Width() const override { return mWidth; }
  int32_t Height() const override { return mHeight; }
  TextureId CreateTexture(int32_t width, int32_t height, const uint8_t* rgba, std::string& error) override;
  bool UpdateTexture(TextureId texture, IntRect area, const uint8_t* rgba, int32_t pitch) override;
  void DestroyTexture(TextureId texture) override;
  bool SetTextureSmooth(TextureId texture, bool smooth) override;
  // Whether a texture scales smoothly (false for an unknown one).
  bool IsTextureSmooth(TextureId texture) const;
  // Any readable file counts as a font; glyphs are boxes of fixed metrics
  // (advance and height from the size).
  FontId LoadFont(const std::string& path, int32_t pixelSize, std::string& error) override;
  GlyphAtlas* Font(FontId font) override;
  void Render(const DrawList& list, Color background) override;

  struct Frame {
    DrawList List;
    Color Background;
  };
  const std::vector<Frame>& Frames() const { return mFrames; }
  // Frames rendered so far, recorded or not.
  int64_t FrameCount() const { return mFrameCount; }
  void ClearFrames() { mFrames.clear(); }

 private:
  struct LoadedFont;
  struct Texture {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Pixels;
    bool Smooth = false;
  };

  int32_t mWidth;
  int32_t mHeight;
  size_t mKeep;
  int64_t mFrameCount = 0;
  std::vector<Frame> mFrames;
  std::vector<std::unique_ptr<Texture>> mTextures;
  std::vector<std::unique_ptr<LoadedFont>> mFonts;
};

}  // namespace Platform::Render
