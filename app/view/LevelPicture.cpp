/*
 * Turns the map's collider definitions into plain world-space outlines once, then draws them each
 * frame through the caller's projection. The constructor applies each definition's transform, so
 * drawing needs neither the map nor the definitions. Boxes and polygons both end as closed
 * outlines, while circles and chains keep kinds of their own because they are drawn differently.
 */
#include "app/view/LevelPicture.h"

#include <algorithm>
#include <cmath>

#include "battle/common/descriptions/ColliderDefs.h"

namespace App::View {

namespace Common = Shared::Battle::Common;
using Render::Vec2;

namespace {

Vec2 ToVec(Geom2d::Vector v) { return Vec2{v.x, v.y}; }

}  // namespace

LevelPicture::LevelPicture(const Common::IMapData* map) {
  const Common::CollisionData* collisions = map != nullptr ? map->Collisions() : nullptr;
  if (collisions == nullptr) return;
  for (const auto& def : collisions->Colliders) {
    if (def == nullptr) continue;
    Collider collider;
    collider.Trigger = def->IsTrigger;
    switch (def->Type()) {
      // The kind stays at its default, Polygon. The corners go round the outline in order, since a
      // swapped pair would make the edges cross: a size of 4 by 2 gives (-2,-1), (2,-1), (2,1),
      // (-2,1), each moved by the offset before the transform.
      case Common::ColliderDefType::Box: {
        const auto& box = static_cast<const Common::BoxColliderDef&>(*def);
        const Geom2d::Vector half(box.Size.x * 0.5f, box.Size.y * 0.5f);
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
        // A circle stays a circle under uneven scale, taking the larger axis; the absolute value
        // keeps a mirrored one positive. Radius 0.5 with scale (2, -3) gives 1.5.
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
        // One definition may hold several outlines; each becomes a collider of its own, copied
        // from the base so that it keeps the trigger flag.
        for (const auto& outline : polygon.Polygons) {
          Collider part = collider;
          for (const Geom2d::Vector p : outline.Points) part.Points.push_back(ToVec(polygon.TransformPoint(p)));
          mColliders.push_back(std::move(part));
        }
        break;
      }
    }
  }
}

PictureFonts LevelPicture::LoadFonts(Render::IRenderer& renderer, const std::string& path, std::string& error) {
  PictureFonts fonts;
  fonts.Names = renderer.LoadFont(path, Style::NAME_PIXELS, error);
  if (fonts.Names == Render::NO_FONT) return fonts;
  fonts.Status = renderer.LoadFont(path, Style::STATUS_PIXELS, error);
  // Drops the loaded name font too, so that a caller may test either id and never has one font
  // without the other.
  if (fonts.Status == Render::NO_FONT) fonts.Names = Render::NO_FONT;
  return fonts;
}

void LevelPicture::DrawLevel(const Projection& project, float scale, Render::DrawList& out) {
  out.SetLayer(Style::LAYER_LEVEL);
  for (const Collider& c : mColliders) {
    if (c.What == Collider::Kind::Circle) {
      const Vec2 centre = project(c.Centre);
      // Only the centre goes through the projection; the radius is multiplied by the scale, so the
      // circle stays round on screen. A radius of 1.5 at 40 pixels a unit is 60 pixels.
      const float r = c.Radius * scale;
      if (!c.Trigger) out.FillCircle(centre, r, Style::GROUND);
      out.StrokeCircle(centre, r, c.Trigger ? 1.0f : 2.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE);
      continue;
    }
    // The buffer is a member, cleared for each collider, so that its memory is reused from frame
    // to frame.
    mScreen.clear();
    for (Vec2 p : c.Points) mScreen.push_back(project(p));
    // Chains are never filled; the loop flag decides whether the last point is joined to the
    // first.
    if (c.What == Collider::Kind::Chain) {
      out.StrokePolygon(mScreen, 3.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE, c.Loop);
      continue;
    }
    if (!c.Trigger) out.FillPolygon(mScreen, Style::GROUND);
    out.StrokePolygon(mScreen, c.Trigger ? 1.0f : 2.0f, c.Trigger ? Style::TRIGGER : Style::GROUND_EDGE, true);
  }
}

}  // namespace App::View
