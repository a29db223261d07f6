#pragma once

// The battle as one picture, read from the trusted world and never
// changing it: the level's colliders, the area shapes of the logic, each
// unit's body in its team's colour (its outline through the engine's debug
// drawing of its shape) with a health bar and its name, the dispatches in
// flight, and a status line of the battle time and each player team's
// living units and health. Everything lands in a draw list in screen
// pixels for whichever renderer draws it; the list depends only on the
// battle, the camera and the font handles, never on the backend.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/view/LogicShapes.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "platform/render/Camera2D.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"

namespace Shared::Battle::Trusted {
class IUnitImpl;
class TrustedLogic;
}  // namespace Shared::Battle::Trusted

namespace App::View {

namespace Render = Platform::Render;

// Colours, sizes and layers of the picture.
struct Style {
  static constexpr Render::Color BACKGROUND = Render::Color::Rgb(22, 26, 34);
  static constexpr Render::Color GROUND = Render::Color::Rgb(86, 74, 58);
  static constexpr Render::Color GROUND_EDGE = Render::Color::Rgb(140, 120, 90);
  static constexpr Render::Color TRIGGER = Render::Color::Rgba(90, 160, 200, 160);
  // Player team 1, player team 2, any other team.
  static constexpr Render::Color TEAM_BODY[3] = {Render::Color::Rgb(70, 140, 240), Render::Color::Rgb(225, 75, 60),
                                                 Render::Color::Rgb(170, 170, 170)};
  static constexpr Render::Color TEAM_OUTLINE[3] = {Render::Color::Rgb(30, 70, 140), Render::Color::Rgb(120, 35, 25),
                                                    Render::Color::Rgb(90, 90, 90)};
  static constexpr Render::Color TEAM_BAR[3] = {Render::Color::Rgb(80, 220, 100), Render::Color::Rgb(245, 160, 40),
                                                Render::Color::Rgb(200, 200, 200)};
  static constexpr Render::Color DEAD = Render::Color::Rgb(110, 110, 110);
  static constexpr Render::Color FOLLOWED_RING = Render::Color::Rgb(255, 215, 90);
  static constexpr Render::Color FACING = Render::Color::Rgb(240, 240, 240);
  static constexpr Render::Color BAR_BACK = Render::Color::Rgb(35, 35, 35);
  static constexpr Render::Color BAR_FRAME = Render::Color::Rgb(0, 0, 0);
  static constexpr Render::Color NAME = Render::Color::Rgb(235, 235, 235);
  static constexpr Render::Color DISPATCH = Render::Color::Rgb(255, 230, 120);
  static constexpr Render::Color DISPATCH_EDGE = Render::Color::Rgb(150, 110, 30);
  // Area shapes of the logic, by id; their fill at this alpha, their edge at EDGE's.
  static constexpr Render::Color AREAS[6] = {Render::Color::Rgb(255, 200, 60), Render::Color::Rgb(120, 220, 255),
                                             Render::Color::Rgb(255, 120, 200), Render::Color::Rgb(160, 255, 120),
                                             Render::Color::Rgb(255, 150, 90), Render::Color::Rgb(190, 160, 255)};
  static constexpr uint8_t AREA_FILL_ALPHA = 50;
  static constexpr uint8_t AREA_EDGE_ALPHA = 170;
  static constexpr Render::Color STATUS_STRIP = Render::Color::Rgba(0, 0, 0, 150);
  static constexpr Render::Color STATUS_TEXT = Render::Color::Rgb(255, 255, 255);

  // World units across the frame at zoom 1: the scale follows the width.
  static constexpr float WORLD_UNITS_ACROSS = 32.0f;
  static constexpr float MIN_BODY_PIXELS = 3.0f;
  static constexpr int32_t BAR_WIDTH = 40;
  static constexpr int32_t BAR_HEIGHT = 6;
  // Between the top of the body and the bottom of the bar.
  static constexpr int32_t BAR_GAP = 4;
  static constexpr int32_t NAME_PIXELS = 13;
  // From the top of a name to the top of its bar's frame.
  static constexpr int32_t NAME_LINE = 17;
  static constexpr int32_t STATUS_PIXELS = 16;
  static constexpr int32_t STATUS_HEIGHT = 26;
  static constexpr float DISPATCH_RADIUS = 0.15f;

  static constexpr int16_t LAYER_LEVEL = 0;
  static constexpr int16_t LAYER_AREAS = 1;
  static constexpr int16_t LAYER_BODIES = 2;
  static constexpr int16_t LAYER_DISPATCHES = 3;
  static constexpr int16_t LAYER_LABELS = 4;
  static constexpr int16_t LAYER_STATUS = 10;
};

struct PictureFonts {
  Render::FontId Names = Render::NO_FONT;
  Render::FontId Status = Render::NO_FONT;
};

// Where a unit's health bar lies on the screen and how much of it is full.
struct BarPlacement {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Filled = 0;
};

class BattlePicture {
 public:
  // The map (its colliders) and the unit descriptions (names) outlive the
  // picture.
  BattlePicture(const Shared::Battle::Common::IMapData* map, const Shared::Battle::Common::Descriptions* descriptions);

  // The fonts of names and status line from one file; both NO_FONT (text
  // is then left out) with the reason when it does not load.
  static PictureFonts LoadFonts(Render::IRenderer& renderer, const std::string& path, std::string& error);
  // A camera for frames of this size at zoom 1.
  static void FitCamera(Render::Camera2D& camera, int32_t width, int32_t height);
  // The unit the camera follows: the first living hero of the player's
  // role in the world's order; null when none lives.
  static Shared::Battle::Trusted::IUnitImpl* FollowedHero(Shared::Battle::Trusted::TrustedLogic& world,
                                                          Shared::Battle::Common::PlayerRole player);

  // One frame of the battle after `ticks` logic ticks. `shapes` may be null;
  // `statusSuffix` goes at the end of the status line.
  void Build(Shared::Battle::Trusted::TrustedLogic& world, Shared::Battle::Common::PlayerRole player, int64_t ticks,
             const LogicShapes* shapes, const Render::Camera2D& camera, const PictureFonts& fonts,
             std::string_view statusSuffix, Render::DrawList& out);

  // The level's colliders alone, through any projection of world points
  // to screen pixels (a perspective camera draws them so): `scale` the
  // pixels of a world unit for radii.
  using Projection = std::function<Render::Vec2(Render::Vec2 world)>;
  void DrawLevel(const Projection& project, float scale, Render::DrawList& out);

  // The pieces of a unit, for whatever draws crowds the same way (the
  // benchmarks). `team` 0, 1 or 2 as in Style's tables.
  static void DrawBody(Render::DrawList& list, Render::Vec2 centre, float radius, int32_t team);
  static BarPlacement PlaceBar(Render::Vec2 bodyTop, int32_t health, int32_t maxHealth);
  static void DrawBar(Render::DrawList& list, const BarPlacement& bar, int32_t team);
  static void DrawName(Render::DrawList& list, Render::FontId font, const BarPlacement& bar, std::string_view name);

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

  void DrawLevel(const Render::Camera2D& camera, Render::DrawList& out);
  void DrawShapes(const LogicShapes& shapes, const Render::Camera2D& camera, Render::DrawList& out);
  void DrawStatus(Shared::Battle::Trusted::TrustedLogic& world, int64_t ticks, const Render::Camera2D& camera,
                  const PictureFonts& fonts, std::string_view suffix, Render::DrawList& out);
  int32_t TeamIndex(const Shared::Battle::Common::BattleTopology* topology, Shared::Battle::Common::PlayerRole role) const;

  const Shared::Battle::Common::Descriptions* mDescriptions;
  std::vector<Collider> mColliders;
  std::vector<Render::Vec2> mScreen;
  std::string mStatus;
};

}  // namespace App::View
