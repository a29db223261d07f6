/*
 * Holds textures as plain pixel arrays and keeps one process-wide render target, a colour and a
 * depth buffer, behind a mutex. Making a render texture active sets both buffers, and reading
 * pixels into a 2D texture takes the colour buffer set at that moment, so the target has to be set
 * before the read. PNG export then copies the pixels out through the image encoder.
 */
#include "platform/engine/Texture.h"

#include <mutex>

#include "platform/image/Png.h"

namespace Platform::Engine {

namespace {

struct Target {
  std::mutex lock;
  RenderBuffer color;
  RenderBuffer depth{nullptr, true};
};

// Allocated on first use and never freed, so a render texture destroyed during static destruction
// still finds a live mutex.
Target& TheTarget() {
  static Target* target = new Target();
  return *target;
}

int32_t NonNegative(int32_t v) { return v > 0 ? v : 0; }

}  // namespace

// The sides are initialised before the pixels, so the count uses the clamped values: -3 x 5
// becomes 0 x 5 and holds no pixels.
PixelTexture::PixelTexture(int32_t width, int32_t height, std::string_view name)
    : Texture(name),
      mWidth(NonNegative(width)),
      mHeight(NonNegative(height)),
      mPixels(size_t(mWidth) * size_t(mHeight)) {}

Rgba32 PixelTexture::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return Rgba32{};
  // Rows lie one after another: in a texture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
  return mPixels[size_t(y) * size_t(mWidth) + size_t(x)];
}

void PixelTexture::SetPixel(int32_t x, int32_t y, Rgba32 color) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
  mPixels[size_t(y) * size_t(mWidth) + size_t(x)] = color;
}

void PixelTexture::Fill(Rgba32 color) {
  for (Rgba32& p : mPixels) p = color;
}

Texture2D::Texture2D(int32_t width, int32_t height, TextureFormat format, bool mipChain, std::string_view name)
    : PixelTexture(width, height, name), mFormat(format), mMipChain(mipChain) {}

void Texture2D::ReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY) {
  // Fetched once, so the whole rectangle comes from one texture even if the target changes
  // meanwhile.
  const RenderTexture* source = Graphics::ActiveColorBuffer().Texture;
  for (int32_t row = 0; row < height; ++row) {
    for (int32_t column = 0; column < width; ++column) {
      const Rgba32 pixel = source ? source->GetPixel(x + column, y + row) : Rgba32{};
      SetPixel(destX + column, destY + row, pixel);
    }
  }
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  const int32_t width = Width();
  const int32_t height = Height();
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  size_t at = 0;
  // Row 0 is the bottom one, so a 2 x 2 texture goes out as (0,1), (1,1), (0,0), (1,0).
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const Rgba32 p = GetPixel(x, y);
      rgba[at++] = p.r;
      rgba[at++] = p.g;
      rgba[at++] = p.b;
      rgba[at++] = p.a;
    }
  }
  // The encoder throws std::invalid_argument when either side is 0.
  return Image::EncodePngRgba(width, height, rgba);
}

RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depthBits, std::string_view name)
    : PixelTexture(width, height, name), mDepthBits(depthBits) {}

RenderTexture::~RenderTexture() {
  Target& t = TheTarget();
  std::lock_guard<std::mutex> guard(t.lock);
  // Colour and depth are checked separately, since a caller may have set them from different
  // textures.
  if (t.color.Texture == this) t.color = RenderBuffer{};
  if (t.depth.Texture == this) t.depth = RenderBuffer{nullptr, true};
}

RenderTexture* RenderTexture::Active() { return Graphics::ActiveColorBuffer().Texture; }

void RenderTexture::SetActive(RenderTexture* texture) {
  if (texture) Graphics::SetRenderTarget(texture->ColorBuffer(), texture->DepthBuffer());
  else Graphics::SetRenderTarget(RenderBuffer{}, RenderBuffer{nullptr, true});
}

RenderBuffer Graphics::ActiveColorBuffer() {
  Target& t = TheTarget();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.color;
}

RenderBuffer Graphics::ActiveDepthBuffer() {
  Target& t = TheTarget();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.depth;
}

void Graphics::SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer) {
  Target& t = TheTarget();
  std::lock_guard<std::mutex> guard(t.lock);
  t.color = colorBuffer;
  t.depth = depthBuffer;
}

}  // namespace Platform::Engine
