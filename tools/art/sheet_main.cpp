// sprite_sheet <sprites source> <out.png> [name prefix] [scale]
// Draws the sprites of a recipes source (those whose name starts with the
// prefix) side by side on a dark and a light square each, `scale` pixels a
// sprite pixel (default 2), for whoever writes recipes to look at.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/Png.h"
#include "tools/packager/Packager.h"

// Reads and filters the sprites, sizes one page for them all, paints each sprite twice and writes
// the page as a PNG. Returns 2 for missing arguments and 3 for an exception, whose message goes to
// stderr.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sprite_sheet <sprites source> <out.png> [name prefix] [scale]\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string("can't read ") + argv[1]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string prefix = argc > 3 ? argv[3] : "";
    // The scale is held to 1 to 8; text that is no number makes stoi throw, which ends in the
    // handler below.
    const int32_t scale = argc > 4 ? std::clamp(std::stoi(argv[4]), 1, 8) : 2;
    std::vector<Tools::Packager::SpriteSource> sprites;
    for (auto& s : Tools::Packager::ReadSprites(text)) {
      // Searching backwards from position 0 can match only at the start; an empty prefix takes
      // every sprite.
      if (s.Asset.rfind(prefix, 0) == 0) sprites.push_back(std::move(s));
    }
    if (sprites.empty()) throw std::runtime_error("no sprite starts with '" + prefix + "'");
    // Room for 66 sprite pixels at any scale plus a margin of 4 on each side: 140 at scale 2. A
    // larger sprite is cut off at the cell's border.
    const int32_t cell = 132 * scale / 2 + 8;
    const int32_t columns = 8;
    // Rounded up, so 9 sprites take 2 rows.
    const int32_t rows = static_cast<int32_t>((sprites.size() + columns - 1) / columns);
    const int32_t width = columns * cell * 2, height = rows * cell;
    std::vector<uint8_t> page(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t i = 0; i < sprites.size(); ++i) {
      const auto [w, h] = Tools::Packager::SpriteSize(sprites[i]);
      const std::vector<uint8_t> rgba = Tools::Packager::DrawSpriteRgba(sprites[i]);
      for (int32_t half = 0; half < 2; ++half) {
        const int32_t ox = static_cast<int32_t>(i % columns) * cell * 2 + half * cell;
        const int32_t oy = static_cast<int32_t>(i / columns) * cell;
        const uint8_t back = half == 0 ? 40 : 200;
        for (int32_t y = 0; y < cell; ++y) {
          for (int32_t x = 0; x < cell; ++x) {
            uint8_t* d = &page[(static_cast<size_t>(oy + y) * static_cast<size_t>(width) + static_cast<size_t>(ox + x)) * 4];
            float c[3] = {float(back), float(back), float(back)};
            const int32_t sx = (x - 4) / scale, sy = (y - 4) / scale;
            // The margin needs its own test: division rounds towards zero, so at scale 2 x = 3
            // would also give sx = 0 and smear the first column into it.
            if (x >= 4 && y >= 4 && sx < w && sy < h) {
              const uint8_t* s = &rgba[(static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4];
              // The sprite's alpha is straight, so its colour is weighted here; the page itself is
              // opaque.
              const float a = float(s[3]) / 255.0f;
              for (int k = 0; k < 3; ++k) c[k] = float(s[k]) * a + c[k] * (1.0f - a);
            }
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(c[k]);
            d[3] = 255;
          }
        }
      }
      // The numbers follow the page from left to right and top to bottom, so a picture can be
      // matched to its name.
      std::printf("%zu %s\n", i, sprites[i].Asset.c_str());
    }
    const std::vector<uint8_t> png = Platform::Image::EncodePngRgba(width, height, page);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sprite_sheet: %s\n", e.what());
    return 3;
  }
  return 0;
}
