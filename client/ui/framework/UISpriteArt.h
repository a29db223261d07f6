#pragma once

// What an image's sprite name is drawn as. The art of the client's atlas
// (a texture and the sprite's part of it) comes through a lookup the
// layer that uploads the atlas installs; until then, and for names it does
// not know, the sprite list content/ui/Sprites.json describes (a circle,
// square, diamond or ring in a fill colour, edged in another) is drawn as
// that shape, tinted by the image's colour. Names neither knows are drawn
// as the image's plain rectangle.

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
  // The atlas lookup: the sprite's texture and its part of it (texture
  // coordinates 0..1); false for a name it does not hold.
  using TextureLookup =
      std::function<bool(std::string_view sprite, Platform::Render::TextureId& texture, Platform::Render::Rect& source)>;
  static TextureLookup& Textures();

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
