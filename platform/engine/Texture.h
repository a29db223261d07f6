#pragma once

// Textures of a run without a renderer: pixels in memory, a render target
// state, and reading a render target back into a 2D texture. Pixel (0, 0) is
// the bottom-left corner, as in the engine; PNG images are written top row
// first.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace Platform::Engine {

struct Rgba32 {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  bool operator==(const Rgba32&) const = default;
};

enum class TextureFormat : int32_t {
  RGBA32 = 4,
  ARGB32 = 5,
};

// A texture of any kind.
class Texture : public EngineObject {
 public:
  using EngineObject::EngineObject;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
};

// Width x height pixels held in memory (negative sizes count as 0).
class PixelTexture : public Texture {
 public:
  PixelTexture(int32_t width, int32_t height, std::string_view name);
  int32_t Width() const final { return mWidth; }
  int32_t Height() const final { return mHeight; }
  // Outside the texture: a transparent black pixel, and nothing is set.
  Rgba32 GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, Rgba32 color);
  void Fill(Rgba32 color);

 private:
  int32_t mWidth;
  int32_t mHeight;
  std::vector<Rgba32> mPixels;  // row 0 at the bottom
};

class Texture2D final : public PixelTexture {
 public:
  Texture2D(int32_t width, int32_t height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
            std::string_view name = {});

  TextureFormat Format() const { return mFormat; }
  bool MipChain() const { return mMipChain; }

  // Copies the rectangle (x, y, width, height) of the active colour buffer to
  // (destX, destY) of this texture; what lies outside either is left out.
  // The screen has no pixels here and reads as transparent black.
  void ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY);

  // The texture as the bytes of a PNG file.
  std::vector<uint8_t> EncodeToPNG() const;

 private:
  TextureFormat mFormat;
  bool mMipChain;
};

class RenderTexture;

// A colour or depth buffer a renderer draws into; no texture: the screen's.
struct RenderBuffer {
  RenderTexture* Texture = nullptr;
  bool Depth = false;
  bool operator==(const RenderBuffer&) const = default;
};

class RenderTexture final : public PixelTexture {
 public:
  RenderTexture(int32_t width, int32_t height, int32_t depthBits, std::string_view name = {});
  // A render texture destroyed while it is the target leaves the screen as
  // the target.
  ~RenderTexture() override;

  int32_t DepthBits() const { return mDepthBits; }
  RenderBuffer ColorBuffer() { return RenderBuffer{this, false}; }
  RenderBuffer DepthBuffer() { return RenderBuffer{this, true}; }

  // The texture of the active colour buffer; null for the screen.
  static RenderTexture* Active();
  static void SetActive(RenderTexture* texture);

 private:
  int32_t mDepthBits;
};

// The render target: one colour and one depth buffer.
class Graphics {
 public:
  static RenderBuffer ActiveColorBuffer();
  static RenderBuffer ActiveDepthBuffer();
  static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer);
};

}  // namespace Platform::Engine
