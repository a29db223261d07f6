#pragma once

// Test support: reads a PNG file back into 8-bit RGBA pixels, rows top
// first, through libpng's simplified reader.

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Testing {

struct PngImage {
  bool Ok = false;
  std::string Error;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgba;

  // The pixel at column x of row y (row 0 at the top) as 0xRRGGBBAA.
  uint32_t At(int32_t x, int32_t y) const {
    const size_t i = (size_t(y) * size_t(Width) + size_t(x)) * 4;
    return uint32_t(Rgba[i]) << 24 | uint32_t(Rgba[i + 1]) << 16 | uint32_t(Rgba[i + 2]) << 8 | Rgba[i + 3];
  }
};

inline PngImage ReadPng(const std::vector<uint8_t>& bytes) {
  PngImage out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    out.Error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_RGBA;
  out.Width = int32_t(image.width);
  out.Height = int32_t(image.height);
  out.Rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.Rgba.data(), 0, nullptr)) {
    out.Error = image.message;
    png_image_free(&image);
    return out;
  }
  out.Ok = true;
  return out;
}

}  // namespace Testing
