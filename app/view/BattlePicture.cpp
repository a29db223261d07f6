/*
 * Turns the state of a battle into a Render::DrawList for one frame: level, area shapes, units
 * with bars and names, dispatches and a status line. The constructor flattens the map's colliders
 * into world-space points once, so each frame has only to project them. Build is the frame's entry
 * point: it clears the list and runs the other drawing steps in order, each of which picks its own
 * layer first. World y grows upward and screen y downward, which is why corners and directions are
 * flipped on the way. The scratch members mScreen and mStatus are refilled by one step after
 * another, so one instance cannot draw two pictures at the same time.
 */
#include "app/view/BattlePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/common/descriptions/ColliderDefs.h"
#include "battle/common/geometry/GeomExtensions.h"
#include "battle/trusted/world/TrustedLogic.h"
#include "platform/engine/DebugDraw.h"

namespace App::View {

namespace Common = Shared::Battle::Common;
namespace Trusted = Shared::Battle::Trusted;
using Render::Color;
using Render::Vec2;

namespace {

Vec2 ToVec(Geom2d::Vector v) { return Vec2{v.x, v.y}; }

// Rounds halves upward on both sides of zero, where a plain cast would cut toward zero: 2.5 gives
// 3, -1.5 gives -1 and -0.7 gives -1. A label that crosses the screen's edge therefore moves in
// even pixel steps.
int32_t ToPixel(float v) { return int32_t(std::floor(v + 0.5f)); }

// The engine's debug drawing of wire shapes into a draw list, in the
// camera's projection: what ShapeExtensions::DrawGizmos draws of a body
// becomes its outline.
class GizmoPainter final : public Platform::Engine::IDebugDraw {
 public:
  // Keeps references only, so the camera and the list must outlive the painter.
  GizmoPainter(const Render::Camera2D& camera, Render::DrawList& out) : mCamera(camera), mOut(out) {}
  // Holds for the wire shapes drawn after it, since the debug drawing calls carry no colour or
  // width of their own.
  void SetPaint(Color color, float width) {
    mColor = color;
    mWidth = width;
  }
  void DrawWireCube(Platform::Engine::Vector3 center, Platform::Engine::Vector3 size) override {
    // The upper left corner on screen is the one with the larger world y, so a takes center.y plus
    // half the height and b takes minus. Swapping them would give the rectangle a negative height.
    const Vec2 a = mCamera.WorldToScreen(Vec2{center.x - size.x * 0.5f, center.y + size.y * 0.5f});
    const Vec2 b = mCamera.WorldToScreen(Vec2{center.x + size.x * 0.5f, center.y - size.y * 0.5f});
    mOut.StrokeRect(Render::Rect{a.x, a.y, b.x - a.x, b.y - a.y}, mWidth, mColor);
  }
  void DrawWireSphere(Platform::Engine::Vector3 center, float radius) override {
    // The same lower bound as in DrawBody, so that the outline of a tiny body still matches its
    // filled disc.
    const float r = std::max(Style::MIN_BODY_PIXELS, mCamera.WorldToScreenLength(radius));
    mOut.StrokeCircle(mCamera.WorldToScreen(Vec2{center.x, center.y}), r, mWidth, mColor);
  }

 private:
  const Render::Camera2D& mCamera;
  Render::DrawList& mOut;
  Color mColor;
  float mWidth = 2.0f;
};

// Installs the painter as the engine's debug drawing while it lives.
class GizmoScope {
 public:
  // Saves the drawing that was installed before and puts it back in the destructor, so scopes may
  // nest as long as they end in reverse order. The drawing passed in must live longer than the
  // scope.
  explicit GizmoScope(Platform::Engine::IDebugDraw& draw) : mPrevious(Platform::Engine::SetDebugDraw(&draw)) {}
  ~GizmoScope() { Platform::Engine::SetDebugDraw(mPrevious); }
  GizmoScope(const GizmoScope&) = delete;
  GizmoScope& operator=(const GizmoScope&) = delete;

 private:
  Platform::Engine::IDebugDraw* mPrevious;
};

}  // namespace

// Without a map or its collision data the collider list stays empty and DrawLevel draws nothing.
// The descriptions may be null too: Build then labels units by their id.
BattlePicture::BattlePicture(const Common::IMapData* map, const Common::Descriptions* descriptions)
    : mDescriptions(descriptions) {
  // DrawStatus rebuilds this text on each call, and room set aside here spares it from growing the
  // string piece by piece.
  mStatus.reserve(512);
  const Common::CollisionData* collisions = map != nullptr ? map->Collisions() : nullptr;
  if (collisions == nullptr) return;
  for (const auto& def : collisions->Colliders) {
    if (def == nullptr) continue;
    Collider collider;
    collider.Trigger = def->IsTrigger;
    switch (def->Type()) {
      case Common::ColliderDefType::Box: {
        const auto& box = static_cast<const Common::BoxColliderDef&>(*def);
        const Geom2d::Vector half(box.Size.x * 0.5f, box.Size.y * 0.5f);
        // The corners go round the box in order, as the outline joins neighbours: a Size of (4, 2)
        // gives (-2, -1), (2, -1), (2, 1), (-2, 1). The offset is added before TransformPoint, so
        // the collider's transform applies to it as well. What keeps its default here, which
        // DrawLevel treats as a closed polygon.
        for (const Geom2d::Vector corner : {Geom2d::Vector(-half.x, -half.y), Geom2d::Vector(half.x, -half.y),
                                            Geom2d::Vector(half.x, half.y), Geom2d::Vector(-half.x, half.y)}) {
          collider.Points.push_back(ToVec(box.TransformPoint(box.Offset + corner)));
        }
        mColliders.push_back(std::move(collider));
        break;
      }
      case Common::ColliderDefType::Circle: {
        const auto& circle = static_cast<const Common::CircleColliderDef&>(*def);
        collider.What = Collider::Kind::Circle;
        collider.Centre = ToVec(circle.TransformPoint(circle.Offset));
        // A circle stays a circle under uneven scaling by taking the larger factor, and a mirrored
        // axis counts by its size: radius 0.5 with scale (-3, 2) gives 1.5.
        collider.Radius = circle.Radius * std::max(std::fabs(circle.Scale.x), std::fabs(circle.Scale.y));
        mColliders.push_back(std::move(collider));
        break;
      }
      case Common::ColliderDefType::Edge: {
        const auto& edge = static_cast<const Common::EdgeColliderDef&>(*def);
        collider.What = Collider::Kind::Chain;
        collider.Loop = edge.IsLoop;
        for (const Geom2d::Vector p : edge.Points) collider.Points.push_back(ToVec(edge.TransformPoint(p)));
        mColliders.push_back(std::move(collider));
        break;
      }
      case Common::ColliderDefType::Polygon: {
        const auto& polygon = static_cast<const Common::PolygonColliderDef&>(*def);
        for (const auto& outline : polygon.Polygons) {
          // Each outline becomes a collider of its own, copied from the prepared one so that it
          // carries the trigger flag along.
          Collider part = collider;
          for (const Geom2d::Vector p : outline.Points) part.Points.push_back(ToVec(polygon.TransformPoint(p)));
          mColliders.push_back(std::move(part));
        }
        break;
      }
    }
  }
}

// Gives both fonts or signals failure through Names: when the status font fails, Names is reset to
// NO_FONT although it had loaded. A caller therefore needs to test only Names, and error is what
// LoadFont was given to fill.
PictureFonts BattlePicture::LoadFonts(Render::IRenderer& renderer, const std::string& path, std::string& error) {
  PictureFonts fonts;
  fonts.Names = renderer.LoadFont(path, Style::NAME_PIXELS, error);
  if (fonts.Names == Render::NO_FONT) return fonts;
  fonts.Status = renderer.LoadFont(path, Style::STATUS_PIXELS, error);
  if (fonts.Status == Render::NO_FONT) fonts.Names = Render::NO_FONT;
  return fonts;
}

void BattlePicture::FitCamera(Render::Camera2D& camera, int32_t width, int32_t height) {
  camera.SetViewport(float(width), float(height));
  // The scale follows the width alone, so the same stretch of world fits across any window at base
  // scale, and a taller window shows more of it vertically.
  camera.SetBaseScale(float(width) / Style::WORLD_UNITS_ACROSS);
}

// The first living hero of the player in the repository's order, or null when there is none, as
// while the hero is dead.
Trusted::IUnitImpl* BattlePicture::FollowedHero(Trusted::TrustedLogic& world, Common::PlayerRole player) {
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr || !unit->IsAlive() || !(unit->Role() == player)) continue;
    if (unit->ClassType().Matches(Common::UnitClassType::Hero, true)) return unit;
  }
  return nullptr;
}

// An index into the style's per-team colours: 0 for Blue1, 1 for Red2, and 2 for any other team or
// when there is no topology. Build indexes arrays with it unchecked, so it has to stay within 0 to
// 2.
int32_t BattlePicture::TeamIndex(const Common::BattleTopology* topology, Common::PlayerRole role) const {
  if (topology == nullptr) return 2;
  const Common::Team team = Common::TeamExt::GetTeamId(*topology, role);
  if (team == Common::Team::Blue1) return 0;
  if (team == Common::Team::Red2) return 1;
  return 2;
}

// The radius is in screen pixels already. The team is clamped because callers may pass an index
// that did not come from TeamIndex.
void BattlePicture::DrawBody(Render::DrawList& list, Vec2 centre, float radius, int32_t team) {
  const int32_t t = std::clamp(team, 0, 2);
  list.FillCircle(centre, std::max(Style::MIN_BODY_PIXELS, radius), Style::TEAM_BODY[t]);
}

BarPlacement BattlePicture::PlaceBar(Vec2 bodyTop, int32_t health, int32_t maxHealth) {
  // Works in whole pixels so that the bar's edges stay sharp while the unit moves by fractions.
  // bodyTop is the screen point at the middle of the body's upper edge, and the bar sits BAR_GAP
  // above it.
  BarPlacement bar;
  bar.Left = ToPixel(bodyTop.x) - Style::BAR_WIDTH / 2;
  bar.Top = ToPixel(bodyTop.y) - Style::BAR_GAP - Style::BAR_HEIGHT;
  if (maxHealth > 0 && health > 0) {
    // Health above the maximum fills the bar and no more. The division is done in double, as
    // integers would give 0 for anything below full: 30 of 120 is 0.25, a quarter of BAR_WIDTH
    // rounded to the nearest pixel. With no health or no maximum, Filled keeps its default.
    const double fraction = std::min(1.0, double(health) / double(maxHealth));
    bar.Filled = int32_t(std::floor(fraction * Style::BAR_WIDTH + 0.5));
  }
  return bar;
}

void BattlePicture::DrawBar(Render::DrawList& list, const BarPlacement& bar, int32_t team) {
  const int32_t t = std::clamp(team, 0, 2);
  // Painted back to front: a frame one pixel larger on each side, the empty bar over it, then the
  // filled part from the left.
  list.FillRect(Render::Rect{float(bar.Left - 1), float(bar.Top - 1), float(Style::BAR_WIDTH + 2),
                             float(Style::BAR_HEIGHT + 2)},
                Style::BAR_FRAME);
  list.FillRect(Render::Rect{float(bar.Left), float(bar.Top), float(Style::BAR_WIDTH), float(Style::BAR_HEIGHT)},
                Style::BAR_BACK);
  if (bar.Filled > 0) {
    list.FillRect(Render::Rect{float(bar.Left), float(bar.Top), float(bar.Filled), float(Style::BAR_HEIGHT)},
                  Style::TEAM_BAR[t]);
  }
}

void BattlePicture::DrawName(Render::DrawList& list, Render::FontId font, const BarPlacement& bar,
                             std::string_view name) {
  if (font == Render::NO_FONT || name.empty()) return;
  const float centre = float(bar.Left + Style::BAR_WIDTH / 2);
  // The extra pixel clears the frame that DrawBar puts around the bar.
  list.Text(font, Vec2{centre, float(bar.Top - 1 - Style::NAME_LINE)}, name, Style::NAME, Render::TextAlign::Center);
}

void BattlePicture::DrawLevel(const Render::Camera2D& camera, Render::DrawList& out) {
  DrawLevel([&camera](Vec2 p) { return camera.WorldToScreen(p); }, camera.PixelsPerUnit(), out);
}

// Points go through the projection, but a circle's radius cannot, so scale must be the pixels per
// world unit that match it.
void BattlePicture::DrawLevel(const Projection& project, float scale, Render::DrawList& out) {
  out.SetLayer(Style::LAYER_LEVEL);
  for (const Collider& c : mColliders) {
    if (c.What == Collider::Kind::Circle) {
      const Vec2 centre = project(c.Centre);
      const float r = c.Radius * scale;
      // Triggers get a thin outline and no fill, which tells them apart from solid ground.
      if (!c.Trigger) out.FillCircle(centre, r, Style::GROUND);
      out.StrokeCircle(centre, r, c.Trigger ? 1.0f : 2.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE);
      continue;
    }
    // mScreen is reused for each collider to avoid allocating, which relies on the draw list being
    // done with the points when a call returns.
    mScreen.clear();
    for (Vec2 p : c.Points) mScreen.push_back(project(p));
    if (c.What == Collider::Kind::Chain) {
      // A chain is an open line unless its edge collider was marked as a loop, and it has no
      // inside to fill.
      out.StrokePolygon(mScreen, 3.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE, c.Loop);
      continue;
    }
    if (!c.Trigger) out.FillPolygon(mScreen, Style::GROUND);
    out.StrokePolygon(mScreen, c.Trigger ? 1.0f : 2.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE, true);
  }
}

void BattlePicture::DrawShapes(const LogicShapes& shapes, const Render::Camera2D& camera, Render::DrawList& out) {
  out.SetLayer(Style::LAYER_AREAS);
  const float scale = camera.PixelsPerUnit();
  for (const LogicShapes::Shape& shape : shapes.Shapes()) {
    // The colour depends on the id alone, so a shape keeps it from frame to frame. The cast to
    // unsigned keeps the index in range for a negative id as well.
    const Color base = Style::AREAS[uint32_t(shape.Id.mId) % std::size(Style::AREAS)];
    // A finished shape fades over its last ticks.
    const float fade = shape.Linger < 0 ? 1.0f : float(shape.Linger) / float(LogicShapes::LINGER_TICKS);
    const Color fill = base.WithAlpha(uint8_t(float(Style::AREA_FILL_ALPHA) * fade));
    const Color edge = base.WithAlpha(uint8_t(float(Style::AREA_EDGE_ALPHA) * fade));
    const auto quad = [&](const Geom2d::Quad& q) {
      mScreen.clear();
      for (const Geom2d::Vector p : {q.P0(), q.P1(), q.P2(), q.P3()}) mScreen.push_back(camera.WorldToScreen(ToVec(p)));
    };
    // Appends to mScreen without clearing it, unlike quad, so that a case can join an arc to a
    // point or to a second arc.
    const auto arc = [&](const Geom2d::CircleSector& sector, float radius, bool reverse) {
      // The arc across the opening, centred on the sector's direction, in
      // steps of at most 10 degrees.
      const float angle = sector.AngleRadians();
      const float start = std::atan2(sector.Direction().y, sector.Direction().x) - angle * 0.5f;
      // A 90 degree sector is 1.5708 / 0.1745 = 9.002, rounded up to 10 steps and so 11 points.
      // The lower bound of 1 prevents a division by zero for an empty angle.
      const int32_t steps = std::clamp(int32_t(std::ceil(angle / 0.1745f)), 1, 72);
      for (int32_t i = 0; i <= steps; ++i) {
        const int32_t k = reverse ? steps - i : i;
        const float a = start + angle * float(k) / float(steps);
        const Vec2 p{sector.Position().x + radius * std::cos(a), sector.Position().y + radius * std::sin(a)};
        mScreen.push_back(camera.WorldToScreen(p));
      }
    };
    switch (shape.Type) {
      case Shared::Battle::LogicInfoType::RectGeometry:
        quad(shape.Outer);
        out.FillPolygon(mScreen, fill);
        out.StrokePolygon(mScreen, 1.5f, edge, true);
        break;
      case Shared::Battle::LogicInfoType::HollowRectGeometry:
        // Only the two borders are stroked. The second quad call overwrites the first one's
        // points, so the outer border has to be drawn before it.
        quad(shape.Outer);
        out.StrokePolygon(mScreen, 1.5f, edge, true);
        quad(shape.Inner);
        out.StrokePolygon(mScreen, 1.5f, edge, true);
        break;
      case Shared::Battle::LogicInfoType::CircleGeometry: {
        const Vec2 centre = camera.WorldToScreen(Vec2{shape.Circle.x, shape.Circle.y});
        out.FillCircle(centre, shape.Circle.r * scale, fill);
        out.StrokeCircle(centre, shape.Circle.r * scale, 1.5f, edge);
        break;
      }
      case Shared::Battle::LogicInfoType::TorusGeometry: {
        const Vec2 centre = camera.WorldToScreen(Vec2{shape.Circle.x, shape.Circle.y});
        const float outer = shape.Circle.r * scale;
        const float inner = std::clamp(shape.InnerRadius * scale, 0.0f, outer);
        // The ring's area is one thick stroke along its middle: radii 50 and 30 give a circle of
        // radius 40 and width 20, covering exactly 30 to 50. Clamping inner to outer keeps that
        // width from going negative.
        out.StrokeCircle(centre, (outer + inner) * 0.5f, outer - inner, fill);
        out.StrokeCircle(centre, outer, 1.5f, edge);
        out.StrokeCircle(centre, inner, 1.5f, edge);
        break;
      }
      case Shared::Battle::LogicInfoType::CircleSectorGeometry:
        mScreen.clear();
        // The sector's apex comes first, so closing the polygon after the arc gives the two
        // straight sides.
        mScreen.push_back(camera.WorldToScreen(ToVec(shape.Sector.Position())));
        arc(shape.Sector, shape.Sector.Radius(), false);
        out.FillPolygon(mScreen, fill);
        out.StrokePolygon(mScreen, 1.5f, edge, true);
        break;
      case Shared::Battle::LogicInfoType::TorusSectorGeometry:
        mScreen.clear();
        arc(shape.Sector, shape.Sector.Radius(), false);
        // The inner arc runs backwards, from the end of the outer one to its start. Run forwards,
        // the outline would cross itself. The radius is clamped in world units here because arc
        // does the projection itself.
        arc(shape.Sector, std::clamp(shape.InnerRadius, 0.0f, shape.Sector.Radius()), true);
        out.FillPolygon(mScreen, fill);
        out.StrokePolygon(mScreen, 1.5f, edge, true);
        break;
      case Shared::Battle::LogicInfoType::Unknown:
        break;
    }
  }
}

void BattlePicture::DrawStatus(Trusted::TrustedLogic& world, int64_t ticks, const Render::Camera2D& camera,
                               const PictureFonts& fonts, std::string_view suffix, Render::DrawList& out) {
  out.SetLayer(Style::LAYER_STATUS);
  // The strip is drawn even without a font, so only the text is missing then.
  out.FillRect(Render::Rect{0, 0, camera.ViewportWidth(), float(Style::STATUS_HEIGHT)}, Style::STATUS_STRIP);
  if (fonts.Status == Render::NO_FONT) return;
  constexpr int32_t MAX_TEAMS = 8;
  struct TeamState {
    int32_t Team = 0;
    int32_t Alive = 0;
    int64_t Health = 0;
  } teams[MAX_TEAMS];
  int32_t count = 0;
  const Common::BattleTopology* topology = world.Topology();
  if (topology != nullptr) {
    // Teams past MAX_TEAMS are left out of the line. Without a topology no team is listed and the
    // line holds just the time and the suffix.
    for (int32_t i = 0; i < topology->PlayerTeamCount() && count < MAX_TEAMS; ++i) {
      teams[count++].Team = int32_t(Common::TeamExt::GetTeamId(topology->GetPlayerTeamAt(i)));
    }
    for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
      if (unit == nullptr || !unit->IsAlive()) continue;
      const int32_t team = int32_t(Common::TeamExt::GetTeamId(*topology, unit->Role()));
      for (int32_t i = 0; i < count; ++i) {
        // A unit whose team is not in the list adds to no total.
        if (teams[i].Team != team) continue;
        ++teams[i].Alive;
        teams[i].Health += unit->Health();
      }
    }
  }
  // The progress line's form: logic time in tenths of a second.
  const int64_t ms = ticks * 50;
  // Large enough for either format at its widest: a team piece with the longest possible numbers
  // is 67 characters.
  char piece[96];
  mStatus.clear();
  // A tick is 50 ms, and the tenths are cut, not rounded: 1234 ticks are 61700 ms, shown as 61.7,
  // while 19 ticks are 950 ms and show as 0.9.
  std::snprintf(piece, sizeof piece, "battle %lld.%lld s", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000 / 100));
  mStatus += piece;
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(piece, sizeof piece, " | team %d: %d alive, %lld health", teams[i].Team, teams[i].Alive,
                  static_cast<long long>(teams[i].Health));
    mStatus += piece;
  }
  // Appended as it comes, so the caller brings its own separator.
  mStatus += suffix;
  out.Text(fonts.Status, Vec2{8, 4}, mStatus, Style::STATUS_TEXT);
}

void BattlePicture::Build(Trusted::TrustedLogic& world, Common::PlayerRole player, int64_t ticks,
                          const LogicShapes* shapes, const Render::Camera2D& camera, const PictureFonts& fonts,
                          std::string_view statusSuffix, Render::DrawList& out) {
  out.Clear();
  DrawLevel(camera, out);
  if (shapes != nullptr) DrawShapes(*shapes, camera, out);

  const Common::BattleTopology* topology = world.Topology();
  const float scale = camera.PixelsPerUnit();
  const Render::Rect visible = camera.VisibleWorld();
  // Bodies reach past their position; labels rise above them.
  const float margin = 3.0f + float(Style::NAME_LINE + Style::BAR_HEIGHT * 2) / scale;
  const Trusted::IUnitImpl* followed = FollowedHero(world, player);
  GizmoPainter gizmos(camera, out);
  // Declared after the painter, so it is destroyed first and the previous drawing is back in place
  // before the painter goes.
  GizmoScope installed(gizmos);
  char fallbackName[32];
  for (Trusted::IUnitImpl* unit : world.UnitRepository().All()) {
    if (unit == nullptr) continue;
    const Geom2d::Vector position = unit->Position();
    // In this world rectangle y is the lower edge and Bottom() the upper one.
    if (position.x < visible.x - margin || position.x > visible.Right() + margin || position.y < visible.y - margin ||
        position.y > visible.Bottom() + margin) {
      continue;
    }
    const Geom2d::Shape shape = unit->Shape();
    const bool alive = unit->IsAlive();
    const int32_t team = TeamIndex(topology, unit->Role());
    Vec2 centre = ToVec(position + shape.Center());
    float top = centre.y;
    // Set anew for each unit, as a living unit before it left the list on the label layer.
    out.SetLayer(Style::LAYER_BODIES);
    if (shape.Type() == Geom2d::Shape::ShapeType::AxisAlignedRect) {
      const Geom2d::Rect body = shape.AxisAlignedRect().Body(position);
      // The minimum and maximum make the result independent of which opposite corners the body
      // gives.
      const Vec2 a = camera.WorldToScreen(Vec2{std::min(body.pt00.x, body.pt11.x), std::max(body.pt00.y, body.pt11.y)});
      const Vec2 b = camera.WorldToScreen(Vec2{std::max(body.pt00.x, body.pt11.x), std::min(body.pt00.y, body.pt11.y)});
      top = std::max(body.pt00.y, body.pt11.y);
      if (alive) out.FillRect(Render::Rect{a.x, a.y, b.x - a.x, b.y - a.y}, Style::TEAM_BODY[team]);
    } else {
      // A shape that is neither a rectangle nor a circle is drawn as a disc of radius 0.5. One of
      // type Unknown gets that disc but no outline below.
      const float radius = shape.Type() == Geom2d::Shape::ShapeType::Circle ? shape.Circle().Radius() : 0.5f;
      top = centre.y + radius;
      if (alive) DrawBody(out, camera.WorldToScreen(centre), radius * scale, team);
    }
    if (shape.Type() != Geom2d::Shape::ShapeType::Unknown) {
      // The outline as the engine's debug drawing of the shape gives it.
      gizmos.SetPaint(alive ? Style::TEAM_OUTLINE[team] : Style::DEAD, alive ? 2.0f : 1.5f);
      // Reaches the list through the painter installed above, with the colour and width just set.
      Geom2d::ShapeExtensions::DrawGizmos(shape, position);
    }
    // A dead unit that is in view keeps only its outline, in the DEAD colour, with no fill, ring,
    // facing, bar or name.
    if (!alive) continue;
    const Vec2 screenCentre = camera.WorldToScreen(centre);
    const float radiusPx = std::max(Style::MIN_BODY_PIXELS, shape.CircumcircleRadius() * scale);
    // Three pixels outside the circle around the shape. With no followed hero the pointer is null
    // and matches no unit, as null units were skipped.
    if (unit == followed) out.StrokeCircle(screenCentre, radiusPx + 3.0f, 2.0f, Style::FOLLOWED_RING);
    // The facing, from part of the way out to the rim.
    const Geom2d::Vector facing = unit->Direction().Direction();
    // Screen y runs downward, so a unit facing up, (0, 1), needs (0, -1) here.
    const Vec2 dir{facing.x, -facing.y};
    if (dir.IsFinite() && (dir.x != 0.0f || dir.y != 0.0f)) {
      out.Line(screenCentre + dir * (radiusPx * 0.45f), screenCentre + dir * radiusPx, 2.0f, Style::FACING);
    }
    out.SetLayer(Style::LAYER_LABELS);
    const BarPlacement bar = PlaceBar(camera.WorldToScreen(Vec2{centre.x, top}), unit->Health(), unit->MaxHealth());
    DrawBar(out, bar, team);
    const auto* description = mDescriptions != nullptr ? mDescriptions->GetUnitDescription(unit->DescriptionId()) : nullptr;
    if (description != nullptr && !description->Name().empty()) {
      DrawName(out, fonts.Names, bar, description->Name());
    } else {
      // Used when there are no descriptions, none for this id, or one with an empty name, so a
      // unit is still told apart by a label such as "unit 17".
      std::snprintf(fallbackName, sizeof fallbackName, "unit %d", int(unit->DescriptionId()));
      DrawName(out, fonts.Names, bar, fallbackName);
    }
  }

  out.SetLayer(Style::LAYER_DISPATCHES);
  // The floor of 3 pixels keeps dispatches visible when the camera is zoomed far out.
  const float dispatchRadius = std::max(3.0f, Style::DISPATCH_RADIUS * scale);
  for (Trusted::IDispatchImpl* dispatch : world.DispatchRepository().All()) {
    if (dispatch == nullptr) continue;
    const Vec2 at = camera.WorldToScreen(ToVec(dispatch->Position()));
    out.FillCircle(at, dispatchRadius, Style::DISPATCH);
    out.StrokeCircle(at, dispatchRadius, 1.5f, Style::DISPATCH_EDGE);
  }

  DrawStatus(world, ticks, camera, fonts, statusSuffix, out);
}

}  // namespace App::View
