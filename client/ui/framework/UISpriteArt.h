#pragma once

// What an image's sprite name is drawn as where the installed atlas
// (UIAtlas) does not hold it, or none is installed: the shape entries of
// the sprite list content/ui/Sprites.json (a circle, square, diamond or
// ring in a fill colour, edged in another) as that shape, tinted by the
// image's colour. The list's recipes are art of the atlas only. Names
// neither knows are drawn as the image's plain rectangle.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/render/RenderTypes.h"

namespace Client::UI {

struct UISpriteArt {
  enum class Shape : uint8_t { Circle = 0, Square = 1, Diamond = 2, Ring = 3 };
  struct Described {
    Shape shape = Shape::Circle;
    Platform::Render::Color fill = Platform::Render::WHITE;
    Platform::Render::Color edge = Platform::Render::Color{0, 0, 0, 255};
  };
  // The described sprite of that name (the built-in list, read on first
  // use); null when the list does not name it.
  static const Described* Find(std::string_view sprite);
  // Reads a sprite list ({"sprites":[{"asset":..,"shape":..,"fill":"#RRGGBBAA",
  // "edge":"#RRGGBBAA"}, ...]}) in place of the built-in one; entries it
  // cannot read are left out with one error line naming `file` and the
  // entry. The number left out.
  static int32_t Load(std::string_view json, const std::string& file);
  // Every name of the list.
  static bool Has(std::string_view sprite) { return Find(sprite) != nullptr; }
  // The built-in list's text (content/ui/Sprites.json).
  static std::string_view BuiltinText();
};

}  // namespace Client::UI
