#include "app/view/ScenePainter.h"

#include <algorithm>
#include <cmath>

namespace App::View {

namespace Scene = Platform::Scene;
using Platform::Engine::Vector3;

namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

}  // namespace

ScenePainter::Figure ScenePainter::FigureOf(const Scene::SceneRenderer& renderer) {
  if (renderer.kind != Scene::SceneRenderer::Kind::Shape) return Figure::Disc;
  const std::string_view asset = renderer.asset;
  if (StartsWith(asset, "units/")) return Figure::Body;
  if (StartsWith(asset, "weapons/")) return Figure::Weapon;
  if (StartsWith(asset, "logic/")) return Figure::Logic;
  return Figure::Disc;
}

void ScenePainter::PlaceCamera(const Client::CameraRecord& record, Scene::SceneNode& node, Scene::SceneCamera& camera) {
  node.localPosition = record.Position;
  node.localRotation = record.Rotation;
  camera.orthographic = false;
  camera.fieldOfView = record.FieldOfView;
  camera.pixelWidth = std::max(1, int32_t(record.ScreenWidth));
  camera.pixelHeight = std::max(1, int32_t(record.ScreenHeight));
}

bool ScenePainter::ToScreen(const Scene::SceneCamera& camera, Vector3 world, Render::Vec2& out) {
  const Vector3 v = camera.WorldToViewportPoint(world);
  if (!camera.orthographic && !(v.z > 0.0f)) return false;
  out = Render::Vec2{v.x * float(camera.pixelWidth), (1.0f - v.y) * float(camera.pixelHeight)};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

void ScenePainter::Paint(std::span<const Scene::DrawItem> items, const Scene::SceneCamera& camera,
                         Render::DrawList& list) {
  for (const Scene::DrawItem& item : items) {
    if (item.renderer == nullptr || item.color.a == 0) continue;
    Render::Vec2 at, side;
    if (!ToScreen(camera, item.position, at) ||
        !ToScreen(camera, Vector3(item.position.x + 1.0f, item.position.y, item.position.z), side)) {
      continue;
    }
    // Pixels per world unit at the item's depth.
    const float ppu = std::fabs(side.x - at.x);
    if (!(ppu > 0.0f) || ppu > 1.0e5f) continue;
    const float sx = std::fabs(item.scale.x) * ppu;
    const float sy = std::fabs(item.scale.y) * ppu;
    const Render::Color color = item.color;
    switch (FigureOf(*item.renderer)) {
      case Figure::Body: {
        // Standing on its position, mirrored bodies alike.
        const float w = BODY_WIDTH * sx, h = BODY_HEIGHT * sy;
        list.FillRect(Render::Rect{at.x - w * 0.5f, at.y - h, w, h}, color);
        break;
      }
      case Figure::Weapon: {
        // Pointing the way its node faces (a mirrored node has scale x < 0).
        const float dir = item.scale.x < 0.0f ? -1.0f : 1.0f;
        list.Line(at, Render::Vec2{at.x + dir * WEAPON_LENGTH * sx, at.y}, std::max(2.0f, 0.08f * ppu), color);
        break;
      }
      case Figure::Logic:
        list.FillCircle(at, std::max(1.0f, LOGIC_RADIUS * std::max(sx, sy)), color);
        break;
      case Figure::Disc:
        list.FillCircle(at, std::max(1.5f, SPRITE_RADIUS * std::max(sx, sy)), color);
        break;
    }
  }
}

}  // namespace App::View
