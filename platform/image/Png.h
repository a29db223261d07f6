#pragma once

#include <cstdint>
#include <vector>

namespace Platform::Image {

// An image of 8-bit red, green, blue and alpha per pixel, rows top first,
// as the bytes of a PNG file. Throws std::invalid_argument for an empty
// image or too little pixel data, std::runtime_error when the encoder fails.
std::vector<uint8_t> EncodePngRgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

}  // namespace Platform::Image
