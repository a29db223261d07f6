#pragma once

// The drawn sprites packed into one atlas page (shelves, sides doubling
// from 256 until all fit), each with two pixels of space whose inner one
// repeats the sprite's edge (so that a smoothly scaled sprite takes no
// colour from its neighbour), and the index the client reads it by:
//   {"page": "Sprites.atlas.png", "width": 512, "height": 512,
//    "sprites": {"UI/panel": {"x": 2, "y": 2, "w": 48, "h": 48, "slice": [16, 16, 16, 16]}, ...}}

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tools::Art {

struct AtlasImage {
  std::string name;
  int32_t width = 0;
  int32_t height = 0;
  // RGBA rows top first.
  std::vector<uint8_t> rgba;
  std::array<int32_t, 4> slice{0, 0, 0, 0};
};

struct AtlasPlace {
  std::string name;
  int32_t x = 0, y = 0, w = 0, h = 0;
  std::array<int32_t, 4> slice{0, 0, 0, 0};
};

struct Atlas {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;
  std::vector<AtlasPlace> places;
};

// Throws std::runtime_error when the images do not fit `maxSide` pixels a
// side.
Atlas PackAtlas(const std::vector<AtlasImage>& images, int32_t maxSide = 4096);
std::string AtlasIndex(const Atlas& atlas, const std::string& page);

}  // namespace Tools::Art
