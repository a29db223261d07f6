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
    return error.what()[0] != '\0';
  }
  std::set<std::string> assets;
  for (const SpriteSource& sprite : sprites) {
    if (sprite.Asset.empty() || !assets.insert(sprite.Asset).second) return false;
    if (sprite.Size < 4 || sprite.Size > 512) return false;
    // Small ones are drawn: the pixels fill the square exactly.
    if (sprite.Size <= 64 && DrawSpriteRgba(sprite).size() != size_t(sprite.Size) * size_t(sprite.Size) * 4) return false;
  }
  return true;
}

}  // namespace Tools::Packager::Fuzz
