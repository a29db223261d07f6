#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Image {

// An image of 8-bit red, green, blue and alpha per pixel, rows top first,
// as the bytes of a PNG file. Throws std::invalid_argument for an empty
// image or too little pixel data, std::runtime_error when the encoder fails.
std::vector<uint8_t> EncodePngRgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

struct PngOptions {
  // zlib's level, 0 (none) to 9 (smallest); -1 its default.
  int32_t CompressionLevel = -1;
  // Write red, green and blue only (every pixel taken as opaque).
  bool Opaque = false;
  // One cheap filter and run-length matching instead of trying every
  // filter on every row: several times faster on drawn frames with large
  // flat areas, a little larger. The same pixels always give the same bytes.
  bool Fast = false;
};

// The same from rows of `pitch` bytes at `rgba`; the encoded bytes replace
// what `out` held (its capacity is reused). Throws as above.
void EncodePngRgba(int32_t width, int32_t height, const uint8_t* rgba, int32_t pitch, const PngOptions& options,
                   std::vector<uint8_t>& out);

// The pixels of a PNG file as 8-bit RGBA rows top first; false with the
// reason in `error` for bytes that are no PNG, or an image larger than
// `maxSide` pixels a side (a hostile file cannot ask for gigabytes).
bool DecodePngRgba(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
                   std::string& error, int32_t maxSide = 8192);

}  // namespace Platform::Image
