/*
 * Parses the bytes as text, then checks each sprite in turn and stops at the first that breaks a
 * rule.
 */
#include "fuzz/bodies/SpritesSourceFuzz.h"

#include <set>
#include <stdexcept>
#include <string>

#include "tools/packager/Packager.h"

namespace Tools::Packager::Fuzz {

bool ReadSpritesSource(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<SpriteSource> sprites;
  try {
    sprites = ReadSprites(text);
  } catch (const std::runtime_error& error) {
    // A refusal passes only with a non-empty message; exceptions not derived from runtime_error
    // leave the function.
    return error.what()[0] != '\0';
  }
  std::set<std::string> assets;
  for (const SpriteSource& sprite : sprites) {
    if (sprite.Asset.empty() || !assets.insert(sprite.Asset).second) return false;
    const auto [w, h] = SpriteSize(sprite);
    if (sprite.Recipe != nullptr ? (w < 1 || h < 1 || w > 1024 || h > 1024) : (sprite.Size < 4 || sprite.Size > 512)) {
      return false;
    }
    // Small ones are drawn: the pixels fill the rectangle exactly.
    if (w * h <= 64 * 64) {
      // Four bytes per pixel: an 8 by 8 sprite must give 256.
      if (DrawSpriteRgba(sprite).size() != size_t(w) * size_t(h) * 4) return false;
    }
  }
  return true;
}

}  // namespace Tools::Packager::Fuzz
