#pragma once

// The battle view's scene as the battle camera sees it, in screen pixels:
// every item of a frame's scene draw list (units' skeletons, weapons,
// dispatches, effects, decals, logic shapes) lands at the item's projected
// position, sized by its world scale at its depth. With the view art's
// atlas as a texture, a rigged unit is its slots' sprites posed by its
// bones (mirrored when it faces left, flashed white where it is hit,
// faded by its pose), and a sprite of the art is drawn turned and scaled
// as its node is, tinted by its renderer's colour. Without the art (or for
// what it lacks) each asset kind has a plain figure of its own: a unit a
// body standing on its position, a weapon a short bar, a logic shape its
// outline area, a sprite or trail a disc. The list is back to front
// already; the painter keeps its order.

#include <span>
#include <string_view>

#include "client/app/loop/CameraControl.h"
#include "platform/render/DrawList.h"
#include "platform/scene/SceneCamera.h"
#include "platform/scene/SceneDrawList.h"
#include "platform/scene/ViewArt.h"

namespace App::View {

namespace Render = Platform::Render;

class ScenePainter {
 public:
  // World sizes of the figures at scale 1.
  static constexpr float BODY_WIDTH = 0.7f;
  static constexpr float BODY_HEIGHT = 1.2f;
  static constexpr float WEAPON_LENGTH = 0.6f;
  static constexpr float SPRITE_RADIUS = 0.15f;
  static constexpr float LOGIC_RADIUS = 0.5f;

  enum class Figure { Body, Weapon, Logic, Disc };
  // The figure an item's asset is drawn as.
  static Figure FigureOf(const Platform::Scene::SceneRenderer& renderer);

  // A camera looking as the battle camera's record says (the record's
  // screen size in pixels), on `node`.
  static void PlaceCamera(const Client::CameraRecord& record, Platform::Scene::SceneNode& node,
                          Platform::Scene::SceneCamera& camera);
  // Where a world point lands in screen pixels (y down); false when it is
  // behind the camera.
  static bool ToScreen(const Platform::Scene::SceneCamera& camera, Platform::Engine::Vector3 world, Render::Vec2& out);

  // The view art, the texture its atlas was uploaded to and the atlas's
  // white silhouette (the same alpha), which a hit flash lays over.
  struct Art {
    const Platform::Scene::ViewArt* art = nullptr;
    Render::TextureId texture = Render::NO_TEXTURE;
    Render::TextureId whiteTexture = Render::NO_TEXTURE;
  };

  // Appends the items to `list` on its current layer (no allocation once
  // its scratch has seen its largest frame).
  static void Paint(std::span<const Platform::Scene::DrawItem> items, const Platform::Scene::SceneCamera& camera,
                    Render::DrawList& list, const Art& art);
  // Without the art: every item as its plain figure.
  static void Paint(std::span<const Platform::Scene::DrawItem> items, const Platform::Scene::SceneCamera& camera,
                    Render::DrawList& list);
};

}  // namespace App::View
