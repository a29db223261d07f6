#pragma once

// The level under the battle view's scene, read from the map and never
// changing: its colliders (ground filled with its edge, triggers as thin
// outlines, chains as lines) through any projection of world points to
// screen pixels, since the battle camera looks at the level in
// perspective. Also the view's colours, sizes and layers, and the fonts of
// the windows' names and the status line.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/common/descriptions/MapData.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace App::View {

namespace Render = Platform::Render;

// Colours, sizes and layers of the view's own drawing.
struct Style {
  static constexpr Render::Color BACKGROUND = Render::Color::Rgb(22, 26, 34);
  static constexpr Render::Color GROUND = Render::Color::Rgb(86, 74, 58);
  static constexpr Render::Color GROUND_EDGE = Render::Color::Rgb(140, 120, 90);
  static constexpr Render::Color TRIGGER = Render::Color::Rgba(90, 160, 200, 160);
  static constexpr Render::Color NAME = Render::Color::Rgb(235, 235, 235);
  static constexpr Render::Color STATUS_STRIP = Render::Color::Rgba(0, 0, 0, 150);
  static constexpr Render::Color STATUS_TEXT = Render::Color::Rgb(255, 255, 255);

  static constexpr int32_t NAME_PIXELS = 13;
  static constexpr int32_t STATUS_PIXELS = 16;
  static constexpr int32_t STATUS_HEIGHT = 26;

  static constexpr int16_t LAYER_LEVEL = 0;
  static constexpr int16_t LAYER_BODIES = 2;
};

struct PictureFonts {
  Render::FontId Names = Render::NO_FONT;
  Render::FontId Status = Render::NO_FONT;
};

class LevelPicture {
 public:
  // The map outlives the picture; without one the level is empty.
  explicit LevelPicture(const Shared::Battle::Common::IMapData* map);

  // The fonts of names and status line from one file; both NO_FONT (text
  // is then left out) with the reason when it does not load.
  static PictureFonts LoadFonts(Render::IRenderer& renderer, const std::string& path, std::string& error);

  // The colliders through `project` (world point to screen pixels), on
  // the level's layer; `scale` the pixels of a world unit for radii.
  using Projection = std::function<Render::Vec2(Render::Vec2 world)>;
  void DrawLevel(const Projection& project, float scale, Render::DrawList& out);

 private:
  struct Collider {
    enum class Kind : uint8_t { Polygon, Circle, Chain };
    Kind What = Kind::Polygon;
    bool Trigger = false;
    bool Loop = false;
    Render::Vec2 Centre;
    float Radius = 0.0f;
    // World points: outline of polygons, points of chains.
    std::vector<Render::Vec2> Points;
  };

  std::vector<Collider> mColliders;
  std::vector<Render::Vec2> mScreen;
};

}  // namespace App::View
