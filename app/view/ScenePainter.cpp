/*
 * Turns a frame's scene items into draw list calls. Paint projects each item to pixels, measures
 * how many pixels a world unit covers at its depth, then tries the textured painter for the item's
 * kind. That painter returns false when it lacks art, texture or sprite, and Paint falls through
 * to a plain figure; true means the item is settled, even if nothing was visible. The textured
 * painters share one scratch buffer per thread, so each clears the vectors it uses before filling
 * them.
 */
#include "app/view/ScenePainter.h"

#include <algorithm>
#include <cmath>

namespace App::View {

namespace Scene = Platform::Scene;
using Platform::Engine::Vector3;

namespace {

// substr clamps to the text's length, so a text shorter than `head` compares unequal.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// A frame's vertices and indices, kept between frames.
struct PaintScratch {
  std::vector<Render::Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Render::Vertex> flash;
  std::vector<uint32_t> flashIndices;
};

PaintScratch& Scratch() {
  // One per thread, so painting on two threads does not mix vertices; clearing the vectors keeps
  // their capacity for the next item.
  thread_local PaintScratch scratch;
  return scratch;
}

// A quad of the sprite whose corners `corner(x, y)` maps from the sprite's
// units to pixels.
template <class Map>
void AddQuad(const Scene::ArtSprite& sprite, float atlasW, float atlasH, Render::Color color, Map corner,
             std::vector<Render::Vertex>& vertices, std::vector<uint32_t>& indices) {
  // Atlas pixels become texture coordinates from 0 to 1: a sprite at x 64, 32 wide, in an atlas
  // 256 wide spans u 0.25 to 0.375.
  const float u0 = float(sprite.x) / atlasW, v0 = float(sprite.y) / atlasH;
  const float u1 = float(sprite.x + sprite.w) / atlasW, v1 = float(sprite.y + sprite.h) / atlasH;
  // Indices count from the quad's first vertex, so many quads can share one buffer: the second
  // quad starts at 4 and its triangles are 4, 5, 6 and 4, 6, 7.
  const uint32_t base = uint32_t(vertices.size());
  vertices.push_back(Render::Vertex{corner(sprite.left, sprite.top), color, Render::Vec2{u0, v0}});
  vertices.push_back(Render::Vertex{corner(sprite.right, sprite.top), color, Render::Vec2{u1, v0}});
  vertices.push_back(Render::Vertex{corner(sprite.right, sprite.bottom), color, Render::Vec2{u1, v1}});
  vertices.push_back(Render::Vertex{corner(sprite.left, sprite.bottom), color, Render::Vec2{u0, v1}});
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
}

// How strongly a hit flash whitens: the added colour's mean, boosted so
// that mid tones gain about the added amount.
float FlashAlpha(Render::Color add) {
  // An added (51, 51, 51) has a mean of 0.2 and gives 0.5; from a mean of 0.4 up the flash is
  // fully white.
  const float mean = (float(add.r) + float(add.g) + float(add.b)) / (3.0f * 255.0f);
  return std::clamp(mean * 2.5f, 0.0f, 1.0f);
}

// The node's placement in the world plane, through every parent (mirrors
// and turns alike).
Scene::Affine2 PlaneTransform(const Scene::SceneNode* node) {
  Scene::Affine2 m;
  // Climbs from the node to the root, putting each parent's transform on the left, so the node's
  // own applies to a point first. Swapping the factors would turn and scale children about the
  // wrong origin.
  for (; node != nullptr; node = node->parent()) {
    const Platform::Engine::Quaternion q = node->localRotation;
    // The angle of a turn about z, in degrees: z and w both 0.7071 give 90.
    const float degrees = 2.0f * std::atan2(q.z, q.w) * 57.29577951f;
    m = Scene::Affine2::Of(node->localPosition.x, node->localPosition.y, degrees, node->localScale.x,
                           node->localScale.y) *
        m;
  }
  return m;
}

// A rigged skeleton: each slot's sprite where its bone holds it.
bool PaintSkeleton(const Scene::DrawItem& item, Render::Vec2 at, float ppu, const ScenePainter::Art& art,
                   Render::DrawList& list) {
  const Scene::SceneRenderer& r = *item.renderer;
  if (r.skeleton == nullptr || r.slotSprites == nullptr || art.art == nullptr || art.texture == Render::NO_TEXTURE) {
    return false;
  }
  const Scene::SkeletonAnimation& skeleton = *r.skeleton;
  const Scene::SkeletonPose& pose = skeleton.Pose();
  const std::vector<Scene::RigSlot>& slots = skeleton.Skeleton().slots();
  const float atlasW = float(art.art->AtlasWidth()), atlasH = float(art.art->AtlasHeight());
  // Written as negations so that NaN fails too; AddQuad divides by both sizes.
  if (!(atlasW > 0.0f) || !(atlasH > 0.0f)) return false;
  const float alpha = pose.alpha * float(r.color.a) / 255.0f;
  // A fully faded skeleton counts as painted; returning false here would make Paint draw a plain
  // figure in its place.
  if (!(alpha > 0.0f)) return true;
  // White keeps the atlas's own colours, so the tint carries only the fade. Adding 0.5 rounds to
  // the nearest step: an alpha of 0.5 becomes 128.
  const Render::Color tint = Render::Color::Rgba(255, 255, 255, uint8_t(std::clamp(alpha * 255.0f + 0.5f, 0.0f, 255.0f)));
  const Render::Color add = r.GetColor(Scene::SceneRenderer::COLOR_ADD);
  const float flash = FlashAlpha(add) * alpha;
  const Render::Color white = Render::Color::Rgba(255, 255, 255, uint8_t(std::clamp(flash * 255.0f + 0.5f, 0.0f, 255.0f)));
  // Mirrored by the node's scale (negative x faces left).
  const float sx = item.scale.x * ppu, sy = item.scale.y * ppu;
  PaintScratch& s = Scratch();
  s.vertices.clear();
  s.indices.clear();
  s.flash.clear();
  s.flashIndices.clear();
  for (size_t i = 0; i < slots.size() && i < r.slotSprites->size(); ++i) {
    const Scene::ArtSprite* sprite = (*r.slotSprites)[i];
    const size_t bone = size_t(slots[i].bone);
    // An empty slot is skipped, and so is a bone outside the pose; a negative index would turn
    // huge in the cast and fail the same test.
    if (sprite == nullptr || bone >= pose.world.size()) continue;
    const Scene::Affine2& m = pose.world[bone];
    auto corner = [&](float x, float y) {
      float wx = 0.0f, wy = 0.0f;
      m.Map(x, y, wx, wy);
      return Render::Vec2{at.x + wx * sx, at.y - wy * sy};
    };
    AddQuad(*sprite, atlasW, atlasH, tint, corner, s.vertices, s.indices);
    // The flash quads reuse the slot's corners but need another texture, so they collect in their
    // own mesh, drawn after the whole body to lie over every slot.
    if (white.a > 0 && art.whiteTexture != Render::NO_TEXTURE) {
      AddQuad(*sprite, atlasW, atlasH, white, corner, s.flash, s.flashIndices);
    }
  }
  if (!s.indices.empty()) list.Mesh(art.texture, s.vertices, s.indices);
  if (!s.flashIndices.empty()) list.Mesh(art.whiteTexture, s.flash, s.flashIndices);
  return true;
}

// A sprite of the art, turned and scaled as its node is.
bool PaintSprite(const Scene::DrawItem& item, Render::Vec2 at, float ppu, const ScenePainter::Art& art,
                 Render::DrawList& list) {
  if (art.art == nullptr || art.texture == Render::NO_TEXTURE || item.node == nullptr) return false;
  const Scene::ArtSprite* sprite = art.art->FindSprite(item.renderer->asset);
  if (sprite == nullptr) return false;
  const float atlasW = float(art.art->AtlasWidth()), atlasH = float(art.art->AtlasHeight());
  const Scene::Affine2 m = PlaneTransform(item.node);
  auto corner = [&](float x, float y) {
    float wx = 0.0f, wy = 0.0f;
    m.Map(x, y, wx, wy);
    // `at` already holds the node's projected position, so the transform's translation is taken
    // out and only its turn, scale and mirroring shape the quad. World y points up and screen y
    // down, hence the minus.
    return Render::Vec2{at.x + (wx - m.tx) * ppu, at.y - (wy - m.ty) * ppu};
  };
  PaintScratch& s = Scratch();
  s.vertices.clear();
  s.indices.clear();
  AddQuad(*sprite, atlasW, atlasH, item.color, corner, s.vertices, s.indices);
  list.Mesh(art.texture, s.vertices, s.indices);
  return true;
}

}  // namespace

ScenePainter::Figure ScenePainter::FigureOf(const Scene::SceneRenderer& renderer) {
  // Other kinds are discs whatever their asset's folder; only shapes and skeletons are told apart
  // by its prefix.
  if (renderer.kind != Scene::SceneRenderer::Kind::Shape && renderer.kind != Scene::SceneRenderer::Kind::Skeleton) {
    return Figure::Disc;
  }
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
  // At least one pixel a side, so the camera never gets an empty screen.
  camera.pixelWidth = std::max(1, int32_t(record.ScreenWidth));
  camera.pixelHeight = std::max(1, int32_t(record.ScreenHeight));
}

bool ScenePainter::ToScreen(const Scene::SceneCamera& camera, Vector3 world, Render::Vec2& out) {
  const Vector3 v = camera.WorldToViewportPoint(world);
  // With perspective, a point at or behind the camera would project to a mirrored or infinite
  // place; the negated test also refuses a NaN depth.
  if (!camera.orthographic && !(v.z > 0.0f)) return false;
  // Viewport coordinates run from 0 to 1 with y up: (0.25, 0.75) on a 1280x720 screen lands at
  // (320, 180).
  out = Render::Vec2{v.x * float(camera.pixelWidth), (1.0f - v.y) * float(camera.pixelHeight)};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

void ScenePainter::Paint(std::span<const Scene::DrawItem> items, const Scene::SceneCamera& camera,
                         Render::DrawList& list) {
  // An empty Art makes both textured painters decline, which leaves the figures.
  Paint(items, camera, list, Art{});
}

void ScenePainter::Paint(std::span<const Scene::DrawItem> items, const Scene::SceneCamera& camera,
                         Render::DrawList& list, const Art& art) {
  for (const Scene::DrawItem& item : items) {
    if (item.renderer == nullptr || item.color.a == 0) continue;
    Render::Vec2 at, side;
    // The second point lies one world unit along x at the same depth, so the pixels between the
    // two give the scale: x 400 and 448 mean 48 pixels per unit.
    if (!ToScreen(camera, item.position, at) ||
        !ToScreen(camera, Vector3(item.position.x + 1.0f, item.position.y, item.position.z), side)) {
      continue;
    }
    // Pixels per world unit at the item's depth.
    const float ppu = std::fabs(side.x - at.x);
    // Drops a zero or NaN scale, and items so near the camera that one unit would cover over
    // 100000 pixels.
    if (!(ppu > 0.0f) || ppu > 1.0e5f) continue;
    const float sx = std::fabs(item.scale.x) * ppu;
    const float sy = std::fabs(item.scale.y) * ppu;
    const Render::Color color = item.color;
    if (item.renderer->kind == Scene::SceneRenderer::Kind::Skeleton && PaintSkeleton(item, at, ppu, art, list)) continue;
    if (item.renderer->kind == Scene::SceneRenderer::Kind::Sprite && PaintSprite(item, at, ppu, art, list)) continue;
    switch (FigureOf(*item.renderer)) {
      case Figure::Body: {
        // Standing on its position, mirrored bodies alike.
        const float w = BODY_WIDTH * sx, h = BODY_HEIGHT * sy;
        // At scale 1 and 100 pixels per unit, a body at (400, 300) is 70 by 120 pixels with its
        // top left corner at (365, 180).
        list.FillRect(Render::Rect{at.x - w * 0.5f, at.y - h, w, h}, color);
        break;
      }
      case Figure::Weapon: {
        // Pointing the way its node faces (a mirrored node has scale x < 0).
        const float dir = item.scale.x < 0.0f ? -1.0f : 1.0f;
        // The length follows the item's scale, the thickness only its depth, and never under 2
        // pixels so that a far weapon stays visible.
        list.Line(at, Render::Vec2{at.x + dir * WEAPON_LENGTH * sx, at.y}, std::max(2.0f, 0.08f * ppu), color);
        break;
      }
      case Figure::Logic:
        // The larger of the two scales sets the radius, so an unevenly scaled item is still a
        // circle.
        list.FillCircle(at, std::max(1.0f, LOGIC_RADIUS * std::max(sx, sy)), color);
        break;
      case Figure::Disc:
        list.FillCircle(at, std::max(1.5f, SPRITE_RADIUS * std::max(sx, sy)), color);
        break;
    }
  }
}

}  // namespace App::View
