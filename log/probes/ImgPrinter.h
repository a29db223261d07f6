#pragma once

// Dumps textures to PNG files for a developer to look at. The file name is
// given without its extension.

#include <string_view>

#include "platform/engine/Texture.h"

namespace DBG {

class ImgPrinter {
 public:
  // A texture of no known kind: only checks that one is given.
  static void Print(const Platform::Engine::Texture* tex, std::string_view sPngName);
  // Writes sPngName + ".png", creating or replacing it; false, after an
  // error line, when the texture is missing or the file cannot be written.
  static bool Print(const Platform::Engine::Texture2D* tex, std::string_view sPngName);
  // Reads the whole render texture back through a temporary 2D texture and
  // writes that; the render target in use before is restored.
  static bool Print(Platform::Engine::RenderTexture* tex, std::string_view sPngName);
};

}  // namespace DBG
